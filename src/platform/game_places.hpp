#pragma once
// Where the game, its user folder and the BeamMP client launcher usually live
// on this system. The lists are plain data; choosing among them is portable
// (catalogue/detect). Windows' lists are kept here as data too, so that a
// Windows backend returns them and tests can look at them on any system.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varnix::platform {

// Environment variables by name; a missing name counts as unset.
using EnvMap = std::map<std::string, std::string>;

// The variables the search looks at, taken from this process (the home folder
// filled in from the user database when the variable is unset).
EnvMap gameSearchEnvironment();

struct GameSearchPlaces {
  // Steam install folders, in order of preference.
  std::vector<std::filesystem::path> steamRoots;
  // Usual game folders that are tried after every Steam library.
  std::vector<std::filesystem::path> gameFolderFallbacks;
  // Folders B below which the game keeps its user folder, as
  // B/BeamNG/BeamNG.drive/current or B/BeamNG.drive/<version>.
  std::vector<std::filesystem::path> userFolderBases;
  // The same bases relative to a Steam library (inside the game's Proton
  // prefix); tried after userFolderBases, for every library in order.
  std::vector<std::filesystem::path> userFolderBasesInLibrary;
  // Full paths where the BeamMP client launcher may lie, in order.
  std::vector<std::filesystem::path> beamMPCandidates;
};

// This system's places for the given environment.
GameSearchPlaces gameSearchPlaces(const EnvMap& env);

// The Windows places. `registrySteamPath` is the "SteamPath" value of
// HKCU\Software\Valve\Steam ("" when it cannot be read). Paths are written
// with backslashes whatever system builds them.
GameSearchPlaces windowsGameSearchPlaces(const EnvMap& env, const std::string& registrySteamPath);
// The Linux places: native Steam, the Flatpak Steam, the game's native user
// folder and the one inside its Proton prefix.
GameSearchPlaces linuxGameSearchPlaces(const EnvMap& env);

// The program file of the game in a game folder: the native build when this
// system has one and the folder holds it, else "BeamNG.drive.exe".
std::filesystem::path gameExecutable(const std::filesystem::path& gameFolder);

}  // namespace varnix::platform
