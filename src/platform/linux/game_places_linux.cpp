// Where the game lives on Linux: Steam (native and Flatpak) with the game run
// through Proton, or the game's native Linux build.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/game_places.hpp"

namespace varnix::platform {

namespace fs = std::filesystem;

namespace {

std::string homeFromUserDatabase() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

// Steam's app id of BeamNG.drive names its Proton prefix.
constexpr const char* kProtonUserBase = "steamapps/compatdata/284160/pfx/drive_c/users/steamuser/AppData/Local";

}  // namespace

EnvMap gameSearchEnvironment() {
  EnvMap env;
  for (const char* name : {"HOME", "VRNX_GAMEPATH", "VRNX_USERPATH"}) {
    if (const char* value = std::getenv(name); value && *value) env[name] = value;
  }
  if (!env.contains("HOME")) {
    if (std::string home = homeFromUserDatabase(); !home.empty()) env["HOME"] = home;
  }
  return env;
}

GameSearchPlaces linuxGameSearchPlaces(const EnvMap& env) {
  GameSearchPlaces places;
  auto it = env.find("HOME");
  if (it == env.end() || it->second.empty()) return places;
  const fs::path home = it->second;
  const fs::path dataHome = home / ".local" / "share";

  places.steamRoots = {
      home / ".steam" / "steam",
      dataHome / "Steam",
      home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
  };
  // The native build keeps its user folder below the user's data folder.
  places.userFolderBases = {dataHome};
  places.userFolderBasesInLibrary = {kProtonUserBase};
  // The Linux build of the BeamMP client launcher, where it is usually unpacked.
  places.beamMPCandidates = {
      dataHome / "BeamMP-Launcher" / "BeamMP-Launcher",
      home / "BeamMP-Launcher" / "BeamMP-Launcher",
      home / "Desktop" / "BeamMP-Launcher",
      home / "Downloads" / "BeamMP-Launcher",
  };
  return places;
}

GameSearchPlaces gameSearchPlaces(const EnvMap& env) { return linuxGameSearchPlaces(env); }

fs::path gameExecutable(const fs::path& gameFolder) {
  const fs::path native = gameFolder / "BinLinux" / "BeamNG.drive.x64";
  std::error_code ec;
  if (fs::is_regular_file(native, ec)) return native;
  return gameFolder / "BeamNG.drive.exe";
}

}  // namespace varnix::platform
