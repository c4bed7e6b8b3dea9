-- The bridge part of the in-game script: the pause menu of the launcher,
-- the launcher's look on the game's own screens, the loading screen and the
-- commands the launcher writes into /mods/varnix/vrnx_cmd.json.
-- Every call into the game is protected: a game without a function simply
-- skips that step.

local DIR = '/mods/varnix/'
local OVURL = '%%OVURL%%'
local LDURL = '%%LDURL%%'
local VRSTART = %%VRSTART%%
local THEME = [==[%%THEMECSS%%]==]

-- B: the script's state; LD: the loading screen.
local B = {seq = 0, last = -1, open = false, tog = -1e9, ov = false, pev = nil, ext = nil, nav = nil,
  route = '', disp = nil, dispRe = 0, traffic = nil, vrDone = false, vrT = 0,
  clk = 0, alive = false, hud = true, themeWant = nil, themeDirty = false, fog0 = nil, lvl = nil}
local LD = {on = false, shown = false, t = 0, ready = 0, stage = 'map', text = nil}

-- The game settings the menu shows and sets.
local SETTING_KEYS = {'uiUnits', 'showNavigationArrows', 'showMissionMarkers', 'defaultGearboxBehavior',
  'absBehavior', 'escBehavior', 'autoClutch', 'autoThrottle', 'gearboxSafety', 'startThermalsPreHeated',
  'startBrakeThermalsPreHeated', 'steeringAutocenterEnabled', 'steeringSlowdownEnabled', 'steeringLimitEnabled',
  'steeringUndersteerReductionEnabled', 'steeringStabilizationEnabled', 'cameraDriverFov', 'cameraDriverPhysics',
  'cameraDriverLookAheadAngle', 'cameraDriverAutocenter', 'cameraOrbitMaxDynamicFov', 'cameraCollision',
  'enableCrashCam', 'AudioMasterVol', 'AudioMusicVol', 'AudioUiVol', 'AudioEnvironmentVol', 'AudioPowerVol',
  'AudioForcedInductionVol', 'AudioTransmissionVol', 'AudioSurfaceVol', 'AudioCollisionVol', 'AudioAeroVol',
  'PostFXMotionBlurEnabled', 'PostFXDOFGeneralEnabled', 'PostFXSSAOGeneralEnabled', 'GraphicDynReflectionQuality',
  'GraphicDynMirrorsQuality', 'PostFXSSRQuality', 'GraphicAntialiasType', 'GraphicUpscalingQuality',
  'GraphicUpscalingSharpness', 'vsync', 'fpsLimitEnabled', 'fpsLimit', 'trafficAmount',
  'showNavigationGroundmarkers', 'enableSmartRecovery', 'trafficLoadForFreeroam', 'enableGasStationsInFreeroam',
  'enableDragRaceInFreeroam', 'enableDriftInFreeroam', 'enableTaxiInFreeroam', 'disableDynamicCollision',
  'pauseGameOnInstability', 'cameraDriverStableHorizon', 'cameraOrbitFovModifier', 'AudioSuspensionVol',
  'vehicleShadowEnabled', 'PostFXMotionBlurStrength', 'GraphicGrassDensity', 'GraphicEVCompensation',
  'GraphicHDREnabled', 'GraphicHDRPaperWhiteNits', 'GraphicHDRPeakWhiteNits', 'PostFXMotionBlurPlayerVehicle',
  'GraphicOverallQuality', 'GraphicMeshQuality', 'GraphicTextureQuality', 'GraphicLightingQuality',
  'GraphicShadowsQuality', 'GraphicClusteredQuality', 'GraphicCloudsQuality', 'PostFXScreenSpaceShadowsEnabled',
  'PostFXSpecularOcclusionEnabled', 'PostFXSSAOGeneralQuality', 'fpsLimitBackgroundEnabled', 'fpsLimitBackground',
  'openXRresolutionScale', 'openXRsnapTurnDriver', 'openXRhorizonLockDriver', 'openXRsnapTurnUnicycle',
  'openXRsnapTurnUnicycleDegrees', 'openXRfreeCenter', 'openXRuseControllers', 'openXRuiEnabled', 'openXRuiMode',
  'openXRuiCurve', 'openXRuiDepth', 'openXRuiWidth', 'openXRuiHeight', 'openXRwindowViewMode',
  'openXRhandPoseMultiplier', 'openXRhandPoseDirectionDegrees'}
local SETTING_KNOWN = {}
for _, k in ipairs(SETTING_KEYS) do SETTING_KNOWN[k] = true end

local OPTION_CATS = {controls = true, ffb = true, hardware = true, gameplay = true, camera = true, traffic = true,
  assistants = true, ui = true, audio = true, display = true, graphics = true, other = true, replay = true}

-- ---------------------------------------------------------------- helpers

