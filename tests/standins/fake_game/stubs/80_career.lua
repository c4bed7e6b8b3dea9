-- The game's career mode and co-op sessions, as far as the launcher calls them.
--
-- career_career.createOrLoadCareerAndStart(name) loads the profile folder of
-- that name from either career folder, or makes it in FAKE_GAME_CAREER_DIR,
-- and writes a save into its slot "autosave1" (a counter that goes up with
-- every load); then it loads west_coast_usa with a player vehicle.
-- multiplayer_sessionManager opens a session whose invite data
-- (FAKE_GAME_SESSION_ID, FAKE_GAME_SESSION_JOIN; local when asked for LAN)
-- is there FAKE_GAME_SESSION_READY_S game seconds after createSessionFromUI.

local careerDirs = {'/settings/cloud/saves/career', '/saves/career'}

local function profileFolder(name)
  for _, dir in ipairs(careerDirs) do
    local real = fake.readPath(dir .. '/' .. name)
    if real and fake.pathKind(real) == 'dir' then return dir .. '/' .. name end
  end
  return nil
end

career_career = {}

function career_career.createOrLoadCareerAndStart(name, a, b)
  fake.record('career_career.createOrLoadCareerAndStart', name, a, b)
  if type(name) ~= 'string' or name == '' then error('no profile name') end
  local folder = profileFolder(name)
  local created = folder == nil
  folder = folder or (fake.config('FAKE_GAME_CAREER_DIR', careerDirs[1]) .. '/' .. name)
  local info = jsonReadFile(folder .. '/autosave1/info.json') or {}
  local count = (tonumber(info.count) or 0) + 1
  jsonWriteFile(folder .. '/autosave1/info.json', {count = count, name = name, date = os.time()})
  writeFile(folder .. '/autosave1/career/general.json', fake.jsonEncode({money = 10000 + count}))
  writeFile(folder .. '/info.json', fake.jsonEncode({name = name}))
  fake.record('fake.careerSaved', folder, count, created)
  fake.after(1, function()
    fake.loadLevel('/levels/west_coast_usa/main.level.json')
    fake.player = fake.newVehicle('pickup', '/vehicles/pickup/default.pc')
    fake.record('fake.vehicleSpawned', 'pickup', '/vehicles/pickup/default.pc')
  end, 'career level load')
  return true
end

multiplayer_multiplayer = {}
multiplayer_sessionManager = {}

local session = nil

function multiplayer_sessionManager.createSessionFromUI(lan, a, b)
  fake.record('multiplayer_sessionManager.createSessionFromUI', lan, a, b)
  local delay = tonumber(fake.config('FAKE_GAME_SESSION_READY_S', '2')) or 2
  fake.after(delay, function()
    local join = fake.config('FAKE_GAME_SESSION_JOIN', '0042')
    -- The game reports its id as a number; very long ids stay text here.
    local id = fake.config('FAKE_GAME_SESSION_ID', '123456789')
    session = {id = (#id <= 15 and tonumber(id)) or id, isLocalSession = lan == true}
    if not lan and join ~= '' then session.joinCode = join end
  end, 'session open')
end

function multiplayer_sessionManager.getSessionInviteInfoForUI()
  return session
end

function multiplayer_sessionManager.joinSessionThruLAN(id)
  fake.record('multiplayer_sessionManager.joinSessionThruLAN', id)
end

function multiplayer_sessionManager.joinSessionThruSessionsServer(id, code)
  fake.record('multiplayer_sessionManager.joinSessionThruSessionsServer', id, code)
end
