#pragma once
// A LuaJIT state inside the test process, for running generated Lua.
#include <lua.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace varnix::test {

class LuaEval {
 public:
  LuaEval() : L_(luaL_newstate()) { luaL_openlibs(L_); }
  ~LuaEval() { lua_close(L_); }
  LuaEval(const LuaEval&) = delete;
  LuaEval& operator=(const LuaEval&) = delete;

  // Runs a chunk; its first result as text (tostring), or the error.
  std::expected<std::string, std::string> run(std::string_view code, std::string_view name = "=test") {
    const int top = lua_gettop(L_);
    int rc = luaL_loadbuffer(L_, code.data(), code.size(), std::string(name).c_str());
    if (rc == 0) rc = lua_pcall(L_, 0, 1, 0);
    std::string out;
    size_t len = 0;
    const char* s = nullptr;
    if (rc == 0) {
      lua_getglobal(L_, "tostring");
      lua_pushvalue(L_, -2);
      lua_call(L_, 1, 1);
      s = lua_tolstring(L_, -1, &len);
    } else {
      s = lua_tolstring(L_, -1, &len);
    }
    if (s) out.assign(s, len);
    lua_settop(L_, top);
    if (rc != 0) return std::unexpected(out);
    return out;
  }

  lua_State* state() { return L_; }

 private:
  lua_State* L_;
};

}  // namespace varnix::test
