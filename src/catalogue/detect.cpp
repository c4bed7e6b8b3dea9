/*
 * Finds the game folder, the game's user folder and related paths, and reads the game's version.
 * currentDetectInputs collects settings, environment and search places into one value, and the
 * functions that take it work from that value and the file system. Their overloads without
 * arguments collect it anew on each call. Searches run from the most to the least preferred place,
 * return the first hit and give an empty result when nothing fits. The remembered game folder is
 * shared state with a mutex of its own.
 */
#include "catalogue/detect.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <system_error>

#include "core/files.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

std::mutex knownGameFolderMutex;
std::string knownGameFolder;

std::string envValue(const platform::EnvMap& env, const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// Uses the error code form, so a path that cannot be examined counts as missing and nothing is
// thrown.
bool pathExists(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// Rule 4 and 5 of the user folder search for one base folder B:
// B/BeamNG/BeamNG.drive/current, else the newest B/BeamNG.drive/<version>.
std::string currentUserFolderIn(const fs::path& base) {
  const fs::path current = base / "BeamNG" / "BeamNG.drive" / "current";
  return dirExists(current) ? current.string() : std::string();
}

std::string versionedUserFolderIn(const fs::path& base) {
  const fs::path parent = base / "BeamNG.drive";
  std::error_code ec;
  fs::directory_iterator it(parent, ec);
  if (ec) return {};
  std::vector<std::string> names;
  // An error while listing ends the loop, and the names found so far are still used.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') names.push_back(std::move(name));
  }
  if (names.empty()) return {};
  // Plain byte order, as the game's folders have always been compared.
  std::sort(names.begin(), names.end());
  // The last name in that order wins. Characters are compared one by one, not as numbers, so "0.9"
  // ranks above "0.32".
  return (parent / names.back()).string();
}

}  // namespace

DetectInputs currentDetectInputs() {
  const Settings settings = getSettings();
  DetectInputs in;
  in.gamePathSetting = settings.GamePath;
  in.userPathSetting = settings.UserPath;
  in.beamMPPathSetting = settings.BeamMPPath;
  // Read through its own mutex, so collecting the inputs doesn't need the catalogue's lock.
  in.knownGameFolder = catalogueGameFolder();
  in.env = platform::gameSearchEnvironment();
  in.places = platform::gameSearchPlaces(in.env);
  return in;
}

void setCatalogueGameFolder(std::string folder) {
  std::lock_guard lock(knownGameFolderMutex);
  knownGameFolder = std::move(folder);
}

std::string catalogueGameFolder() {
  std::lock_guard lock(knownGameFolderMutex);
  return knownGameFolder;
}

