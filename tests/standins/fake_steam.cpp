// Stand-in for the Steam client's command line, put on PATH as "steam".
// `steam -applaunch 284160 <arguments>` records how it was called and starts
// the game's program from the Steam library after a short delay, detached
// (its own session, not a child of the caller), with the window class that
// Proton gives the Windows program; then it leaves, as a Steam client does
// that hands the start over to its running instance.
//
// Settings (environment, else "KEY=value" lines in fake_game.env beside it):
//   FAKE_STEAM_LOG        call record {"pid","args","cwd","env"} (default: steam_start.json beside it)
//   FAKE_STEAM_EXIT_CODE  leave with this status without starting anything (default 0: start the game)
//   FAKE_STEAM_DELAY_MS   wait this long before the game starts (default 500)
//   FAKE_STEAM_GAME       the program to start (default: steamapps/common/BeamNG.drive/BeamNG.drive.exe
//                         in the first Steam library below HOME that holds it)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/detect.hpp"
#include "fake_game/config.hpp"
#include "fake_game/record.hpp"
#include "platform/game_places.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path ownPath(const char* argv0) {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(argv0) : p;
}

fs::path installedGame() {
  const auto places = varnix::platform::linuxGameSearchPlaces(varnix::platform::gameSearchEnvironment());
  for (const fs::path& library : varnix::steamLibraries(places.steamRoots)) {
    const fs::path program = library / "steamapps" / "common" / "BeamNG.drive" / "BeamNG.drive.exe";
    std::error_code ec;
    if (fs::is_regular_file(program, ec)) return program;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = ownPath(argv[0]);
  const fakegame::Config config(self);
  const std::vector<std::string> args(argv + 1, argv + argc);
  fakegame::writeStartRecord(config.text("FAKE_STEAM_LOG", (self.parent_path() / "steam_start.json").string()), args,
                             environ);

  if (args.size() < 2 || args[0] != "-applaunch" || args[1] != "284160") {
    std::fprintf(stderr, "steam stand-in: expected -applaunch 284160\n");
    return 2;
  }
  if (const long code = config.number("FAKE_STEAM_EXIT_CODE", 0); code != 0) return static_cast<int>(code);
  std::string game = config.text("FAKE_STEAM_GAME", "");
  if (game.empty()) game = installedGame().string();
  if (game.empty()) {
    std::fprintf(stderr, "steam stand-in: BeamNG.drive is not installed in any Steam library\n");
    return 3;
  }
  const long delayMs = config.number("FAKE_STEAM_DELAY_MS", 500);

  const pid_t first = ::fork();
  if (first < 0) return 4;
  if (first == 0) {
    // Its own session, and a grandchild: the game's parent is not the caller.
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (::chdir(fs::path(game).parent_path().c_str()) != 0) ::_exit(5);
    ::setenv("FAKE_GAME_CLASS", "BeamNG.drive.exe", 1);
    std::vector<std::string> gameArgs{game};
    gameArgs.insert(gameArgs.end(), args.begin() + 2, args.end());
    std::vector<char*> gameArgv;
    for (auto& a : gameArgs) gameArgv.push_back(a.data());
    gameArgv.push_back(nullptr);
    ::execv(game.c_str(), gameArgv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(first, &status, 0);
  return 0;
}
