// The multiplayer join script: drives BeamMP's in-game module from a fresh
// game to a joined server and reports every stage through vrnx_mp.json, which
// the launcher reads while the join runs.
#include <string>

#include "launch/lua_builders.hpp"
#include "launch/lua_job_start.hpp"

namespace varnix {

namespace {

// The chunk reads IP, P, N, PNAME, MODEL, CFG, CAREER and vrnxPlayerVehicle as locals set ahead of
// it. R is shared: st() sets R.done at the first final stage, while the wrapper around
// UI.updateLoading counts R.life, the sign that an attempt is still moving. More than 45 s of
// polls without a change ends an attempt, and up to three are made. R.last is emptied before each
// attempt so that an old failure text cannot end the new one. __vrnxOrig keeps the first function,
// so a second run replaces the wrapper instead of stacking another on it.
constexpr std::string_view kJoinScript = R"lua(
local R = {done = false, failed = false, last = '', shown = '', life = 0}

local function vrnxJsonText(s)
  local body = string.gsub(tostring(s or ''), '[%z\1-\31"\\]', function(c)
    if c == '"' then return '\\"' end
    if c == '\\' then return '\\\\' end
    return string.format('\\u%04x', string.byte(c))
  end)
  return '"' .. body .. '"'
end

-- Progress report: the loading screen, the stage file and the game's log.
-- After "ready" or "error" nothing more is reported.
local function st(stage, msg)
  if R.done then return end
  if stage == 'ready' or stage == 'error' then
    R.done = true
    if stage == 'error' then R.failed = true end
  end
  msg = msg or ''
  if msg ~= '' then
    local f = rawget(_G, 'VRNX_loadingText')
    if type(f) == 'function' then pcall(f, msg) end
  end
  local t = 0
  local okt, now = pcall(os.time)
  if okt and type(now) == 'number' then t = now end
  local json = '{"stage":' .. vrnxJsonText(stage) .. ',"msg":' .. vrnxJsonText(msg)
    .. ',"t":' .. string.format('%d', t) .. '}'
  pcall(function() writeFile('/mods/varnix/vrnx_mp.json', json) end)
  pcall(function() log('I', 'Varnix', 'mp ' .. stage .. ' ' .. msg) end)
end

local function mp() return rawget(_G, 'MPCoreNetwork') end

local function mpCall(name, ...)
  local m = mp()
  if type(m) ~= 'table' or type(m[name]) ~= 'function' then return nil end
  local ok, r = pcall(m[name], ...)
  if ok then return r end
  return nil
end

-- BeamMP reports its progress through the game's loading texts: "p…" with a
-- number is a progress tick, "l…" a text line; both mean the server is alive.
local function vrnxWatchLoading()
  local ui = rawget(_G, 'UI')
  if type(ui) ~= 'table' or type(ui.updateLoading) ~= 'function' then return end
  if type(ui.__vrnxOrig) ~= 'function' then ui.__vrnxOrig = ui.updateLoading end
  local orig = ui.__vrnxOrig
  ui.updateLoading = function(msg, ...)
    if not R.done then
      pcall(function()
        local m = tostring(msg or '')
        if string.find(m, '^p%-?%d') then
          R.life = R.life + 1
          return
        end
        if string.sub(m, 1, 1) == 'l' then m = string.sub(m, 2) end
        if m == '' or m == 'start' or m == 'done' then return end
        R.last = m
        R.life = R.life + 1
        if m ~= R.shown then
          R.shown = m
          st('mods', m)
        end
      end)
    end
    return orig(msg, ...)
  end
end

local function vrnxJoin(job)
  st('boot', 'Spiel startet …')
  local connected = false
  for i = 1, 720 do
    if mpCall('isLauncherConnected') == true then connected = true; break end
    if i == 20 and mp() == nil then st('boot', 'Warte auf BeamMP …') end
    if i % 12 == 0 then
      local m = mp()
      if type(m) == 'table' and type(m.connectToLauncher) == 'function' then
        pcall(m.connectToLauncher, true)
        if i == 48 then st('boot', 'Verbinde mit dem BeamMP-Launcher …') end
      end
    end
    job.sleep(0.25)
  end
  if not connected then
    if mp() ~= nil then
      st('error', 'Keine Verbindung zum BeamMP-Launcher.')
    else
      st('error', 'Die BeamMP-Mod wurde im Spiel nicht geladen.')
    end
    return
  end

  vrnxWatchLoading()

  local function waitLogin(polls)
    for _ = 1, polls do
      if mpCall('isLoggedIn') == true then return true end
      job.sleep(0.25)
    end
    return mpCall('isLoggedIn') == true
  end
  if not waitLogin(12) then
    st('connect', 'Anmeldung bei BeamMP (Gast: ' .. PNAME .. ') …')
    mpCall('login', {Guest = PNAME})
    if not waitLogin(80) then
      st('error', 'Anmeldung bei BeamMP fehlgeschlagen. Ist das Internet verbunden?')
      return
    end
  end