bool dirExists(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool validGamePath(const std::string& path) {
  if (path.empty()) return false;
  // The folder has to contain "content/vehicles". One that merely exists is not accepted.
  return pathExists(fs::path(path) / "content" / "vehicles");
}

std::vector<fs::path> steamLibraries(const std::vector<fs::path>& roots) {
  static const RE2 pathEntry(R"re("path"\s+"([^"]+)")re");
  std::vector<fs::path> libraries;
  for (const fs::path& root : roots) {
    // The root comes before the libraries its file lists, and it stays in the result when that
    // file can't be read. Repeated folders are not removed.
    libraries.push_back(root);
    auto vdf = readFile(root / "steamapps" / "libraryfolders.vdf");
    if (!vdf) continue;
    re2::StringPiece input(*vdf);
    std::string value;
    while (RE2::FindAndConsume(&input, pathEntry, &value)) {
      // The file stores backslashes doubled.
      std::string folder;
      for (size_t i = 0; i < value.size(); ++i) {
        folder += value[i];
        // Skips the second backslash of a pair, so "C:\\\\Games" in the file becomes "C:\\Games"
        // and four in a row become two. A single backslash stays as it is.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
      }
      libraries.emplace_back(folder);
    }
  }
  return libraries;
}

std::vector<fs::path> steamRoots() { return currentDetectInputs().places.steamRoots; }

std::vector<fs::path> steamLibraries() { return steamLibraries(steamRoots()); }

// The order is the priority: the environment variable, then the libraries, then the fallbacks.
// Nothing is checked here, so callers must test the candidates.
std::vector<fs::path> gameFolderCandidates(const DetectInputs& in) {
  std::vector<fs::path> candidates;
  if (std::string env = envValue(in.env, "VRNX_GAMEPATH"); !env.empty()) candidates.emplace_back(env);
  for (const fs::path& library : steamLibraries(in.places.steamRoots)) {
    candidates.push_back(library / "steamapps" / "common" / "BeamNG.drive");
  }
  candidates.insert(candidates.end(), in.places.gameFolderFallbacks.begin(), in.places.gameFolderFallbacks.end());
  return candidates;
}

std::string detectGamePath(const DetectInputs& in) {
  // A setting that doesn't point to a valid game folder is passed over, and the search goes on as
  // if it were empty.
  if (validGamePath(in.gamePathSetting)) return in.gamePathSetting;
  for (const fs::path& candidate : gameFolderCandidates(in)) {
    if (validGamePath(candidate.string())) return candidate.string();
  }
  return {};
}

std::string detectGamePath() { return detectGamePath(currentDetectInputs()); }

std::string detectBeamMP(const DetectInputs& in) {
  if (pathExists(in.beamMPPathSetting)) return in.beamMPPathSetting;
  for (const fs::path& candidate : in.places.beamMPCandidates) {
    if (pathExists(candidate)) return candidate.string();
  }
  return {};
}

std::string detectBeamMP() { return detectBeamMP(currentDetectInputs()); }

std::string userPathFromStartupIni(const fs::path& gameFolder) {
  if (gameFolder.empty()) return {};
  std::ifstream ini(gameFolder / "startup.ini", std::ios::binary);
  if (!ini) return {};
  constexpr size_t kMaxLine = 64 * 1024;
  std::string line;
  while (std::getline(ini, line)) {
    // A line too long for the reader ends the search, as it always has.
    if (line.size() > kMaxLine) break;
    std::string_view text = trimAscii(line);
    if (text.empty() || text.front() == ';') continue;
    // Compares the first eight characters without regard to case, so "UserPath = x" matches, and
    // so does a longer key that begins the same way. Shorter lines simply fail the test.
    if (!lowerAscii(text.substr(0, 8)).starts_with("userpath")) continue;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view value = trimAscii(text.substr(eq + 1));
    if (value.empty()) continue;
    fs::path folder(value);
    // A relative value counts from the game folder, not from the working directory. If the
    // resulting folder doesn't exist, later lines still get their chance.
    if (folder.is_relative()) folder = gameFolder / folder;
    if (dirExists(folder / "current")) return (folder / "current").string();
    if (dirExists(folder)) return folder.string();
  }
  return {};
}

std::string userPath(const DetectInputs& in) {
  if (dirExists(in.userPathSetting)) return in.userPathSetting;
  if (std::string env = envValue(in.env, "VRNX_USERPATH"); dirExists(env)) return env;
  // Uses the folder the catalogue has already reported and doesn't start a search for one. Until
  // it is known, the ini file is left out.
  if (!in.knownGameFolder.empty()) {
    if (std::string fromIni = userPathFromStartupIni(in.knownGameFolder); !fromIni.empty()) return fromIni;
  }

  std::vector<fs::path> bases = in.places.userFolderBases;
  // The libraries are looked up only when there are folders to try inside them, which saves
  // reading the library files.
  if (!in.places.userFolderBasesInLibrary.empty()) {
    for (const fs::path& library : steamLibraries(in.places.steamRoots)) {
      for (const fs::path& relative : in.places.userFolderBasesInLibrary) bases.push_back(library / relative);
    }
  }
  // The newer "current" layout wins over a versioned folder in any base.
  for (const fs::path& base : bases) {
    if (std::string found = currentUserFolderIn(base); !found.empty()) return found;
  }
  for (const fs::path& base : bases) {
    if (std::string found = versionedUserFolderIn(base); !found.empty()) return found;
  }
  return {};
}

std::string userPath() { return userPath(currentDetectInputs()); }

std::string modsDir(const DetectInputs& in) {
  const std::string user = userPath(in);
  // The empty check prevents a bare relative "mods". The folder returned need not exist.
  return user.empty() ? std::string() : (fs::path(user) / "mods").string();
}

std::string modsDir() { return modsDir(currentDetectInputs()); }

std::string exePath() {
  const fs::path program = platform::programPath();
  if (program.empty()) return {};
  std::error_code ec;
  fs::path resolved = fs::canonical(program, ec);
  // Links are resolved where possible, and otherwise the path is returned as the platform gave it.
  return ec ? program.string() : resolved.string();
}

std::string readGameVersion(const std::string& gameFolder) {
  if (gameFolder.empty()) return {};
  std::ifstream file(fs::path(gameFolder) / "integrity.json", std::ios::binary);
  if (!file) return {};
  static const RE2 versionEntry(R"re("version"\s*:\s*"([^"]+)")re");
  constexpr std::streamsize kWindow = 8192;

  std::string head(kWindow, '\0');
  file.read(head.data(), kWindow);
  head.resize(static_cast<size_t>(file.gcount()));
  std::string version;
  // The first match in the opening 8192 bytes decides, and the rest of the file is then not read.
  if (RE2::PartialMatch(head, versionEntry, &version)) return version;
  // A short read means the whole file has been searched.
  if (static_cast<std::streamsize>(head.size()) < kWindow) return {};

  file.clear();
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= kWindow) return {};
  // Searches the last 8192 bytes. In a file of 10000 bytes that starts at 1808 and overlaps the
  // first window, while in files above 16384 bytes the middle is not searched. Here the last match
  // wins, unlike at the start.
  file.seekg(size - kWindow);
  std::string tail(kWindow, '\0');
  file.read(tail.data(), kWindow);
  tail.resize(static_cast<size_t>(file.gcount()));
  re2::StringPiece input(tail);
  std::string value;
  while (RE2::FindAndConsume(&input, versionEntry, &value)) version = value;
  return version;
}

std::string gameExePath(const std::string& gameFolder) {
  if (gameFolder.empty()) return {};
  return platform::gameExecutable(gameFolder).string();
}

}  // namespace varnix
