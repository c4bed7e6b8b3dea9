// The singleplayer start script and the job that waits for the game's mod
// manager. Both run as jobs of the game's job system (coroutines with sleep).
#include <string>

#include "launch/lua_builders.hpp"
#include "launch/lua_job_start.hpp"

namespace varnix {

namespace {

// Waits for the player vehicle, puts the chosen model and configuration in
// place when the game spawned something else, then sets the environment
// twice (the level may still overwrite it right after spawning) and runs the
// caller's extra code.
constexpr std::string_view kStartJob = R"lua(
local function vrnxConfigKey(s)
  return (string.gsub(string.lower(s), '^/+', ''))
end
local function vrnxStartJob(job)
  local veh
  for _ = 1, 1200 do
    veh = vrnxPlayerVehicle()
    if veh then break end
    job.sleep(0.5)
  end
  if veh then
    job.sleep(0.5)
    local okj, jbeam = pcall(function() return veh.JBeam end)
    local okp, pc = pcall(function() return veh.partConfig end)
    if not okj then jbeam = nil end
    if not okp then pc = nil end
    local replace = M ~= '' and M ~= jbeam
    if C ~= '' and type(pc) == 'string' and string.lower(string.sub(pc, -3)) == '.pc'
        and vrnxConfigKey(pc) ~= vrnxConfigKey(C) then
      replace = true
    end
    if replace then
      pcall(function() core_vehicles.replaceVehicle(M, {config = C}) end)
    end
  end
  pcall(applyEnv)
  job.sleep(2)
  pcall(applyEnv)
  local ok, err = pcall(vrnxExtra, job)
  if not ok then pcall(log, 'E', 'Varnix', 'start: ' .. tostring(err)) end
end
)lua";

constexpr std::string_view kModReadyJob = R"lua(
local function vrnxModReadyJob(job)
  for i = 1, 1200 do
    job.sleep(0.5)
    local ok, ready = pcall(function() return core_modmanager.isReady() end)
    if i > 6 and ok and ready then
      job.sleep(2)
      local okb, err = pcall(vrnxBody, job)
      if not okb then pcall(log, 'E', 'Varnix', 'mod-ready: ' .. tostring(err)) end
      return
    end
  end
end
)lua";

}  // namespace

const std::string_view kPlayerVehicleLua = R"lua(
local function vrnxPlayerVehicle()
  local ok, v = pcall(function() return getPlayerVehicle(0) end)
  if ok and v then return v end
  ok, v = pcall(function() return be:getPlayerVehicle(0) end)
  if ok and v then return v end
  return nil
end
)lua";

std::string jobStartLua(std::string_view jobFunction) {
  return "pcall(function()\n  extensions.load('core_jobsystem')\n  core_jobsystem.create(" + std::string(jobFunction) +
         ", 0.1)\nend)\n";
}

std::string spVehicleLua(std::string_view model, std::string_view configPath, std::string_view envCode,
                         std::string_view extraCode) {
  std::string lua = "local M=" + luaQuote(model) + " local C=" + luaQuote(configPath) + "\n";
  lua += "local function applyEnv()\n";
  lua += envCode;
  lua += "\nend\n";
  lua += "local function vrnxExtra(job)\n";
  lua += extraCode;
  lua += "\nend";
  lua += kPlayerVehicleLua;
  lua += kStartJob;
  lua += jobStartLua("vrnxStartJob");
  return lua;
}

std::string modReadyLua(std::string_view body) {
  std::string lua = "local function vrnxBody(job)\n";
  lua += body;
  lua += "\nend";
  lua += kModReadyJob;
  lua += jobStartLua("vrnxModReadyJob");
  return lua;
}

}  // namespace varnix
