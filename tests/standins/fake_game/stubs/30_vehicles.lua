-- The level and the vehicles.
--
-- With "-level X" the level loads FAKE_GAME_LEVEL_LOAD_S game seconds after
-- the start (default 1); then the player vehicle spawns: the model and
-- configuration of "-vehicleConfig model/config.pc" (reported as the game
-- does, "/vehicles/model/config.pc"), else FAKE_GAME_DEFAULT_VEHICLE
-- (default "pickup"); FAKE_GAME_DEFAULT_VEHICLE=none spawns nothing.
-- Without "-level" the game stays in its main menu: no level, no vehicle.

fake.level = ''          -- getCurrentLevelIdentifier()
fake.missionFile = ''    -- getMissionFilename()
fake.vehicles = {}       -- every vehicle, in spawn order
fake.player = nil        -- the player vehicle

local Vehicle = {}
Vehicle.__index = Vehicle
Vehicle.__tojson = function(v) return {id = v.id, JBeam = v.JBeam, partConfig = v.partConfig} end

local nextId = 1000

function fake.newVehicle(model, config, options)
  nextId = nextId + 1
  local v = setmetatable({id = nextId, JBeam = model, partConfig = config or '', pos = {0, 0, 0}, options = options},
    Vehicle)
  fake.vehicles[#fake.vehicles + 1] = v
  return v
end

function Vehicle:getID() return self.id end
function Vehicle:getId() return self.id end
function Vehicle:getName() return 'vehicle' .. self.id end
function Vehicle:getJBeamFilename() return self.JBeam end
function Vehicle:queueLuaCommand(code) fake.record('vehicle.queueLuaCommand', self.id, code) end
function Vehicle:getPosition() return {x = self.pos[1], y = self.pos[2], z = self.pos[3]} end
function Vehicle:setPositionRotation(x, y, z, ...) fake.record('vehicle.setPositionRotation', self.id, x, y, z, ...) end
function Vehicle:getField(name) local v = self[name]; if v == nil then return '' end return tostring(v) end
function Vehicle:setField(name, _, value) fake.record('vehicle.setField', self.id, name, value); self[name] = value end

local function removeVehicle(v)
  for i, o in ipairs(fake.vehicles) do
    if o == v then table.remove(fake.vehicles, i); break end
  end
end

function getPlayerVehicle(slot)
  if slot == 0 or slot == nil then return fake.player end
  return nil
end

function getCurrentLevelIdentifier() return fake.level end
function getMissionFilename() return fake.missionFile end

be = {}
function be:getPlayerVehicle(slot) return getPlayerVehicle(slot) end
function be:getPlayerVehicleID(slot) return fake.player and fake.player.id or -1 end
function be:queueAllObjectLua(code) fake.record('be.queueAllObjectLua', code) end
function be:getObjectCount() return #fake.vehicles end
function be:getObject(i) return fake.vehicles[i + 1] end
function be:enterVehicle(slot, v)
  fake.record('be.enterVehicle', slot, v)
  fake.player = v
end

local function configFor(model, options)
  if type(options) == 'table' and type(options.config) == 'string' and options.config ~= '' then
    return options.config
  end
  return ''
end

core_vehicles = {}

function core_vehicles.replaceVehicle(model, options)
  fake.record('core_vehicles.replaceVehicle', model, options)
  if fake.player then removeVehicle(fake.player) end
  fake.player = fake.newVehicle(model, configFor(model, options), options)
  return fake.player
end

function core_vehicles.spawnNewVehicle(model, options)
  fake.record('core_vehicles.spawnNewVehicle', model, options)
  fake.player = fake.newVehicle(model, configFor(model, options), options)
  return fake.player
end

function core_vehicles.removeCurrent()
  fake.record('core_vehicles.removeCurrent')
  if fake.player then removeVehicle(fake.player) end
  fake.player = nil
end

-- Loads a level as the game does on "-level" (the stand-in's MP module uses
-- it too): the level id is the folder name in "levels/<id>/..." or "<id>/...".
function fake.loadLevel(path)
  local id = string.match(path, '^/?levels/([^/]+)') or string.match(path, '^/?([^/]+)') or path
  fake.level = id
  fake.missionFile = '/levels/' .. id .. '/main.level.json'
  fake.record('fake.levelLoaded', id)
  extensions.hook('onClientPostStartMission', fake.missionFile)
end

fake.onBoot(function()
  local level = fake.arg('-level')
  if not level then return end
  local delay = tonumber(fake.config('FAKE_GAME_LEVEL_LOAD_S', '1')) or 1
  fake.after(delay, function()
    fake.loadLevel(level)
    local model, config
    local vc = fake.arg('-vehicleConfig')
    if vc then
      vc = string.gsub(string.gsub(vc, '\\', '/'), '^/+', '')
      vc = string.gsub(vc, '^vehicles/', '')
      model = string.match(vc, '^([^/]+)/')
      config = '/vehicles/' .. vc
    end
    if not model then
      model = fake.config('FAKE_GAME_DEFAULT_VEHICLE', 'pickup')
      config = '/vehicles/' .. model .. '/default.pc'
    end
    if model ~= 'none' then
      fake.player = fake.newVehicle(model, config)
      fake.record('fake.vehicleSpawned', model, config)
    end
  end, 'level load')
end)
