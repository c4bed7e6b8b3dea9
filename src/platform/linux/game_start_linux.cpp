// Linux runs the game's Windows build only through Steam's Proton: find the
// Steam client, native or as a Flatpak.
#include <system_error>

#include "platform/game_places.hpp"
#include "platform/game_start.hpp"
#include "platform/linux/program_search_linux.hpp"

namespace varnix::platform {

namespace fs = std::filesystem;

GameStartInputs gameStartInputs(const fs::path& gameProgram) {
  GameStartInputs in{.gameProgram = gameProgram, .windowsBuildNeedsSteam = true};
  in.steamProgram = findProgram("steam");
  in.flatpakProgram = findProgram("flatpak");
  const EnvMap env = gameSearchEnvironment();
  std::error_code ec;
  if (auto home = env.find("HOME"); home != env.end()) {
    const fs::path h = home->second;
    in.flatpakSteamHome = h / ".var" / "app" / kFlatpakSteamId;
    in.flatpakSteamInstalled = fs::is_directory(h / ".local" / "share" / "flatpak" / "app" / kFlatpakSteamId, ec);
  }
  if (!in.flatpakSteamInstalled && !in.flatpakProgram.empty()) {
    in.flatpakSteamInstalled = fs::is_directory(fs::path("/var/lib/flatpak/app") / kFlatpakSteamId, ec);
  }
  return in;
}

}  // namespace varnix::platform
