/*
 * Holds the Lua functions that change the game's time, weather, gravity and temperature, and hands
 * them out as text. In that Lua, vrnxEnv first keeps a snapshot of the current state for each
 * level in VRNX_ENV0, then carries out resets from it, and then applies the requested values, so a
 * value wins over a reset in the same request. Rain follows clouds because it raises the cover
 * just when the request names none. Each run brings the functions anew as locals; the fog factor,
 * rain sound and snapshot survive between runs in globals.
 */
#include "launch/lua_env_script.hpp"

namespace varnix {

namespace {

// Every call into the game goes through vrnxTry: a missing function or a
// failing call skips that one step. Values the game must keep between calls
// live in globals named VRNX_*, written with rawset so that a strict global
// table does not complain.
constexpr std::string_view kEnvScript = R"lua(
local function vrnxTry(f, ...)
  if type(f) ~= 'function' then return false end
  return pcall(f, ...)
end

local function vrnxG(name) return rawget(_G, name) end

local function vrnxEnvApi()
  local ce = vrnxG('core_environment')
  if type(ce) == 'table' then return ce end
  return nil
end

local function vrnxFind(name)
  local st = vrnxG('scenetree')
  if st == nil then return nil end
  local ok, o = pcall(function() return st.findObject(name) end)
  if ok then return o end
  return nil
end

local function vrnxField(o, name)
  local ok, v = pcall(function() return o:getField(name, 0) end)
  if ok and v ~= nil and v ~= '' then return v end
  ok, v = pcall(function() return o[name] end)
  if ok then return v end
  return nil
end

local function vrnxEnvState()
  local s = {}
  local ce = vrnxEnvApi()
  if not ce then return s end
  local ok, st = vrnxTry(ce.getState)
  if ok and type(st) == 'table' then
    for k, v in pairs(st) do
      if type(v) == 'number' or type(v) == 'boolean' then s[k] = v end
    end
  end
  local okt, tod = vrnxTry(ce.getTimeOfDay)
  if okt and type(tod) == 'table' then
    s.time, s.play, s.dayScale = tod.time, tod.play, tod.dayScale
  end
  local okg, g = vrnxTry(ce.getGravity)
  if okg and type(g) == 'number' then s.gravity = g end
  local getters = {
    {'fogDensity', 'getFogDensity'}, {'cloudCover', 'getCloudCover'},
    {'windSpeed', 'getWindSpeed'}, {'skyBrightness', 'getSkyBrightness'},
  }
  for _, kg in ipairs(getters) do
    if s[kg[1]] == nil then
      local okv, v = vrnxTry(ce[kg[2]])
      if okv and type(v) == 'number' then s[kg[1]] = v end
    end
  end
  if s.fogDensity == nil then
    local info = vrnxFind('theLevelInfo')
    if info then s.fogDensity = tonumber(vrnxField(info, 'fogDensity')) end
  end
  return s
end

-- Some game versions report fog in 1000 times the unit their setters take:
-- set, read back, and learn the factor (VRNX_FOGK) from the answer.
local function vrnxFogTo(target)
  local ce = vrnxEnvApi()
  target = tonumber(target)
  if not ce or not target then return end
  local k = tonumber(vrnxG('VRNX_FOGK')) or 1000
  if k <= 0 then k = 1000 end
  local function put(v)
    vrnxTry(ce.setState, {fogDensity = v})
    vrnxTry(ce.setFogDensity, v)
  end
  put(target / k)
  local y = vrnxEnvState().fogDensity
  if type(y) == 'number' and y > 0 and target > 0 then
    local nk = y / (target / k)
    if math.abs(nk / k - 1) > 0.05 then
      rawset(_G, 'VRNX_FOGK', nk)
      put(target / nk)
      return
    end
  end
  rawset(_G, 'VRNX_FOGK', k)
end

local function vrnxDataBlockName(o)
  local ok, v = pcall(function() return o:getField('dataBlock', 0) end)
  if ok and type(v) == 'string' and v ~= '' then return v end
  ok, v = pcall(function()
    local d = o.dataBlock
    if type(d) == 'string' then return d end
    return d:getName()
  end)
  if ok and type(v) == 'string' then return v end
  return ''
end

local function vrnxSetField(o, name, value)
  pcall(function() o:setField(name, 0, tostring(value)) end)
end

local function vrnxPrecip(kind, amount)
  amount = tonumber(amount) or 0
  local st = vrnxG('scenetree')
  if st == nil then return end
  local own = 'vrnx_' .. kind
  local obj
  local okc, names = pcall(function() return st.findClassObjects('Precipitation') end)
  if okc and type(names) == 'table' then
    for _, name in ipairs(names) do
      local o = vrnxFind(name)
      if o then
        local snowy = string.find(string.lower(vrnxDataBlockName(o)), 'snow', 1, true) ~= nil
        if snowy == (kind == 'snow') or name == own then obj = o end
      end
    end
  end
  if not obj and amount > 0 then
    local blocks = kind == 'snow' and {'snow_flakes', 'snow', 'light_snow'}
      or {'rain_medium', 'rain_drop', 'rain', 'heavy_rain'}
    local block
    for _, b in ipairs(blocks) do
      if vrnxFind(b) then block = b; break end
    end
    if block then
      local ok, o = pcall(function()
        local p = createObject('Precipitation')
        p:setField('dataBlock', 0, block)
        p:setField('boxWidth', 0, '80')
        p:setField('boxHeight', 0, '60')
        p:setField('doCollision', 0, '1')
        p:setField('followCam', 0, '1')
        p:registerObject(own)
        return p
      end)
      if ok and o then
        obj = o
        pcall(function() vrnxG('scenetree').MissionGroup:addObject(o) end)
      end
    end
  end
  if not obj then return end
  local drops = math.floor(amount * (kind == 'snow' and 9000 or 30000))
  vrnxSetField(obj, 'numDrops', drops)
  pcall(function() obj.numDrops = drops end)
  if kind == 'rain' and amount > 0 then
    local fields = {
      {'boxWidth', math.floor(60 + 60 * amount)}, {'boxHeight', 70}, {'doCollision', 1},
      {'animateSplashes', 1}, {'splashSize', 0.25 + 0.35 * amount}, {'splashMS', 280},
      {'useWind', 1}, {'followCam', 1}, {'dropSize', 0.35 + 0.35 * amount},
      {'minSpeed', 1.2 + 1.2 * amount}, {'maxSpeed', 2 + 2 * amount}, {'rotateWithCamVel', 1},
      {'useTrueBillboards', 0}, {'fadeDist', 0}, {'fadeDistEnd', 0},
    }
    for _, f in ipairs(fields) do vrnxSetField(obj, f[1], f[2]) end
  end
  pcall(function() obj:setHidden(amount <= 0) end)
end

local function vrnxRainSound(a)
  a = tonumber(a)
  local src = vrnxG('VRNX_RAINSND')
  if not a or a <= 0 then
    if src then pcall(function() src:stop(-1) end) end
    rawset(_G, 'VRNX_RAINVOL', 0)
    rawset(_G, 'VRNX_RAINON', false)
    return
  end
  if not src then
    local profiles = {'AudioDefaultLoop2D', 'AudioAmbienceLoop2D', 'AudioMusicLoop2D', 'AudioDefault2D', 'AudioGui'}
    for _, profile in ipairs(profiles) do
      local ok, o = pcall(function()
        local id = Engine.Audio.createSource(profile, '/mods/varnix/rain.wav')
        if not id then return nil end
        return vrnxG('scenetree').findObjectById(id)
      end)
      if ok and o then src = o; break end
    end
    if not src then return end
    rawset(_G, 'VRNX_RAINSND', src)
  end
  local vol = 0.2 + 0.8 * a
  rawset(_G, 'VRNX_RAINVOL', vol)
  pcall(function() src:setVolume(vol) end)
  if not vrnxG('VRNX_RAINON') or (tonumber(vrnxG('VRNX_RAINT')) or 0) > 15.8 then
    pcall(function() src:play(-1) end)
    rawset(_G, 'VRNX_RAINT', 0)
  end
  rawset(_G, 'VRNX_RAINON', true)
end

-- Called every 0.2 s by the in-game loop: restarts the rain sound when it
-- stopped, so that a sound profile that does not loop still plays on.
rawset(_G, 'VRNX_rainTick', function(dt)
  local src = vrnxG('VRNX_RAINSND')
  local vol = tonumber(vrnxG('VRNX_RAINVOL')) or 0
  if not src or vol <= 0 then
    rawset(_G, 'VRNX_RAINON', false)
    return
  end
  local t = (tonumber(vrnxG('VRNX_RAINT')) or 0) + (tonumber(dt) or 0)
  rawset(_G, 'VRNX_RAINT', t)
  local ok, playing = pcall(function() return src:isPlaying() end)
  local known = ok and type(playing) == 'boolean'
  if (known and not playing) or (not known and t >= 15.9) then
    pcall(function() src:play(-1) end)
    rawset(_G, 'VRNX_RAINT', 0)
  end
end)

local function vrnxAllVehiclesWind(x, y)
  pcall(function()
    be:queueAllObjectLua(string.format('obj:setWind(%g,%g,0)', x, y))
  end)
end

local function vrnxTempProfile(ce)
  local ok, a, b, c = vrnxTry(ce.getTemperatureProfile)
  if not ok then return {} end
  if type(a) == 'table' then
    return {avg = tonumber(a.avg), min = tonumber(a.min), max = tonumber(a.max)}
  end
  return {avg = tonumber(a), min = tonumber(b), max = tonumber(c)}
end

local function vrnxTemperature(ce, t, resets)
  local function num(v) if type(v) == 'number' then return v end return nil end
  local avg = num(t.tempAvg) or num(t.temp)
  local lo, hi = num(t.tempMin), num(t.tempMax)
  local reset = resets.temp or resets.tempAvg or resets.tempMin or resets.tempMax
  if type(ce.setTemperatureProfile) == 'function' then
    if reset then vrnxTry(ce.resetTemperatureProfile) end
    if avg == nil and lo == nil and hi == nil then return end
    local cur = vrnxTempProfile(ce)
    if avg ~= nil then
      local shift = cur.avg and (avg - cur.avg) or 0
      if lo == nil and cur.min then lo = cur.min + shift end
      if hi == nil and cur.max then hi = cur.max + shift end
    else
      avg = cur.avg
      if lo == nil then lo = cur.min end
      if hi == nil then hi = cur.max end
    end
    if avg ~= nil then
      if lo ~= nil and lo > avg then lo = avg end
      if hi ~= nil and hi < avg then hi = avg end
    elseif lo ~= nil and hi ~= nil and lo > hi then
      lo = hi
    end
    vrnxTry(ce.setTemperatureProfile, {avg = avg, min = lo, max = hi})
  elseif avg ~= nil then
    vrnxTry(ce.setTemperatureK, avg + 273.15)
    vrnxTry(ce.setTemperature, avg)
  end
end

local function vrnxEnv(t)
  local ce = vrnxEnvApi()
  if type(t) ~= 'table' or not ce then return end
  local s = vrnxEnvState()
  local level = ''
  local okl, l = vrnxTry(vrnxG('getCurrentLevelIdentifier'))
  if okl and type(l) == 'string' then level = l end
  if type(vrnxG('VRNX_ENV0')) ~= 'table' or vrnxG('VRNX_ENV0_LVL') ~= level then
    rawset(_G, 'VRNX_ENV0', s)
    rawset(_G, 'VRNX_ENV0_LVL', level)
  end
  local s0 = vrnxG('VRNX_ENV0')

