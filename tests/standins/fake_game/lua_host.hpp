#pragma once
// The stand-in game's Lua side: a LuaJIT state with stub game functions (the
// Lua files of stubs/, loaded in name order), the mod scripts of the user
// folder, then every "-lua" chunk of the command line, and a virtual clock
// that ticks in steps of 0.1 game seconds.
#include <filesystem>
#include <string>
#include <vector>

#include "config.hpp"

namespace fakegame {

struct LuaHostOptions {
  std::filesystem::path userFolder;  // "" when the game would find none
  std::filesystem::path gameFolder;
  std::filesystem::path stubsDir;
  std::filesystem::path recordFile;  // one JSON line per recorded call
  std::vector<std::string> args;     // the game's command line
  long tickMs = 10;                  // real milliseconds per 0.1 s game tick
  double runSeconds = 0;             // stop after this much game time; 0: never
  bool exitWhenIdle = false;         // stop once no job and no timer is left
};

LuaHostOptions luaHostOptions(const Config& config, const std::filesystem::path& self,
                              const std::filesystem::path& startRecord, const std::vector<std::string>& args,
                              bool batch);

// Runs the Lua side until it stops (see the options); returns the exit status
// the Lua side asked for (fake.quit), else 0.
int runLuaHost(const LuaHostOptions& options, const Config& config);

}  // namespace fakegame
