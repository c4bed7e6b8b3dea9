-- BeamMP's in-game module MPCoreNetwork, absent unless FAKE_GAME_MP names a
-- script:
--   ok          the client launcher connects 1 s after the first
--               connectToLauncher (or by itself after 2 s); a guest login
--               succeeds 1 s after login(); connectToServer shows loading
--               texts, loads the server's map (FAKE_GAME_MP_LEVEL, default
--               gridmap_v2) and ends the map loading 3 s later
--   nolauncher  the module exists but never reaches the client launcher
--   nologin     login never succeeds
--   refused     every connect ends with "Disconnected: Server is full"
--   silent      connectToServer never answers
--   drop        the map loads, then the session ends during loading
-- Every module call is recorded as "MPCoreNetwork.<name>"; UI.updateLoading
-- (the game's loading texts) as "UI.updateLoading".

local script = fake.config('FAKE_GAME_MP', '')
if script == '' then return end

local s = {launcher = false, loggedIn = false, session = false, going = false}
local mpLevel = fake.config('FAKE_GAME_MP_LEVEL', 'gridmap_v2')

UI = UI or {}
function UI.updateLoading(msg) fake.record('UI.updateLoading', msg) end

-- Through the global, so that a wrapper put on UI.updateLoading sees it.
local function loading(msg) UI.updateLoading(msg) end

local function connectLauncher()
  if script ~= 'nolauncher' then s.launcher = true end
end

MPCoreNetwork = {}
local M = MPCoreNetwork

function M.isLauncherConnected() return s.launcher end
function M.connectToLauncher(flag)
  fake.record('MPCoreNetwork.connectToLauncher', flag)
  fake.after(1, connectLauncher, 'mp launcher')
end
function M.isLoggedIn() return s.loggedIn end
function M.login(identity)
  fake.record('MPCoreNetwork.login', identity)
  if script ~= 'nologin' then fake.after(1, function() s.loggedIn = true end, 'mp login') end
end
function M.isMPSession() return s.session end
function M.isGoingMPSession() return s.going end
function M.leaveServer(flag)
  fake.record('MPCoreNetwork.leaveServer', flag)
  s.session, s.going = false, false
end
function M.connectToServer(ip, port, name, flag)
  fake.record('MPCoreNetwork.connectToServer', ip, port, name, flag)
  if script == 'silent' then return end
  if script == 'refused' then
    fake.after(0.5, function() loading('lDisconnected: Server is full') end, 'mp refuse')
    return
  end
  fake.after(0.5, function() loading('lDownloading mods 1/2') end, 'mp mods')
  fake.after(1.0, function() loading('p50') end, 'mp progress')
  fake.after(1.5, function() loading('lDownloading mods 2/2') end, 'mp mods')
  fake.after(2.0, function()
    loading('ldone')
    s.session, s.going = true, true
    fake.loadLevel('levels/' .. mpLevel .. '/info.json')
  end, 'mp map')
  if script == 'drop' then
    fake.after(3.0, function() s.session = false end, 'mp drop')
  else
    fake.after(5.0, function() s.going = false end, 'mp loaded')
  end
end

fake.after(2, connectLauncher, 'mp launcher')
