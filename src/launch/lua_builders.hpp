#pragma once
// Lua that the launcher hands to the game on its command line: the transport
// of a Lua text as one safe argument, string literals, the environment
// request and the start scripts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace varnix {

using EnvMap = std::map<std::string, Json>;

// Writes the text to the next vrnx_l<n>.lua of the in-game folder and returns
// the short argument that makes the game run it; falls back to the inline form.
std::string luaArg(std::string_view lua);
std::string luaArgInline(std::string_view lua);
std::string luaQuote(std::string_view text);
// A number as Lua reads it back exactly, in the shortest form of a %g.
std::string luaNumber(double v);

std::string envTableLua(const EnvMap& env);
// A value limited to its key's range; nothing for an unknown key or a value
// that is not a finite number (the launch drops those).
std::optional<double> envValueClamped(std::string_view key, const Json& value);
// The shared environment functions (text starts with a line feed), without a call.
std::string envScriptLua();
// Empty when there is nothing to set.
std::string envLua(int64_t time, std::string_view weather, const EnvMap& env);

std::string spVehicleLua(std::string_view model, std::string_view configPath, std::string_view envCode,
                         std::string_view extraCode);
// Runs body once the game's mod manager is ready.
std::string modReadyLua(std::string_view body);
std::string mpJoinLua(std::string_view address, int port, std::string_view serverName,
                      std::string_view playerName, std::string_view model, std::string_view config,
                      bool career);

}  // namespace varnix
