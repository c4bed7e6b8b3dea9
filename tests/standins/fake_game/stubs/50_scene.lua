-- The scene tree, scene objects, createObject and Engine.Audio.
--
-- Predefined objects: 'theLevelInfo' (LevelInfo, field fogDensity), the
-- data blocks 'rain_medium', 'rain_drop' and 'snow_flakes'
-- (FAKE_GAME_DATABLOCKS="" leaves them out; a comma list replaces them),
-- 'MissionGroup'. Sound sources from Engine.Audio.createSource are objects of
-- class SFXSource. Field writes, registrations and hiding are recorded as
-- "SimObject.<method>" with the object's name first.

local objects = {}  -- id -> object
local byName = {}   -- name -> object
local nextId = 5000

local SimObject = {}
SimObject.__index = function(o, key)
  local m = SimObject[key]
  if m ~= nil then return m end
  local fields = rawget(o, 'fields')
  if fields then return fields[key] end
  return nil
end
SimObject.__newindex = function(o, key, value)
  fake.record('SimObject.set', o:getName(), key, value)
  rawget(o, 'fields')[key] = value
end
SimObject.__tojson = function(o) return '<' .. o.class .. ' ' .. o:getName() .. '>' end

function fake.newObject(class, fields)
  nextId = nextId + 1
  local o = {id = nextId, class = class, name = '', hidden = false, fields = fields or {}}
  setmetatable(o, SimObject)
  objects[o.id] = o
  return o
end

function SimObject:getName() return rawget(self, 'name') end
function SimObject:getId() return rawget(self, 'id') end
function SimObject:getID() return rawget(self, 'id') end
function SimObject:getClassName() return rawget(self, 'class') end
function SimObject:getField(name, _) local v = rawget(self, 'fields')[name]; if v == nil then return '' end return tostring(v) end
function SimObject:setField(name, _, value)
  fake.record('SimObject.setField', self:getName(), name, value)
  rawget(self, 'fields')[name] = value
end
function SimObject:registerObject(name)
  fake.record('SimObject.registerObject', rawget(self, 'class'), name)
  rawset(self, 'name', name or '')
  if name and name ~= '' then byName[name] = self end
  return true
end
function SimObject:setHidden(h)
  fake.record('SimObject.setHidden', self:getName(), h)
  rawset(self, 'hidden', h and true or false)
end
function SimObject:isHidden() return rawget(self, 'hidden') end
function SimObject:addObject(o) fake.record('SimObject.addObject', self:getName(), o:getName()) end
function SimObject:delete()
  fake.record('SimObject.delete', self:getName())
  objects[rawget(self, 'id')] = nil
  if byName[rawget(self, 'name')] == self then byName[rawget(self, 'name')] = nil end
end

-- Sound sources.
function SimObject:play(fade)
  fake.record('SFXSource.play', self:getName(), fade)
  rawset(self, 'playing', true)
end
function SimObject:stop(fade)
  fake.record('SFXSource.stop', self:getName(), fade)
  rawset(self, 'playing', false)
end
function SimObject:setVolume(v)
  fake.record('SFXSource.setVolume', self:getName(), v)
  rawset(self, 'volume', v)
end
function SimObject:isPlaying() return rawget(self, 'playing') == true end

local function named(class, name, fields)
  local o = fake.newObject(class, fields)
  rawset(o, 'name', name)
  byName[name] = o
  return o
end

named('LevelInfo', 'theLevelInfo', {fogDensity = '0.15'})
named('SimGroup', 'MissionGroup')
local blocks = fake.config('FAKE_GAME_DATABLOCKS', 'rain_medium,rain_drop,snow_flakes')
for name in string.gmatch(blocks, '[^,]+') do named('PrecipitationData', name) end

scenetree = setmetatable({}, {__index = function(_, key) return byName[key] end})
function scenetree.findObject(name) return byName[name] end
function scenetree.findObjectById(id) return objects[tonumber(id)] end
function scenetree.objectExists(name) return byName[name] ~= nil end
function scenetree.findClassObjects(class)
  local names = {}
  for _, o in pairs(objects) do
    if rawget(o, 'class') == class and rawget(o, 'name') ~= '' then names[#names + 1] = rawget(o, 'name') end
  end
  table.sort(names)
  return names
end

function createObject(class)
  fake.record('createObject', class)
  return fake.newObject(class)
end

-- FAKE_GAME_AUDIO_PROFILES: the sound profiles that yield a source (comma
-- list; default all).
local profiles = fake.config('FAKE_GAME_AUDIO_PROFILES', '')
Engine = Engine or {}
Engine.Audio = {}
function Engine.Audio.createSource(profile, file)
  fake.record('Engine.Audio.createSource', profile, file)
  if profiles ~= '' and not string.find(',' .. profiles .. ',', ',' .. profile .. ',', 1, true) then return nil end
  local o = fake.newObject('SFXSource', {profile = profile, fileName = file})
  rawset(o, 'name', 'sfx' .. o.id)
  return o.id
end
function Engine.Audio.playOnce(profile, file) fake.record('Engine.Audio.playOnce', profile, file) end
