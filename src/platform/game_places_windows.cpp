// Windows' places as data: built from the environment alone, so they can be
// checked on any system. The Windows backend hands them to the detection.
#include <algorithm>

#include "platform/game_places.hpp"

namespace varnix::platform {

namespace {

// An unset variable and one set to nothing both come back as "", so callers only need to test for
// empty.
std::string envValue(const EnvMap& env, const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// Joins with a backslash whatever system this runs on.
std::string winJoin(const std::string& base, const std::string& rest) {
  // With an empty base the result is a relative path, which is why the callers below check their
  // folder first.
  if (base.empty()) return rest;
  if (base.back() == '\\' || base.back() == '/') return base + rest;
  return base + "\\" + rest;
}

}  // namespace

// The order of insertion is the order of preference, so moving a line changes which folder is
// found first.
GameSearchPlaces windowsGameSearchPlaces(const EnvMap& env, const std::string& registrySteamPath) {
  GameSearchPlaces places;

  if (!registrySteamPath.empty()) {
    std::string root = registrySteamPath;
    // The registry value may use forward slashes, and off Windows std::filesystem would keep them.
    // "c:/steam" becomes "c:\steam" here.
    std::replace(root.begin(), root.end(), '/', '\\');
    places.steamRoots.emplace_back(root);
  }
  places.steamRoots.emplace_back("C:\\Program Files (x86)\\Steam");
  places.steamRoots.emplace_back("C:\\Program Files\\Steam");

  for (const char* folder :
       {"E:\\SteamLibrary\\steamapps\\common\\BeamNG.drive", "D:\\SteamLibrary\\steamapps\\common\\BeamNG.drive",
        "C:\\Program Files (x86)\\Steam\\steamapps\\common\\BeamNG.drive",
        "C:\\Program Files\\Steam\\steamapps\\common\\BeamNG.drive",
        "F:\\SteamLibrary\\steamapps\\common\\BeamNG.drive", "G:\\SteamLibrary\\steamapps\\common\\BeamNG.drive"}) {
    places.gameFolderFallbacks.emplace_back(folder);
  }

  const std::string home = envValue(env, "USERPROFILE");
  const std::string localAppData = envValue(env, "LOCALAPPDATA");
  if (!localAppData.empty()) {
    places.userFolderBases.emplace_back(localAppData);
  } else if (!home.empty()) {
    places.userFolderBases.emplace_back(winJoin(home, "AppData\\Local"));
  }

  const std::string launcher = "BeamMP-Launcher.exe";
  if (const std::string appData = envValue(env, "APPDATA"); !appData.empty()) {
    places.beamMPCandidates.emplace_back(winJoin(appData, "BeamMP-Launcher\\" + launcher));
  }
  // This tests the variable itself. A base derived from the profile folder above adds no launcher
  // candidates here.
  if (!localAppData.empty()) {
    places.beamMPCandidates.emplace_back(winJoin(localAppData, "BeamMP-Launcher\\" + launcher));
    places.beamMPCandidates.emplace_back(winJoin(localAppData, "Programs\\BeamMP-Launcher\\" + launcher));
  }
  places.beamMPCandidates.emplace_back("C:\\Program Files\\BeamMP-Launcher\\" + launcher);
  places.beamMPCandidates.emplace_back("C:\\Program Files (x86)\\BeamMP-Launcher\\" + launcher);
  places.beamMPCandidates.emplace_back("C:\\BeamMP-Launcher\\" + launcher);
  if (!home.empty()) {
    places.beamMPCandidates.emplace_back(winJoin(home, "Desktop\\" + launcher));
    places.beamMPCandidates.emplace_back(winJoin(home, "Downloads\\" + launcher));
  }
  return places;
}

}  // namespace varnix::platform
