#pragma once
// A singleplayer start: map, spawn point, vehicle with configuration, time
// of day and weather turned into the game's command line.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/gamedata.hpp"
#include "core/http.hpp"
#include "launch/lua_builders.hpp"

namespace varnix {

struct SPOptions {
  std::string Level;
  std::string Model;
  std::string Config;
  int64_t Time = -1;  // minutes after midnight; -1: not set
  std::string Weather;
  std::optional<EnvMap> Env;
  std::string Spawn;
  std::string AfterLua;  // never taken from a request
  std::string Mode;      // never taken from a request; empty means "sp"
};

// Reads a request body; keys match without regard to case. A body that does
// not decode (not JSON, a member of the wrong type) gives the defaults.
SPOptions decodeSPOptions(std::string_view body);

std::expected<void, std::string> launchSingleplayer(const SPOptions& options);

// Makes the spawn point the game's remembered one for the level, in
// settings/cloud/game-state.json of the user folder; only for a spawn point
// the level has. A failure is logged, never fatal.
void setDefaultSpawn(const Level& level, const std::string& spawn);

void handleLaunch(const Request& req, Response& res);

}  // namespace varnix
