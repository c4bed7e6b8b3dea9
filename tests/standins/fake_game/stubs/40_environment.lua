-- core_environment: time of day, weather values, gravity, temperature.
--
-- FAKE_GAME_FOG_SCALE (default 1): the fog getters report this many times
-- the unit the setters take (1000 on some game versions).
-- FAKE_GAME_TEMP_API: "profile" (default: get/set/resetTemperatureProfile
-- with a table {avg=, min=, max=}), "old" (setTemperatureK/setTemperature)
-- or "none".
-- Every setter records its call as "core_environment.<name>".

local fogScale = tonumber(fake.config('FAKE_GAME_FOG_SCALE', '1')) or 1

local env = {
  -- state values in setter units
  state = {fogDensity = 0.15 / fogScale, cloudCover = 0.2, windSpeed = 0, skyBrightness = 40},
  tod = {time = 0.25, play = false, dayScale = 1, nightScale = 1, dayLength = 1800},
  gravity = -9.81,
  profile = {avg = 15, min = 8, max = 22},
  temperature = 15,
}
fake.env = env

local function copy(t)
  local c = {}
  for k, v in pairs(t) do c[k] = v end
  return c
end

core_environment = {}
local ce = core_environment

function ce.getState()
  local s = copy(env.state)
  s.fogDensity = env.state.fogDensity * fogScale
  return s
end

function ce.setState(t)
  fake.record('core_environment.setState', t)
  if type(t) ~= 'table' then return end
  for k, v in pairs(t) do env.state[k] = v end
end

function ce.getTimeOfDay() return copy(env.tod) end

function ce.setTimeOfDay(t)
  fake.record('core_environment.setTimeOfDay', t)
  if type(t) ~= 'table' then return end
  for k, v in pairs(t) do env.tod[k] = v end
end

function ce.getGravity() return env.gravity end
function ce.setGravity(g)
  fake.record('core_environment.setGravity', g)
  env.gravity = g
end

function ce.getFogDensity() return env.state.fogDensity * fogScale end
function ce.setFogDensity(v)
  fake.record('core_environment.setFogDensity', v)
  env.state.fogDensity = v
end

function ce.getCloudCover() return env.state.cloudCover end
function ce.setCloudCover(v)
  fake.record('core_environment.setCloudCover', v)
  env.state.cloudCover = v
end

function ce.getWindSpeed() return env.state.windSpeed end
function ce.setWindSpeed(v)
  fake.record('core_environment.setWindSpeed', v)
  env.state.windSpeed = v
end

function ce.getSkyBrightness() return env.state.skyBrightness end
function ce.setSkyBrightness(v)
  fake.record('core_environment.setSkyBrightness', v)
  env.state.skyBrightness = v
end

local tempApi = fake.config('FAKE_GAME_TEMP_API', 'profile')
if tempApi == 'profile' then
  function ce.getTemperatureProfile() return copy(env.profile) end
  function ce.setTemperatureProfile(p)
    fake.record('core_environment.setTemperatureProfile', p)
    if type(p) == 'table' then env.profile = copy(p) end
  end
  function ce.resetTemperatureProfile()
    fake.record('core_environment.resetTemperatureProfile')
    env.profile = {avg = 15, min = 8, max = 22}
  end
elseif tempApi == 'old' then
  function ce.getTemperature() return env.temperature end
  function ce.setTemperature(c)
    fake.record('core_environment.setTemperature', c)
    env.temperature = c
  end
  function ce.setTemperatureK(k) fake.record('core_environment.setTemperatureK', k) end
end

-- The end-of-run summary (fake.end): level, player vehicle, environment.
function fake.snapshot()
  local p = fake.player
  return {
    level = fake.level,
    player = p and {model = p.JBeam, config = p.partConfig} or nil,
    vehicles = #fake.vehicles,
    state = ce.getState(),
    tod = copy(env.tod),
    gravity = env.gravity,
    temperature = tempApi == 'profile' and copy(env.profile) or env.temperature,
  }
end
