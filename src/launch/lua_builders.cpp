#include "launch/lua_builders.hpp"

// Placeholder bodies; the real builders replace this file.
namespace varnix {
std::string luaArg(std::string_view lua) { return luaArgInline(lua); }
std::string luaArgInline(std::string_view lua) { return "load('" + std::string(lua) + "')()"; }
std::string luaQuote(std::string_view text) { return "'" + std::string(text) + "'"; }
std::string envTableLua(const EnvMap&) { return "{}"; }
std::string envScriptLua() { return "\n"; }
std::string envLua(int64_t, std::string_view, const EnvMap&) { return ""; }
std::string spVehicleLua(std::string_view, std::string_view, std::string_view, std::string_view) { return ""; }
std::string modReadyLua(std::string_view) { return ""; }
std::string mpJoinLua(std::string_view, int, std::string_view, std::string_view, std::string_view,
                      std::string_view, bool) {
  return "";
}
}  // namespace varnix