  local joined, reason = false, ''
  for attempt = 1, 3 do
    if attempt > 1 then
      st('connect', reason .. ' – neuer Versuch (' .. attempt .. '/3) …')
      job.sleep(2)
    end
    st('connect', 'Verbinde mit ' .. N .. ' …')
    R.last = ''
    local lifeSeen, idle, inSession, ended = R.life, 0, false, false
    reason = ''
    mpCall('connectToServer', IP, P, N, true)
    while true do
      job.sleep(0.5)
      if R.life ~= lifeSeen then
        lifeSeen = R.life
        idle = 0
      else
        idle = idle + 0.5
      end
      local last = string.lower(R.last)
      if string.sub(last, 1, 12) == 'disconnected' or string.sub(last, 1, 17) == 'connection failed' then
        reason = R.last
        break
      end
      local session = mpCall('isMPSession') == true
      if inSession and not session then
        reason = R.last ~= '' and R.last or 'Verbindung zum Server wurde getrennt.'
        ended = true
        break
      end
      inSession = inSession or session
      local okm, mission = pcall(function() return getMissionFilename() end)
      if okm and type(mission) == 'string' and mission ~= '' then joined = true; break end
      if idle > 45 then
        reason = 'Server antwortet nicht'
        break
      end
    end
    if joined then break end
    mpCall('leaveServer', false)
    if ended then break end
  end
  if not joined then
    st('error', 'Beitreten fehlgeschlagen: ' .. reason)
    return
  end

  st('map', 'Karte wird geladen …')
  local waited = 0
  while waited < 900 and mpCall('isGoingMPSession') == true do
    if mpCall('isMPSession') == false then
      st('error', 'Verbindung zum Server wurde getrennt.')
      return
    end
    job.sleep(0.5)
    waited = waited + 0.5
  end

  job.sleep(1.5)
  if CAREER then
    st('map', 'Karriere wird geladen …')
    job.sleep(4)
  elseif MODEL ~= '' then
    local opts = {}
    if CFG ~= '' then opts.config = CFG end
    if vrnxPlayerVehicle() then
      pcall(function() core_vehicles.replaceVehicle(MODEL, opts) end)
    else
      pcall(function() core_vehicles.spawnNewVehicle(MODEL, opts) end)
    end
  end

  pcall(function() guihooks.trigger('ChangeState', {state = 'play'}) end)
  st('ready', '')
end

local function vrnxJoinJob(job)
  local ok, err = pcall(vrnxJoin, job)
  if not ok then pcall(function() log('E', 'Varnix', 'mp join: ' .. tostring(err)) end) end
  if not (R.done and not R.failed) then job.sleep(8) end
  local hide = rawget(_G, 'VRNX_loadingHide')
  if type(hide) == 'function' then pcall(hide) end
end
)lua";

}  // namespace

// Builds one Lua chunk in a fixed order: a line of locals with the join's values, the vehicle
// lookup, the join script and the call that starts its job. The script text itself is constant, so
// whatever differs between two joins must go into that first line. Model and config may be empty;
// the script then leaves the player's vehicle as it is.
std::string mpJoinLua(std::string_view address, int port, std::string_view serverName, std::string_view playerName,
                      std::string_view model, std::string_view config, bool career) {
  std::string cfg(config);
  // A bare configuration name is turned into the path of its file: model "pickup" with config
  // "race" gives "vehicles/pickup/race.pc". A config that contains a slash counts as a path
  // already and is kept. Without a model there is no folder to build the path from, and the name
  // stays bare; the script reads CFG only when MODEL is set, so it has no effect there.
  if (!cfg.empty() && cfg.find('/') == std::string::npos && !model.empty()) {
    cfg = "vehicles/" + std::string(model) + "/" + cfg + ".pc";
  }
  // These locals must stand before the script text. A Lua function sees only locals declared above
  // it, and a name declared later would be read as a global, so connectToServer would get nil for
  // IP. Text goes through luaQuote because it ends up inside source code; the port and the career
  // flag are written as a bare number and a bare true or false.
  std::string lua = "local IP=" + luaQuote(address) + " local P=" + std::to_string(port) +
                    " local N=" + luaQuote(serverName) + " local PNAME=" + luaQuote(playerName) +
                    " local MODEL=" + luaQuote(model) + " local CFG=" + luaQuote(cfg) +
                    " local CAREER=" + (career ? "true" : "false") + "\n";
  // vrnxPlayerVehicle is a local function as well, so it has to come before vrnxJoin, which asks
  // it whether to replace the current vehicle or spawn a new one.
  lua += kPlayerVehicleLua;
  // The raw string begins and ends with a line break, so no separator is needed here. Its waits
  // are counted in polls: 720 rounds of 0.25 s allow 180 s of sleep for the launcher connection,
  // with a connect call every twelfth round (3 s). The login check gets 12 rounds (3 s), then 80
  // (20 s) after the guest login.
  lua += kJoinScript;
  // The name is pasted in as a Lua identifier, so it must match the local function and come after
  // it in the same chunk. vrnxJoinJob wraps vrnxJoin in pcall and, unless the join ended in
  // "ready", sleeps 8 s before hiding the loading screen, which leaves time to read the message.
  lua += jobStartLua("vrnxJoinJob");
  return lua;
}

}  // namespace varnix
