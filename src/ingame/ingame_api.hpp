#pragma once
// /api/ingame: the in-game state for the pause pages and the commands they
// send into the running game.
#include <expected>
#include <string>

#include "core/http.hpp"
#include "core/json.hpp"

namespace varnix {

// The game setting names the in-game script can read and set.
bool knownGameSetting(std::string_view key);
// Checks a posted command and builds the args written to the command file:
// only the command's own keys, of the right type; environment values clamped
// to the launch ranges; a vehicle configuration name completed to its path.
// The error is the German answer text (status 400).
std::expected<Json, std::string> commandArgs(const std::string& cmd, const Json& args, bool debug);

void handleIngame(const Request& req, Response& res);

}  // namespace varnix
