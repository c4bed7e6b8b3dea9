// Stand-in for the game's executable in a generated installation (placed as
// "BinLinux/BeamNG.drive.x64" or "BeamNG.drive.exe"). It records how it was
// started and shows a window titled like the game's.
//
// Settings (environment, else "KEY=value" lines in fake_game.env beside it):
//   FAKE_GAME_LOG           start record file (default: fake_game_start.json beside it)
//   FAKE_GAME_MODE          window (default) | exit | nowindow | handover | close | lua
//                           exit: leave at once; nowindow: stay without a window;
//                           handover: start a child that shows the window, then leave;
//                           close: close the window after FAKE_GAME_CLOSE_AFTER_S seconds;
//                           lua: no window, run the Lua side to its end, exit with its status
//   FAKE_GAME_LUA           0: no Lua side at all (default 1; never in modes exit and handover)
//   The Lua side (stubs, record, clock and its own switches): see README.md.
//   FAKE_GAME_DELAY_MS      wait this long before the window appears (default 0)
//   FAKE_GAME_CLOSE_AFTER_S seconds until the window closes in mode close (default 3)
//   FAKE_GAME_TITLE         window title (default "BeamNG.drive - 0.32.5.0.17222 - RELEASE - Vulkan")
//   FAKE_GAME_CLASS         window class (default "BeamNG.drive.x64")
//   FAKE_GAME_EXIT_CODE     exit status in mode exit (default 0)
//   FAKE_GAME_SETTINGS_FILE a settings file the game holds while it runs: read when
//                           the window opens and written back when it closes, as the
//                           game writes its settings when it quits
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config.hpp"
#include "lua_host.hpp"
#include "record.hpp"
#include "window.hpp"

extern char** environ;

namespace {

std::filesystem::path ownPath(const char* argv0) {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(argv0) : p;
}

// Starts this program again as the process that shows the window.
int handOver(const std::filesystem::path& self, char** argv) {
  ::setenv("FAKE_GAME_MODE", "window", 1);
  ::setenv("FAKE_GAME_HANDED_OVER", "1", 1);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0) return 4;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto self = ownPath(argv[0]);
  const fakegame::Config config(self);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::filesystem::path startRecord =
      config.text("FAKE_GAME_LOG", (self.parent_path() / "fake_game_start.json").string());

  // A handed-over child writes no record of its own; the first process's one stands.
  if (config.text("FAKE_GAME_HANDED_OVER", "").empty()) fakegame::writeStartRecord(startRecord, args, environ);

  const std::string mode = config.text("FAKE_GAME_MODE", "window");
  if (mode == "exit") return static_cast<int>(config.number("FAKE_GAME_EXIT_CODE", 0));
  if (mode == "handover") return handOver(self, argv);
  const bool lua = config.text("FAKE_GAME_LUA", "1") != "0";
  if (mode == "lua") {
    return fakegame::runLuaHost(fakegame::luaHostOptions(config, self, startRecord, args, true), config);
  }
  if (mode == "nowindow") {
    if (lua) fakegame::runLuaHost(fakegame::luaHostOptions(config, self, startRecord, args, false), config);
    for (;;) ::pause();
  }
  if (lua) {
    // The game's Lua side runs beside its window, as long as the process lives.
    std::thread([&config, self, startRecord, args] {
      fakegame::runLuaHost(fakegame::luaHostOptions(config, self, startRecord, args, false), config);
    }).detach();
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(config.number("FAKE_GAME_DELAY_MS", 0)));
  fakegame::WindowOptions window{
      .title = config.text("FAKE_GAME_TITLE", "BeamNG.drive - 0.32.5.0.17222 - RELEASE - Vulkan"),
      .className = config.text("FAKE_GAME_CLASS", "BeamNG.drive.x64"),
  };
  if (mode == "close") window.closeAfterMs = config.number("FAKE_GAME_CLOSE_AFTER_S", 3) * 1000;
  const std::string settingsFile = config.text("FAKE_GAME_SETTINGS_FILE", "");
  std::string heldSettings;
  if (!settingsFile.empty()) {
    std::ifstream in(settingsFile, std::ios::binary);
    heldSettings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int rc = fakegame::runWindow(window);
  if (!settingsFile.empty()) std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << heldSettings;
  // The Lua thread may still run: leave without tearing down what it uses.
  std::fflush(nullptr);
  std::_Exit(rc);
}