  local resets = {}
  if type(t.reset) == 'table' then
    for _, name in ipairs(t.reset) do resets[name] = true end
  end
  local back = {}
  if resets.clouds and s0.cloudCover ~= nil then back.cloudCover = s0.cloudCover end
  if resets.sky and s0.skyBrightness ~= nil then back.skyBrightness = s0.skyBrightness end
  if resets.wind then
    if s0.windSpeed ~= nil then back.windSpeed = s0.windSpeed end
    vrnxTry(ce.setWindSpeed, s0.windSpeed or 0)
    vrnxAllVehiclesWind(0, 0)
  end
  if next(back) then vrnxTry(ce.setState, back) end
  if resets.clouds and s0.cloudCover ~= nil then vrnxTry(ce.setCloudCover, s0.cloudCover) end
  if resets.fog then vrnxFogTo(s0.fogDensity or 0.15) end
  if resets.rain then
    vrnxPrecip('rain', 0)
    vrnxRainSound(0)
  end
  if resets.snow then vrnxPrecip('snow', 0) end
  if resets.gravity then vrnxTry(ce.setGravity, s0.gravity or -9.81) end
  if resets.time then
    local scale = s0.dayScale or 1
    vrnxTry(ce.setTimeOfDay, {time = s0.time, play = s0.play, dayScale = scale, nightScale = scale})
  end