local U = {}

function U.try(f, ...)
  local ok, a, b = pcall(f, ...)
  if ok then return a, b end
  return nil
end

function U.log(level, msg) pcall(log, level, 'Varnix', msg) end

function U.g(name) return rawget(_G, name) end

function U.starts(s, p) return type(s) == 'string' and s:sub(1, #p) == p end

function U.clamp(v, lo, hi)
  if type(v) ~= 'number' or v ~= v then return lo end
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end

function U.readJson(name)
  local ok, v = pcall(function()
    local text = readFile(DIR .. name)
    if type(text) ~= 'string' or text == '' then return nil end
    return jsonDecode(text)
  end)
  if ok and type(v) == 'table' then return v end
  return nil
end

-- Written through a temporary name where the game can rename, so the
-- launcher never reads half a file.
function U.writeJson(name, tbl)
  local ok, text = pcall(jsonEncode, tbl)
  if not ok or type(text) ~= 'string' then return false end
  local path = DIR .. name
  local fs = U.g('FS')
  if fs and fs.renameFile then
    local tmp = path .. '.game.tmp'
    local done = U.try(function()
      writeFile(tmp, text)
      if fs.fileExists and fs:fileExists(path) and fs.removeFile then fs:removeFile(path) end
      return fs:renameFile(tmp, path) ~= false
    end)
    if done then return true end
  end
  return U.try(function() writeFile(path, text) return true end) or false
end

-- A JavaScript string literal: quotes, backslashes, control characters, the
-- two JavaScript line separators and "<" escaped.
function U.js(s)
  s = tostring(s or '')
  s = s:gsub('[%c"\\<]', function(c) return string.format('\\u%04x', c:byte()) end)
  s = s:gsub('\226\128\168', '\\u2028'):gsub('\226\128\169', '\\u2029')
  return '"' .. s .. '"'
end

-- Runs a script in the game's UI page; true when it could be handed over.
function U.ui(code)
  local be = U.g('be')
  if be and be.executeJS then
    return U.try(function() be:executeJS(code) return true end) or false
  end
  return false
end

function U.inLevel()
  local id = U.try(getCurrentLevelIdentifier)
  return type(id) == 'string' and id ~= '', id
end

function U.mp()
  local m = U.g('MPCoreNetwork')
  return (m and m.isMPSession and U.try(m.isMPSession)) == true
end

function U.veh()
  local v = U.try(function() return getPlayerVehicle(0) end)
  if v then return v end
  return U.try(function() return be:getPlayerVehicle(0) end)
end

function U.aliveNow()
  local a = U.readJson('vrnx_alive.json')
  return a ~= nil and type(a.t) == 'number' and math.abs(os.time() - a.t) <= 15
end

-- ---------------------------------------------------------------- status

local S = {}

function S.env()
  local st = U.try(vrnxEnvState) or {}
  return {fog = st.fogDensity, clouds = st.cloudCover, wind = st.windSpeed, gravity = st.gravity, fog0 = B.fog0}, st
end

function S.settings()
  local out, settings, gfx = {}, U.g('settings'), U.g('core_settings_graphic')
  if not settings or not settings.getValue then return out end
  for _, k in ipairs(SETTING_KEYS) do
    local v = U.try(settings.getValue, k)
    if gfx and gfx.getResolvedValue then
      local r = U.try(gfx.getResolvedValue, k)
      if r ~= nil then v = r end
    end
    if v ~= nil then out[k] = v end
  end
  return out
end

function S.aaModes()
  local gfx = U.g('core_settings_graphic')
  local opts = gfx and gfx.getOptions and U.try(gfx.getOptions)
  return type(opts) == 'table' and opts.GraphicAntialiasType or nil
end

function S.disp()
  if B.disp and B.dispRe <= 0 then return B.disp end
  if B.dispRe > 0 then B.dispRe = B.dispRe - 1 end
  local settings, gfx = U.g('settings'), U.g('core_settings_graphic')
  local get = function(k) return settings and settings.getValue and U.try(settings.getValue, k) end
  local opts = gfx and gfx.getOptions and U.try(gfx.getOptions) or {}
  local function keys(o) return type(o) == 'table' and o.keys or nil end
  local function vals(o) return type(o) == 'table' and o.values or nil end
  B.disp = {mode = get('GraphicDisplayModes'), res = get('GraphicDisplayResolutions'),
    hz = get('GraphicDisplayRefreshRates'), mon = get('GraphicDisplayDriver'),
    resK = keys(opts.GraphicDisplayResolutions), resV = vals(opts.GraphicDisplayResolutions),
    hzK = keys(opts.GraphicDisplayRefreshRates), monK = keys(opts.GraphicDisplayDriver),
    monV = vals(opts.GraphicDisplayDriver)}
  return B.disp
end

function S.temp()
  local env = U.g('core_environment')
  if not env then return {on = false} end
  local prof = env.getTemperatureProfile and U.try(env.getTemperatureProfile) or {}
  local c = env.getTemperature and U.try(env.getTemperature)
  if c == nil and env.getTemperatureK then
    local k = U.try(env.getTemperatureK)
    if type(k) == 'number' then c = k - 273.15 end
  end
  return {c = c, avg = prof.avg or prof.average, min = prof.min, max = prof.max,
    on = env.setTemperatureProfile ~= nil or env.setTemperature ~= nil or env.setTemperatureK ~= nil}
end

function S.vr()
  local x = U.g('core_openxr')
  if not x then return {avail = false, on = false} end
  return {avail = (x.isAvailable and U.try(x.isAvailable)) == true, on = (x.isSessionRunning and U.try(x.isSessionRunning)) == true,
    headset = (x.isHeadsetConnected and U.try(x.isHeadsetConnected)) == true, name = x.getHeadsetName and U.try(x.getHeadsetName) or ''}
end

function S.split()
  local ms = U.g('core_multiseat')
  local career = U.g('career_career')
  local scen = U.g('scenario_scenarios')
  local inCareer = career and career.isActive and U.try(career.isActive) == true
  local inScenario = scen and scen.getScenario and U.try(scen.getScenario) ~= nil
  local lvl = U.inLevel()
  return {can = lvl and not U.mp() and not inCareer and not inScenario and ms ~= nil,
    on = ms ~= nil and ms.isEnabled ~= nil and U.try(ms.isEnabled) == true}
end

function S.caps(st)
  local env = U.g('core_environment') or {}
  return {wind = true, rain = true, snow = true, clouds = st.cloudCover ~= nil, fog = st.fogDensity ~= nil,
    sky = st.skyBrightness ~= nil, gravity = env.setGravity ~= nil,
    temp = env.setTemperature ~= nil or env.setTemperatureK ~= nil or env.setTemperatureProfile ~= nil,
    tprof = env.setTemperatureProfile ~= nil}
end

function S.build()
  local lvl, id = U.inLevel()
  local v = U.veh()
  local sim = U.g('simTimeAuthority')
  local envT, st = S.env()
  local tod = U.try(function() return core_environment.getTimeOfDay().time end)
  return {level = lvl and id or '', model = v and U.try(function() return v.JBeam end) or '',
    config = v and U.try(function() return v.partConfig end) or '',
    paused = (sim and sim.getPause and U.try(sim.getPause)) == true, tod = tod, env = envT, mp = U.mp(),
    overlay = B.ov, traffic = B.traffic, ext = B.ext and B.ext.prefix or nil,
    set = S.settings(), aaModes = S.aaModes(), hud = B.hud, disp = S.disp(), temp = S.temp(), vr = S.vr(),
    split = S.split(), caps = S.caps(st)}
end

-- ---------------------------------------------------------------- overlay

local OV = {}
OV.NARROW = 'clamp(560px, 34vw, 760px)'
OV.WIDE = 'min(1180px, 74vw)'

-- The overlay frame and its message forwarding. Text from the frame reaches
-- Lua only as quoted string literals (every byte outside letters and digits
-- as a decimal escape).
OV.CREATE = [[(function(){var d=document,f=d.getElementById('varnixPause');if(f)return;
function lq(s){s=unescape(encodeURIComponent(String(s)));var o="'";for(var i=0;i<s.length;i++){var c=s.charCodeAt(i);
o+=/[A-Za-z0-9]/.test(s[i])?s[i]:'\\'+('00'+c).slice(-3);}return o+"'";}
f=d.createElement('iframe');f.id='varnixPause';f.src=]] .. U.js(OVURL) .. [[;f.setAttribute('allowtransparency','true');
f.style.cssText='position:fixed;left:0;top:0;height:100%;border:0;background:transparent;z-index:2147483000;visibility:hidden;width:]] .. OV.NARROW .. [[;transition:width .18s';
f.onload=function(){try{bngApi.engineLua("log('I','Varnix','overlay page loaded')");}catch(e){}};
window.addEventListener('message',function(e){var m=e.data;if(!m||!f.contentWindow||e.source!==f.contentWindow)return;
if(m.vrnx==='cmd'){try{bngApi.engineLua('VRNX_cmd('+lq(m.cmd)+','+lq(JSON.stringify(m.args||{}))+')');}catch(x){}}
else if(m.vrnx==='size'){f.style.width=m.wide?']] .. OV.WIDE .. [[':']] .. OV.NARROW .. [[';}});
d.body.appendChild(f);})();]]

function OV.show()
  return U.ui(OV.CREATE .. [[(function(){var f=document.getElementById('varnixPause');if(!f)return;f.style.width=']] ..
    OV.NARROW .. [[';f.style.visibility='visible';try{f.contentWindow.postMessage({vrnx:'open'},'*');}catch(e){}f.focus();})();]])
end

function OV.hide()
  U.ui([[(function(){var f=document.getElementById('varnixPause');if(f){f.style.visibility='hidden';}window.focus();})();]])
end

function OV.post(msg)
  local ok, text = pcall(jsonEncode, msg)
  if not ok or type(text) ~= 'string' then return end
  U.ui('(function(){var f=document.getElementById("varnixPause");if(f&&f.contentWindow)f.contentWindow.postMessage(JSON.parse(' ..
    U.js(text) .. '),"*");})();')
end

-- ---------------------------------------------------------------- events

local function emit(name)
  local seq
  if name == 'status' and B.pev and B.clk - B.pev.clk < 1 then
    -- Resent under the event's own name and number, so the launcher, which
    -- takes each number once, still sees the event.
    name, seq = B.pev.name, B.pev.seq
  else
    B.seq = B.seq + 1
    seq = B.seq
    if name ~= 'status' then B.pev = {name = name, seq = seq, clk = B.clk} end
  end
  local st = U.try(S.build) or {}
  U.writeJson('vrnx_evt.json', {seq = seq, evt = name, t = os.time(), data = st})
  if B.open and B.ov then OV.post({vrnx = 'status', data = st}) end
end

-- ---------------------------------------------------------------- menu

local M = {}

function M.pause(on)
  if on and U.mp() then return end
  local sim = U.g('simTimeAuthority')
  if sim and sim.pause then U.try(sim.pause, on) end
end

function M.open()
  B.open, B.tog = true, B.clk
  M.pause(true)
  B.ov = OV.show() == true
  B.disp = nil
  U.log('I', 'menu open, overlay=' .. tostring(B.ov))
  emit('menu')
end

function M.close(keepPause)
  B.open, B.tog = false, B.clk
  if not keepPause then M.pause(false) end
  OV.hide()
  emit('closed')
end

function M.toggle()
  if B.clk - B.tog < 0.3 then return end  -- one Escape press may reach the overlay and the game
  if B.open then M.close(false) else M.open() end
end

-- Ours takes over when our menu is open, or in a level while the launcher runs.
function M.ours() return B.open or (U.inLevel() and B.alive) end

-- ---------------------------------------------------------------- game screens

local G = {}

function G.nav(route, params)
  local r = U.g('ui_router')
  local f = B.nav or (r and r.navigate)
  if f then return (pcall(f, route, params)) end
  local gh = U.g('guihooks')
  if gh and gh.trigger then return U.try(gh.trigger, 'ChangeState', {state = route, params = params}) ~= nil end
  return false
end

function G.routeKnown(route)
  local r = U.g('ui_router')
  if r and r.hasRoute then return U.try(r.hasRoute, route) == true end
  return true
end

function G.route()
  local r = U.g('ui_router')
  local cur = r and r.currentRoute and U.try(r.currentRoute)
  if type(cur) == 'string' then return cur end
  return B.route or ''
end

function G.prefix(route)
  local a, b = route:match('^([^%.]+)%.([^%.]+)')
  if a then return a .. '.' .. b end
  return route
end

-- Clicks the n-th tab (0-based) once the tab list is there: every 100 ms, at most 80 times.
function G.clickTab(n)
  U.ui('(function(){var k=0,i=setInterval(function(){k++;var t=document.querySelectorAll(".configuration-combined [role=tab], .configuration-combined .tab");' ..
    'if(t.length>' .. n .. '){clearInterval(i);t[' .. n .. '].click();}else if(k>=80){clearInterval(i);}},100);})();')
end

-- Opens one of the routes (the first the game knows) with our menu closed
-- and the pause kept; without any, lifts the pause again.
function G.open(cmd, routes, params, tab)
  if B.open then M.close(true) end
  M.theme(true)
  for _, route in ipairs(routes) do
    if G.routeKnown(route) then
      B.ext = {cmd = cmd, prefix = G.prefix(route), n = 0, idle = 0}
      if G.nav(route, params) then
        if tab then G.clickTab(tab) end
        return true
      end
    end
  end
  B.ext = nil
  M.pause(false)
  return false
end

local TABS = {parts = 0, tuning = 1, appearance = 2, occupants = 3, other = 4}
local OLD_TAB = {parts = {'pause.vehicle', 'menu.vehicleconfig.parts'},
  tuning = {'pause.vehicle.tuning', 'menu.vehicleconfig.tuning'},
  appearance = {'pause.vehicle.paint', 'menu.vehicleconfig.color'}}

function G.vehcfg(tab)
  if TABS[tab] == nil then tab = 'parts' end
  local r = U.g('ui_router')
  if not r or not r.hasRoute or U.try(r.hasRoute, 'pause.vehicle.configurationcombined') == true then
    return G.open('vehcfg', {'pause.vehicle.configurationcombined'}, nil, TABS[tab])
  end
  return G.open('vehcfg', OLD_TAB[tab] or OLD_TAB.parts)
end

function G.bigmap()
  if B.open then M.close(true) end
  M.theme(true)
  local bm = U.g('freeroam_bigMapMode')
  if bm and bm.enterBigMap and pcall(bm.enterBigMap, {instant = true}) then
    B.ext = {cmd = 'bigmap', prefix = 'bigmap', n = 0, idle = 0}
    return true
  end
  M.pause(false)
  return false
end

-- Watches a screen opened from the menu: closing it returns to driving.
function G.watch()
  local e = B.ext
  if not e then return end
  e.n = e.n + 1
  if e.n <= 6 then return end
  if e.cmd == 'bigmap' then
    local bm = U.g('freeroam_bigMapMode')
    local active = bm and bm.bigMapActive and U.try(bm.bigMapActive)
    if active == false then B.ext = nil; M.pause(false) end
    return
  end
  local r = G.route()
  if r == '' then
    e.idle = e.idle + 1
    if e.idle > 50 then B.ext = nil end
    return
  end
  e.idle = 0
  if G.left(r) == 'back' then G.nav('play') end
end

-- Leaving a game screen opened from our menu: nil while still on it, 'play'
-- when driving again, 'back' for the game's own menus, which are replaced by
-- driving. Either way the mark is cleared and the game runs again.
function G.left(to)
  local e = B.ext
  if not e or U.starts(to, e.prefix) then return nil end
  if to == 'play' then
    B.ext = nil
    M.pause(false)
    return 'play'
  end
  if U.starts(to, 'pause') or U.starts(to, 'menu') then
    B.ext = nil
    M.pause(false)
    return 'back'
  end
  return nil
end

-- A mark is stale when the game has shown nothing for a while (not for the big map).
function G.stale()
  local e = B.ext
  return e and e.n > 10 and (B.route == '' or B.route == 'play') and e.cmd ~= 'bigmap'
end

-- ---------------------------------------------------------------- take-over hooks

local H = {}

function H.menuManager()
  local mm = U.g('ui_menuManager')
  if type(mm) ~= 'table' or rawget(mm, '__vrnx') then return end
  for _, name in ipairs({'toggleMenu', 'openMenu'}) do
    local orig = mm[name]
    if type(orig) == 'function' then
      mm[name] = function(...)
        if B.ext then
          if G.stale() then B.ext = nil else return orig(...) end
        end
        if M.ours() then M.toggle() return end
        return orig(...)
      end
    end
  end
  rawset(mm, '__vrnx', true)
end

function H.router()
  local r = U.g('ui_router')
  if type(r) ~= 'table' or rawget(r, '__vrnx') or type(r.navigate) ~= 'function' then return end
  local orig = r.navigate
  B.nav = orig
  r.navigate = function(route, ...)
    local to = type(route) == 'string' and route or ''
    B.route = to
    if B.ext then
      if G.left(to) == 'back' then
        B.route = 'play'
        return orig('play', ...)
      end
      return orig(route, ...)
    end
    if (to == 'pause' or to == 'menu' or to == 'menu.mainmenu') and M.ours() then
      M.toggle()
      return
    end
    return orig(route, ...)
  end
  rawset(r, '__vrnx', true)
end

function H.uiState()
  local ex = U.g('extensions')
  if type(ex) ~= 'table' or rawget(ex, '__vrnx') or type(ex.hook) ~= 'function' then return end
  local orig = ex.hook
  ex.hook = function(name, a, ...)
    if name == 'onUiChangedState' then
      local to = type(a) == 'table' and (a.state or a.name) or a
      if type(to) == 'string' then B.route = to end
    end
    return orig(name, a, ...)
  end
  rawset(ex, '__vrnx', true)
end

function H.all()
  U.try(H.menuManager)
  U.try(H.router)
  U.try(H.uiState)
end

-- ---------------------------------------------------------------- launcher look

function M.theme(on)
  U.ui('(function(){var d=document,s=d.getElementById("varnixTheme");if(!s){s=d.createElement("style");s.id="varnixTheme";s.textContent=' ..
    U.js(THEME) .. ';(d.head||d.documentElement).appendChild(s);}d.documentElement.classList.toggle("varnix-theme",' ..
    tostring(on == true) .. ');})();')
end

function M.themeTick(n)
  local want = U.inLevel() and (B.ext ~= nil or B.alive) or false
  if want ~= B.themeWant then
    B.themeWant = want
    B.themeDirty = true
  end
  if (B.themeDirty and n % 5 == 0) or n % 50 == 0 then
    B.themeDirty = false
    M.theme(want)
  end
end

-- ---------------------------------------------------------------- loading screen

local L = {}

function L.post(text)
  U.ui('(function(){var f=document.getElementById("varnixLoading");if(f&&f.contentWindow)f.contentWindow.postMessage({vrnx:"stage",text:' ..
    U.js(text) .. '},"*");})();')
end

function L.hide()
  if not LD.on then return end
  LD.on = false
  U.ui('(function(){var f=document.getElementById("varnixLoading");if(!f)return;f.style.opacity="0";setTimeout(function(){if(f.parentNode)f.parentNode.removeChild(f);},700);})();')
end

function L.tick(n)
  if not LD.on then return end
  LD.t = LD.t + 1
  if LD.t > 1500 then L.hide() return end
  local lvl = U.inLevel()
  local mpc = U.g('MPCoreNetwork')
  local joining = mpc and mpc.isGoingMPSession and U.try(mpc.isGoingMPSession) == true
  if lvl and U.veh() and not joining then
    LD.stage = 'ready'
    LD.ready = LD.ready + 1
    if LD.ready >= 6 then L.hide() return end
  elseif lvl then
    LD.stage, LD.ready = 'vehicle', 0
  else
    LD.stage, LD.ready = 'map', 0
  end
  if n % 5 == 0 then
    U.ui('(function(){var d=document;if(d.getElementById("varnixLoading"))return;var f=d.createElement("iframe");f.id="varnixLoading";f.src=' ..
      U.js(LDURL) .. ';f.style.cssText="position:fixed;left:0;top:0;width:100%;height:100%;border:0;z-index:2147483600;background:#0b0c0e;opacity:1;transition:opacity .6s";d.body.appendChild(f);})();')
    L.post(LD.text or LD.stage)
  end
end

function L.start()
  local f = U.readJson('vrnx_loading.json')
  if f and f.on == true then
    LD.on, LD.t, LD.ready = true, 0, 0
    U.writeJson('vrnx_loading.json', {on = false})
  end
end

-- ---------------------------------------------------------------- VR on start

local V = {}

function V.on(on)
  local ok = pcall(function() extensions.load('core_openxr') end)
  local x = U.g('core_openxr')
  if ok and x and x.toggle then U.try(x.toggle, on) end
end

function V.marker()
  local m = {t = os.time()}
  if B.vrDone then m.vr = true end
  U.writeJson('vrnx_launch.json', m)
end

function V.tick()
  if B.vrDone then return end
  if U.inLevel() and U.veh() and not LD.on then B.vrT = B.vrT + 1 else return end
  if B.vrT > 10 then
    B.vrDone = true
    V.marker()
    if VRSTART then V.on(true) end
  end
end

-- ---------------------------------------------------------------- commands

local C = {}

local function closeIfOpen() if B.open then M.close(false) else M.pause(false) end end

local function vehLua(code)
  local v = U.veh()
  return v and U.try(function() v:queueLuaCommand(code) return true end) or false
end

C.resume = closeIfOpen
C.pause = function() M.pause(true) end
C.menu = function() if not B.open then M.open() end end
C.reset = function() vehLua('obj:requestReset(RESET_PHYSICS)') closeIfOpen() end
C.road = function() vehLua('recovery.startRecovering() recovery.stopRecovering()') closeIfOpen() end
C.repair = function()
  local v = U.veh()
  local ok = v and U.try(function()
    local p, r = v:getPosition(), v:getRotation()
    spawn.safeTeleport(v, p, r)
    return true
  end)
  if not ok then vehLua('obj:requestReset(RESET_PHYSICS)') end
end
C.bigmap = function() G.bigmap() end
C.photomode = function() G.open('photomode', {'pause.photomode'}) end
C.replay = function() G.open('replay', {'pause.replay'}) end
C.hudapps = function() G.open('hudapps', {'pause.hudApps'}) end
C.tuning = function() G.vehcfg('tuning') end
C.vehcfg = function(a) G.vehcfg(a.tab) end
C.vehsave = function() G.open('vehsave', {'pause.vehicle.configurationcombined.save', 'pause.vehicle.save'}) end
C.mirrors = function() G.open('mirrors', {'pause.vehicle.configurationcombined.mirrors', 'pause.vehicle.tuning'}) end
C.options = function(a)
  if type(a.cat) == 'string' and OPTION_CATS[a.cat] then
    G.open('options', {'pause.options.category'}, {category = a.cat})
  else
    G.open('options', {'pause.options'})
  end
end
C.split = function(a)
  local ms = U.g('core_multiseat')
  if a.exit == true then
    if ms and ms.setEnabled then U.try(ms.setEnabled, false) end
    closeIfOpen()
    return
  end
  if U.mp() then return end
  local running = ms and ms.isEnabled and U.try(ms.isEnabled) == true
  if running or not (ms and ms.openSettings) then
    G.open('split', {'pause.multiseatSettings'})
  else
    if B.open then M.close(true) end
    B.ext = {cmd = 'split', prefix = 'pause.multiseatSettings', n = 0, idle = 0}
    if U.try(ms.openSettings) == nil then B.ext = nil M.pause(false) end
  end
end
C.display = function(a)
  local settings = U.g('settings')
  if not settings or not settings.setValue then return end
  local map = {mode = 'GraphicDisplayModes', res = 'GraphicDisplayResolutions', hz = 'GraphicDisplayRefreshRates',
    monitor = 'GraphicDisplayDriver'}
  for k, key in pairs(map) do
    if a[k] ~= nil then U.try(settings.setValue, key, tostring(a[k])) end
  end
  local gfx = U.g('core_settings_graphic')
  if gfx and gfx.applyGraphicsState then U.try(gfx.applyGraphicsState) end
  B.disp, B.dispRe = nil, 3
end
C.vr = function(a)
  local x = U.g('core_openxr')
  if a.center == true then
    if x and x.center then U.try(x.center) end
  elseif a.on ~= nil then
    if a.on == true and B.open then M.close(false) end
    V.on(a.on == true)
  end
end
C.env = function(a)
  if U.mp() then a.gravity = nil end
  U.try(vrnxEnv, a)
end
C.set = function(a)
  local settings = U.g('settings')
  if type(a.key) ~= 'string' or not SETTING_KNOWN[a.key] or a.value == nil or not settings then return end
  U.try(settings.setValue, a.key, a.value)
end
C.hud = function()
  B.hud = not B.hud
  local vis = U.g('ui_visibility')
  if vis and vis.set then U.try(vis.set, B.hud) else U.try(guihooks.trigger, 'ShowApps', B.hud) end
end
C.vehicle = function(a)
  if type(a.model) == 'string' and a.model ~= '' then
    local cfg = type(a.config) == 'string' and a.config ~= '' and a.config or nil
    U.try(core_vehicles.replaceVehicle, a.model, {config = cfg})
  end
  closeIfOpen()
end
C.spawnnew = function(a)
  if type(a.model) == 'string' and a.model ~= '' then
    local opts = {config = type(a.config) == 'string' and a.config ~= '' and a.config or nil, autoEnterVehicle = true}
    local v = U.veh()
    -- 4.5 m to the right of the current vehicle and 0.4 m up, facing the same
    -- way; without the vehicle's bearings the game picks the place.
    U.try(function()
      local p, d, up = v:getPosition(), v:getDirectionVector(), v:getDirectionVectorUp()
      local rx, ry, rz = d.y * up.z - d.z * up.y, d.z * up.x - d.x * up.z, d.x * up.y - d.y * up.x
      local len = math.sqrt(rx * rx + ry * ry + rz * rz)
      if len > 0 then rx, ry, rz = rx / len, ry / len, rz / len end
      local x, y, z = p.x + rx * 4.5 + up.x * 0.4, p.y + ry * 4.5 + up.y * 0.4, p.z + rz * 4.5 + up.z * 0.4
      local mk = U.g('vec3')
      opts.pos = mk and mk(x, y, z) or {x = x, y = y, z = z}
      opts.rot = v:getRotation()
    end)
    local nv = U.try(core_vehicles.spawnNewVehicle, a.model, opts)
    if nv then U.try(function() be:enterVehicle(0, nv) end) end
  end
  closeIfOpen()
end
C.traffic = function(a)
  if U.mp() then return end
  local t = {amount = math.floor(U.clamp(a.amount or 0, 0, 60)), police = math.floor(U.clamp(a.police or 0, 0, 20)),
    parked = math.floor(U.clamp(a.parked or 0, 0, 60)), mods = a.mods == true, simple = a.simple == true}
  B.traffic = t
  local tr, pk, ms = U.g('gameplay_traffic'), U.g('gameplay_parking'), U.g('core_multiSpawn')
  if tr and tr.deleteVehicles then U.try(tr.deleteVehicles) end
  if pk and pk.deleteVehicles then U.try(pk.deleteVehicles) end
  if tr and tr.createTrafficGroup and ms and ms.spawnGroup then
    if t.amount > 0 then
      local grp = U.try(tr.createTrafficGroup, t.amount, t.mods, t.simple)
      if grp then U.try(ms.spawnGroup, grp, t.amount) end
    end
    if t.police > 0 and tr.createPoliceGroup then
      local pol = U.try(tr.createPoliceGroup, t.police)
      if pol then U.try(ms.spawnGroup, pol, t.police) end
    end
  end
  if pk and pk.setupVehicles and t.parked > 0 then U.try(pk.setupVehicles, t.parked) end
  closeIfOpen()
end
C.radial = function()
  if B.open then M.close(false) end
  local qa = U.g('core_quickAccess')
  if qa and qa.setEnabled then U.try(qa.setEnabled, true) end
end
C.openurl = function(a)
  local key = tostring(a.key or ''):gsub('[^%w]', '')
  emit('openurl:' .. key)
end
C.speed = function(a)
  if U.mp() or type(a.value) ~= 'number' then return end
  local sim = U.g('simTimeAuthority')
  if sim and sim.set then U.try(sim.set, U.clamp(a.value, 0.01, 10)) end
end
C.quit = function()
  if B.open then M.close(false) end
  if not U.try(function() TorqueScriptLua.quit() return true end) then U.try(shutdown, 0) end
end
C.diag = function()
  local report = U.try(jsonEncode, {open = B.open, ov = B.ov, ext = B.ext, route = B.route, alive = B.alive,
    seq = B.seq, last = B.last, loading = LD, vrDone = B.vrDone, theme = B.themeWant}) or ''
  VRNX_diag(report)
end
C.status = function() end

local function run(cmd, args)
  if type(cmd) ~= 'string' or cmd == 'none' then return end
  local f = C[cmd]
  if f then
    local ok, err = pcall(f, type(args) == 'table' and args or {})
    if not ok then U.log('E', 'command ' .. cmd .. ': ' .. tostring(err)) end
  end
  emit('status')
end

-- Runs what the launcher wrote since the last look: every listed command
-- newer than the last one run and not newer than the file's own, in order.
local function readCommands()
  local f = U.readJson('vrnx_cmd.json')
  if not f or type(f.seq) ~= 'number' or f.seq == B.last then return end
  local seq = f.seq
  if type(B.last) == 'number' and seq > B.last and type(f.q) == 'table' and #f.q > 0 then
    local last = B.last
    B.last = seq
    for _, e in ipairs(f.q) do
      if type(e) == 'table' and type(e.seq) == 'number' and e.seq > last and e.seq <= seq then run(e.cmd, e.args) end
    end
  else
    B.last = seq
    run(f.cmd, f.args)
  end
end

-- ---------------------------------------------------------------- globals for pages and scripts

rawset(_G, 'VRNX_cmd', function(name, argsJson)
  local args = {}
  if type(argsJson) == 'string' and argsJson ~= '' then
    local ok, v = pcall(jsonDecode, argsJson)
    if ok and type(v) == 'table' then args = v end
  elseif type(argsJson) == 'table' then
    args = argsJson
  end
  run(name, args)
end)
rawset(_G, 'VRNX_loadingText', function(text)
  if LD.on and type(text) == 'string' then
    LD.text = text
    L.post(text)
  end
end)
rawset(_G, 'VRNX_loadingHide', function() L.hide() end)
rawset(_G, 'VRNX_ldShown', function() LD.shown = true end)
rawset(_G, 'VRNX_diag', function(report)
  report = tostring(report or '')
  U.writeJson('vrnx_diag.json', {report = report, t = os.time()})
  U.log('I', 'diag: ' .. report)
end)

-- ---------------------------------------------------------------- the loop

local function levelWatch()
  local lvl, id = U.inLevel()
  if lvl and id ~= B.lvl then
    B.lvl = id
    local st = U.try(vrnxEnvState)
    B.fog0 = st and st.fogDensity or nil
  elseif not lvl then
    B.lvl = nil
  end
end

local function tick(n)
  B.clk = B.clk + 0.2
  if n % 5 == 1 then B.alive = U.aliveNow() end
  U.try(levelWatch)
  U.try(L.tick, n)
  U.try(M.themeTick, n)
  local rain = U.g('VRNX_rainTick')
  if rain then U.try(rain, 0.2) end
  if n % 5 == 0 then H.all() end
  U.try(G.watch)
  local ok, err = pcall(readCommands)
  if not ok then U.log('E', 'commands: ' .. tostring(err)) end
  if n % 25 == 0 and U.inLevel() then emit('status') end
  if n % 50 == 1 then V.marker() end
  U.try(V.tick)
end

local function loop(job)
  local f = U.readJson('vrnx_cmd.json')
  B.last = f and type(f.seq) == 'number' and f.seq or B.last
  local marker = U.readJson('vrnx_launch.json')
  if marker and marker.vr == true then B.vrDone = true end
  B.alive = U.aliveNow()
  U.try(L.start)
  H.all()
  local n = 0
  while true do
    n = n + 1
    local ok, err = pcall(tick, n)
    if not ok then U.log('E', 'loop: ' .. tostring(err)) end
    job.sleep(0.2)
  end
end

local started = pcall(function()
  extensions.load('core_jobsystem')
  core_jobsystem.create(loop, 0.2)
end)
if started then
  rawset(_G, 'VRNX_MENU', true)
else
  U.log('E', 'menu: job system not available')
end
