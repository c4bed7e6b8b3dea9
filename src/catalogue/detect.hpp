#pragma once
// Finding the game's install folder, its user folder, its version and the
// BeamMP client launcher. Every operation is a fresh look-up on the file
// system (nothing is cached, so a folder the user just created is seen at
// once); an empty text means "not found".
#include <filesystem>
#include <string>
#include <vector>

#include "platform/game_places.hpp"

namespace varnix {

// Everything the detection looks at, gathered in one place so that the
// choice itself can be run on any inputs.
struct DetectInputs {
  std::string gamePathSetting;    // Settings::GamePath
  std::string userPathSetting;    // Settings::UserPath
  std::string beamMPPathSetting;  // Settings::BeamMPPath
  std::string knownGameFolder;    // the catalogue's game folder, "" when none
  platform::EnvMap env;           // VRNX_GAMEPATH, VRNX_USERPATH, ...
  platform::GameSearchPlaces places;
};

// The inputs of this process right now: settings, environment, system places.
DetectInputs currentDetectInputs();

// The catalogue publishes the game folder of its last load here; the user
// folder search reads the game's startup.ini from it. Its own small lock, so
// that it can be read while the catalogue holds its lock.
void setCatalogueGameFolder(std::string folder);
std::string catalogueGameFolder();

bool dirExists(const std::filesystem::path& path);
// A game folder holds content/vehicles (file or folder).
bool validGamePath(const std::string& path);

// Steam library folders: each root, then the "path" values of its
// steamapps/libraryfolders.vdf. May hold duplicates.
std::vector<std::filesystem::path> steamLibraries(const std::vector<std::filesystem::path>& roots);
// This system's Steam install folders and their libraries.
std::vector<std::filesystem::path> steamRoots();
std::vector<std::filesystem::path> steamLibraries();

// Game folders to try, in order (VRNX_GAMEPATH first, then every Steam
// library's steamapps/common/BeamNG.drive, then the usual places).
std::vector<std::filesystem::path> gameFolderCandidates(const DetectInputs& in);
std::string detectGamePath(const DetectInputs& in);
std::string detectGamePath();

std::string detectBeamMP(const DetectInputs& in);
std::string detectBeamMP();

// A user folder set by the game's own startup.ini in game folder G; "".
std::string userPathFromStartupIni(const std::filesystem::path& gameFolder);
std::string userPath(const DetectInputs& in);
std::string userPath();

// userPath + "mods"; "" when the user folder is unknown.
std::string modsDir(const DetectInputs& in);
std::string modsDir();

// The launcher's own program file, links resolved when possible.
std::string exePath();

// The version named in the game folder's integrity.json; "".
std::string readGameVersion(const std::string& gameFolder);

// The program to start for a game folder.
std::string gameExePath(const std::string& gameFolder);

}  // namespace varnix
