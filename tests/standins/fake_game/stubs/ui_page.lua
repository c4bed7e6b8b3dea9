-- The game's UI: its router, the page scripts run in it, the simulation-time
-- pause, the game settings and a few screens the in-game menu opens.
--
-- ui_router.navigate(route, params) records the call, remembers the route
-- (fake.uiRoute) and tells the extensions (onUiChangedState), as the game's
-- router does. FAKE_GAME_OLD_ROUTES=1 makes the router unaware of the
-- combined vehicle configuration routes of newer game versions.
-- be:executeJS(code) is a script run in the UI page (recorded with its text).

fake.uiRoute = ''
fake.paused = false
fake.simSpeed = 1
fake.settings = {uiUnits = 'metric', fpsLimit = 60, fpsLimitEnabled = false, AudioMasterVol = 0.8}
fake.bigMap = false

local oldRoutes = fake.config('FAKE_GAME_OLD_ROUTES', '0') == '1'

ui_router = {}
function ui_router.navigate(route, params)
  fake.record('ui_router.navigate', route, params)
  fake.uiRoute = type(route) == 'string' and route or ''
  extensions.hook('onUiChangedState', fake.uiRoute)
end
function ui_router.currentRoute() return fake.uiRoute end
function ui_router.hasRoute(route)
  if oldRoutes and type(route) == 'string' and route:find('configurationcombined', 1, true) then return false end
  return true
end

function be:executeJS(code) fake.record('be.executeJS', code) end
-- FAKE_GAME_UI_PAGE=0: a game whose UI page cannot run scripts (no overlay
-- inside the game, so the launcher shows its pause window instead).
if fake.config('FAKE_GAME_UI_PAGE', '1') == '0' then be.executeJS = nil end

simTimeAuthority = {}
function simTimeAuthority.pause(on)
  fake.record('simTimeAuthority.pause', on)
  fake.paused = on == true
end
function simTimeAuthority.getPause() return fake.paused end
function simTimeAuthority.set(speed)
  fake.record('simTimeAuthority.set', speed)
  fake.simSpeed = speed
end
function simTimeAuthority.get() return fake.simSpeed end

settings = {}
function settings.getValue(key) return fake.settings[key] end
function settings.setValue(key, value)
  fake.record('settings.setValue', key, value)
  fake.settings[key] = value
end

freeroam_bigMapMode = {}
function freeroam_bigMapMode.enterBigMap(options)
  fake.record('freeroam_bigMapMode.enterBigMap', options)
  fake.bigMap = true
end
function freeroam_bigMapMode.bigMapActive() return fake.bigMap end

core_quickAccess = {}
function core_quickAccess.setEnabled(on) fake.record('core_quickAccess.setEnabled', on) end