  -- The game counts its time of day from noon: 0 is noon, 0.5 midnight.
  local play = t.play == true
  if type(t.time) == 'number' and t.time >= 0 then
    local x = t.time * 60 / 86400 - 0.5
    if x < 0 then x = x + 1 end
    local tod = {time = x, play = play}
    if type(t.dayScale) == 'number' then tod.dayScale, tod.nightScale = t.dayScale, t.dayScale end
    vrnxTry(ce.setTimeOfDay, tod)
  elseif t.play ~= nil or type(t.dayScale) == 'number' then
    local tod = {}
    if t.play ~= nil then tod.play = play end
    if type(t.dayScale) == 'number' then tod.dayScale, tod.nightScale = t.dayScale, t.dayScale end
    vrnxTry(ce.setTimeOfDay, tod)
  end

  local patch = {}
  if type(t.clouds) == 'number' then
    patch.cloudCover = 3.5 * t.clouds
    if s.cloudCoverOne ~= nil then patch.cloudCoverOne = 3.5 * t.clouds end
  end
  if type(t.sky) == 'number' and s.skyBrightness ~= nil then patch.skyBrightness = 40 * t.sky end
  if type(t.wind) == 'number' and s.windSpeed ~= nil then patch.windSpeed = 30 * t.wind end
  if next(patch) then vrnxTry(ce.setState, patch) end
  if patch.cloudCover ~= nil then vrnxTry(ce.setCloudCover, patch.cloudCover) end

  if type(t.fog) == 'number' then vrnxFogTo(8 * t.fog * t.fog) end

  if type(t.wind) == 'number' then
    local w = 30 * t.wind
    vrnxTry(ce.setWindSpeed, w)
    vrnxAllVehiclesWind(0.8 * w, 0.6 * w)
  end

  if type(t.gravity) == 'number' and t.gravity > 0 then vrnxTry(ce.setGravity, -t.gravity) end

  vrnxTemperature(ce, t, resets)

  if type(t.rain) == 'number' then
    vrnxPrecip('rain', t.rain)
    vrnxRainSound(t.rain)
    if t.rain > 0 and type(t.clouds) ~= 'number' then
      local want = 1.2 + 2.3 * t.rain
      local cur = vrnxEnvState().cloudCover
      if type(cur) ~= 'number' or cur < want then
        vrnxTry(ce.setState, {cloudCover = want})
        vrnxTry(ce.setCloudCover, want)
      end
    end
  end
  if type(t.snow) == 'number' then vrnxPrecip('snow', t.snow) end
end
)lua";

}  // namespace

std::string_view envScriptText() { return kEnvScript; }

}  // namespace varnix
