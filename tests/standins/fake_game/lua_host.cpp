/*
 * Runs a Lua state as the game's scripting side: C++ builds the global table fake with folders,
 * arguments and helpers, and Lua files supply the rest. The order is fixed: fake, stubs,
 * fake._boot, mod scripts, -lua chunks, fake._started, then fake._tick again and again until a
 * quit code, the time limit or idleness ends the loop, and fake._finish before the state closes.
 * Game time and quit code come back as fields of fake. A script that fails is reported and the run
 * goes on.
 */
#include "lua_host.hpp"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogue/detect.hpp"
#include "platform/game_places.hpp"

namespace fs = std::filesystem;

namespace fakegame {

namespace {

// Lua calls luaConfig with nothing but the state, so the settings reach it through this pointer.
// runLuaHost sets it before any script runs, and the Config has to outlive that run.
const Config* hostConfig = nullptr;

// fake.config(key, default): the stand-in's settings (environment, then fake_game.env).
int luaConfig(lua_State* L) {
  const char* key = luaL_checkstring(L, 1);
  const char* fallback = luaL_optstring(L, 2, "");
  const std::string value = hostConfig ? hostConfig->text(key, fallback) : std::string(fallback);
  lua_pushlstring(L, value.data(), value.size());
  return 1;
}

// fake.listDir(path) -> sorted names (files and folders), or nil.
int luaListDir(lua_State* L) {
  std::error_code ec;
  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(luaL_checkstring(L, 1), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Returning no results reads as nil in Lua. An empty folder causes no error and still gives an
  // empty table, and a listing that breaks off midway returns the names read so far.
  if (ec && names.empty()) return 0;
  std::sort(names.begin(), names.end());
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushlstring(L, names[i].data(), names[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// fake.pathKind(path) -> "file", "dir" or nil.
int luaPathKind(lua_State* L) {
  std::error_code ec;
  const fs::path p = luaL_checkstring(L, 1);
  if (fs::is_directory(p, ec)) {
    lua_pushstring(L, "dir");
  } else if (fs::is_regular_file(p, ec)) {
    lua_pushstring(L, "file");
  } else {
    return 0;
  }
  return 1;
}

// True also when the folder is already there, since the result tests for an error and not for a
// creation.
int luaMakeDirs(lua_State* L) {
  std::error_code ec;
  fs::create_directories(luaL_checkstring(L, 1), ec);
  lua_pushboolean(L, !ec);
  return 1;
}

// True only when something was deleted: a missing path and a folder that still has entries both
// give false.
int luaRemove(lua_State* L) {
  std::error_code ec;
  lua_pushboolean(L, fs::remove(luaL_checkstring(L, 1), ec));
  return 1;
}

void setString(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

void setFunction(lua_State* L, const char* key, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, key);
}

// Hands an error to fake.error (which records it); stderr when even that fails.
void reportError(lua_State* L, const std::string& where, const std::string& message) {
  std::fprintf(stderr, "fake game: Lua error in %s: %s\n", where.c_str(), message.c_str());
  lua_getglobal(L, "fake");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "error");
    if (lua_isfunction(L, -1)) {
      lua_pushlstring(L, where.data(), where.size());
      lua_pushlstring(L, message.data(), message.size());
      // An error inside fake.error is dropped with its message; reporting it again could go round
      // forever.
      if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

// Message handler for lua_pcall: it runs before the stack unwinds, so the calls that led to the
// error can still be listed. Level 1 leaves this function itself out.
int traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  luaL_traceback(L, L, msg ? msg : "(error object)", 1);
  return 1;
}

// Loads and runs one chunk protected; a failure is recorded, never fatal.
bool runChunk(lua_State* L, const std::string& code, const std::string& chunkName, const std::string& where) {
  lua_pushcfunction(L, traceback);
  const int handler = lua_gettop(L);
  int rc = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
  if (rc == 0) rc = lua_pcall(L, 0, 0, handler);
  if (rc != 0) {
    const char* msg = lua_tostring(L, -1);
    // Copied before the pops, after which Lua may free the string. A syntax error arrives here
    // without a traceback, as the handler serves only the call.
    std::string message = msg ? msg : "(error object)";
    lua_pop(L, 1);
    lua_pop(L, 1);
    reportError(L, where, message);
    return false;
  }
  lua_pop(L, 1);
  return true;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Calls fake.<name>() and returns its numeric result (0 when none).
double callFake(lua_State* L, const char* name) {
  lua_pushcfunction(L, traceback);
  const int handler = lua_gettop(L);
  lua_getglobal(L, "fake");
  lua_getfield(L, -1, name);
  // Drops fake from below the function, so that each way out has just two entries to pop: the
  // handler and what lies on it.
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    return 0;
  }
  double result = 0;
  if (lua_pcall(L, 0, 1, handler) != 0) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object)";
    lua_pop(L, 2);
    reportError(L, std::string("fake.") + name, message);
    return 0;
  }
  result = lua_tonumber(L, -1);
  lua_pop(L, 2);
  return result;
}

}  // namespace

// The batch flag only picks defaults: with it there is no pause between ticks, a limit of 600 game
// seconds and a stop when idle; without it 10 ms per tick and neither limit nor idle stop. A
// setting overrides each of them.
LuaHostOptions luaHostOptions(const Config& config, const fs::path& self, const fs::path& startRecord,
                              const std::vector<std::string>& args, bool batch) {
  LuaHostOptions o;
  std::error_code ec;
  o.gameFolder = fs::current_path(ec);
  o.userFolder = config.text("FAKE_GAME_USERPATH", "");
  if (o.userFolder.empty()) {
    // The user folder the launcher would find for this game folder (its own
    // search without its settings), as the game finds its own.
    varnix::DetectInputs in;
    in.knownGameFolder = o.gameFolder.string();
    in.env = varnix::platform::gameSearchEnvironment();
    in.places = varnix::platform::gameSearchPlaces(in.env);
    o.userFolder = varnix::userPath(in);
  }
  o.stubsDir = config.text("FAKE_GAME_STUBS", "");
  if (o.stubsDir.empty()) {
    o.stubsDir = self.parent_path() / "fake_game_stubs";
    if (!fs::is_directory(o.stubsDir, ec)) o.stubsDir = FAKE_GAME_STUBS_DIR;
  }
  o.recordFile = config.text("FAKE_GAME_LUA_LOG", (startRecord.parent_path() / "fake_game_lua.jsonl").string());
  o.args = args;
  o.tickMs = config.number("FAKE_GAME_TICK_MS", batch ? 0 : 10);
  // Whole seconds only: "0.5" does not parse as a number here and leaves the default in force.
  o.runSeconds = static_cast<double>(config.number("FAKE_GAME_LUA_SECONDS", batch ? 600 : 0));
  o.exitWhenIdle = config.number("FAKE_GAME_LUA_IDLE_EXIT", batch ? 1 : 0) != 0;
  return o;
}

int runLuaHost(const LuaHostOptions& options, const Config& config) {
  hostConfig = &config;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);

  lua_newtable(L);
  setString(L, "userFolder", options.userFolder.string());
  setString(L, "gameFolder", options.gameFolder.string());
  setString(L, "recordFile", options.recordFile.string());
  setString(L, "stubsDir", options.stubsDir.string());
  lua_createtable(L, static_cast<int>(options.args.size()), 0);
  for (size_t i = 0; i < options.args.size(); ++i) {
    lua_pushlstring(L, options.args[i].data(), options.args[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setfield(L, -2, "args");
  setFunction(L, "config", luaConfig);
  setFunction(L, "listDir", luaListDir);
  setFunction(L, "pathKind", luaPathKind);
  setFunction(L, "makeDirs", luaMakeDirs);
  setFunction(L, "removeFile", luaRemove);
  lua_setglobal(L, "fake");

  // Stubs first, in name order, so that later files can build on earlier ones.
  std::vector<fs::path> stubs;
  std::error_code ec;
  for (auto it = fs::directory_iterator(options.stubsDir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path().extension() == ".lua") stubs.push_back(it->path());
  }
  std::sort(stubs.begin(), stubs.end());
  if (stubs.empty()) std::fprintf(stderr, "fake game: no Lua stubs in %s\n", options.stubsDir.c_str());
  for (const auto& stub : stubs) {
    runChunk(L, readAll(stub), "@stubs/" + stub.filename().string(), "stub " + stub.filename().string());
  }
  callFake(L, "_boot");

  // What the game runs whenever its Lua side starts: every mod script below
  // "scripts" of the user folder.
  if (!options.userFolder.empty()) {
    std::vector<fs::path> loaders;
    for (auto it = fs::directory_iterator(options.userFolder / "scripts", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      fs::path script = it->path() / "modScript.lua";
      std::error_code fileEc;
      if (fs::is_regular_file(script, fileEc)) loaders.push_back(script);
    }
    std::sort(loaders.begin(), loaders.end());
    for (const auto& script : loaders) {
      const std::string rel = "scripts/" + script.parent_path().filename().string() + "/modScript.lua";
      runChunk(L, readAll(script), "@" + rel, rel);
    }
  }

  // Then every "-lua" chunk of the command line, in order.
  int chunk = 0;
  // Stopping one short of the end ignores a trailing -lua without code. The ++i below consumes the
  // code, so for "-lua A -x -lua B" A runs as "-lua #1" and B as "-lua #2".
  for (size_t i = 0; i + 1 < options.args.size(); ++i) {
    if (options.args[i] != "-lua") continue;
    ++chunk;
    const std::string name = "-lua #" + std::to_string(chunk);
    runChunk(L, options.args[++i], "=" + name, name);
  }
  callFake(L, "_started");

  for (;;) {
    const double live = callFake(L, "_tick");
    lua_getglobal(L, "fake");
    lua_getfield(L, -1, "time");
    const double now = lua_tonumber(L, -1);
    lua_getfield(L, -2, "quitCode");
    // Nil means no request, so that a quit with status 0 still counts.
    const bool quit = !lua_isnil(L, -1);
    const int quitCode = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 3);
    if (quit) {
      callFake(L, "_finish");
      lua_close(L);
      return quitCode;
    }
    // A quit was handled above, so its status wins over a limit reached in the same tick. callFake
    // gives 0 for a failing _tick as well, which exitWhenIdle takes as idle.
    if ((options.runSeconds > 0 && now >= options.runSeconds) || (options.exitWhenIdle && live <= 0)) break;
    if (options.tickMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.tickMs));
  }
  callFake(L, "_finish");
  lua_close(L);
  return 0;
}

}  // namespace fakegame
