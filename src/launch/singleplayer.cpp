/*
 * Turns a choice of map, vehicle and surroundings into a tracked start of the game. handleLaunch
 * decodes the request and calls launchSingleplayer, which hostSession also uses with its own Lua
 * and mode. The start looks the names up in the catalogue, builds the arguments, and checks the
 * executable before it saves the choice as the launcher's last one. startTracked comes at the end,
 * with a callback that fills in the game state.
 */
#include "launch/singleplayer.hpp"

#include <filesystem>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "ingame/ui_layouts.hpp"
#include "launch/game_args.hpp"
#include "launch/game_tracking.hpp"
#include "platform/game_start.hpp"
#include "tuning/json_map.hpp"

namespace fs = std::filesystem;

namespace varnix {

SPOptions decodeSPOptions(std::string_view body) {
  SPOptions out;
  auto parsed = Json::parse(body);
  if (!parsed || !parsed->isObject()) return SPOptions{};
  for (const auto& [key, value] : parsed->members()) {
    const std::string k = lowerAscii(key);
    JsonResult r;
    if (k == "level") r = fromJson(value, out.Level, "level");
    else if (k == "model") r = fromJson(value, out.Model, "model");
    else if (k == "config") r = fromJson(value, out.Config, "config");
    else if (k == "time") r = fromJson(value, out.Time, "time");
    else if (k == "weather") r = fromJson(value, out.Weather, "weather");
    else if (k == "env") r = fromJson(value, out.Env, "env");
    else if (k == "spawn") r = fromJson(value, out.Spawn, "spawn");
    // One bad member throws away what was already read: a valid level followed by a time of the
    // wrong type gives plain defaults, not a half-filled start.
    if (!r) return SPOptions{};
  }
  return out;
}

void setDefaultSpawn(const Level& level, const std::string& spawn) {
  if (spawn.empty()) return;
  bool known = false;
  for (const auto& sp : level.SpawnPoints) known = known || sp.Object == spawn;
  if (!known) return;
  const std::string user = userPath();
  if (user.empty()) return;

  const fs::path file = fs::path(user) / "settings" / "cloud" / "game-state.json";
  JSONMap state = readJSONMapChecked(file).value_or(JSONMap{});
  const std::string id = lowerAscii(level.ID);
  // Levels and entry are taken out, changed and put back, so other levels and the entry's other
  // members survive. Anything that is not an object is replaced by an empty one first, since
  // members are set on it.
  Json levels = state["levels"];
  if (!levels.isObject()) levels = Json::object();
  Json entry = levels[id];
  if (!entry.isObject()) entry = Json::object();
  entry.set("defaultSpawnPointName", spawn);
  levels.set(id, std::move(entry));
  state["levels"] = std::move(levels);
  state["lastLevelName"] = Json(id);
  if (auto written = writeJSONMap(file, state); !written) logf("spawn: {}", written.error());
}

std::expected<void, std::string> launchSingleplayer(const SPOptions& o) {
  const std::string gamePath = catalogueStatus().gamePath;
  if (gamePath.empty()) return std::unexpected(std::string("Spielordner nicht gefunden."));
  // Asked before any work is done, so a second start neither rewrites the remembered spawn point
  // nor the saved settings of the first.
  if (gameBusy()) return std::unexpected(std::string("Das Spiel läuft bereits."));
  const auto level = gameData().level(o.Level);
  if (!level) return std::unexpected(std::string("Karte nicht gefunden."));

  std::vector<std::string> args = {"-level", level->ID};
  const EnvMap env = o.Env.value_or(EnvMap{});
  std::string model = o.Model;
  std::string config = o.Config;
  if (const auto vehicle = gameData().vehicle(o.Model)) {
    // The catalogue's spelling replaces the requested one from here on, in the arguments, the
    // settings and the game state.
    model = vehicle->Model;
    if (config.empty()) config = vehicle->DefaultConfig;
    // A path built from the names, used unless the catalogue lists the configuration with a path
    // of its own; IDs are compared without regard to case.
    std::string pcPath = "vehicles/" + vehicle->Model + "/" + config + ".pc";
    for (const auto& c : vehicle->Configs) {
      if (lowerAscii(c.ID) == lowerAscii(config) && !c.Pc.empty()) {
        pcPath = c.Pc;
        break;
      }
    }
    // The script gets the full path, the command line one relative to the vehicles folder:
    // "/vehicles/abc/sport.pc" becomes "abc/sport.pc". The slash has to go first, or the folder
    // prefix would not match.
    std::string_view onLine = pcPath;
    if (onLine.starts_with('/')) onLine.remove_prefix(1);
    if (onLine.starts_with("vehicles/")) onLine.remove_prefix(9);
    args.insert(args.end(), {"-vehicleConfig", std::string(onLine)});
    const std::string script = spVehicleLua(vehicle->Model, pcPath, envLua(o.Time, o.Weather, env), o.AfterLua);
    args.insert(args.end(), {"-lua", luaArg(script)});
  } else if (!o.AfterLua.empty() || o.Time >= 0 || !o.Weather.empty() || !env.empty()) {
    // No known vehicle, but something else to run. Time 0 is midnight and counts as set, which is
    // why the test is for >= 0. With nothing to run, no "-lua" is passed.
    const std::string script = spVehicleLua("", "", envLua(o.Time, o.Weather, env), o.AfterLua);
    args.insert(args.end(), {"-lua", luaArg(script)});
  }

  setDefaultSpawn(*level, o.Spawn);
  for (auto& a : baseGameArgs()) args.push_back(std::move(a));

  const fs::path exe = gameExePath(gamePath);
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    return std::unexpected(exe.filename().string() + " nicht gefunden (" + exe.string() + ")");
  }
  // A game that starts only through Steam is refused before any setting changes
  // when Steam is missing (startTracked asks the same again).
  if (auto how = platform::gameStart(exe); !how) return std::unexpected(how.error());
  platform::SpawnOptions command{.program = exe, .args = std::move(args), .workDir = gamePath};

  updateSettings([&](Settings& s) {
    s.LastLevel = level->ID;
    s.LastModel = model;
    s.LastConfig = config;
    s.EnvTime = o.Time;
    s.EnvWeather = o.Weather;
    // Saves the optional itself, not the env value above, so "not given" stays distinct from an
    // empty map.
    s.EnvX = o.Env;
    s.LastSpawn = o.Spawn;
  });
  uiLayoutsForSP();

  const std::string levelId = level->ID;
  return startTracked(std::move(command), o.Mode.empty() ? "sp" : o.Mode, [&](GameState& g) {
    g.Level = levelId;
    g.Model = model;
    g.Config = config;
  });
}

void handleLaunch(const Request& req, Response& res) {
  SPOptions o = decodeSPOptions(req.body);
  // decodeSPOptions has no key for this member; clearing it here keeps Lua out of a request's
  // reach even if one were added there.
  o.AfterLua.clear();
  o.Mode = "sp";
  if (auto started = launchSingleplayer(o); !started) {
    jsonErr(res, 400, started.error());
    return;
  }
  Json ok = Json::object();
  ok.set("ok", true);
  writeJSON(res, ok);
}

}  // namespace varnix
