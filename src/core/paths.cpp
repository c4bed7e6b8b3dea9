/*
 * Chooses the data folder and derives the launcher's other locations from it. decideDataRoot tries
 * the environment's folder, then one beside the program, then the per-user legacy folder, and
 * creates what it picks. dataRoot keeps the first answer for the whole process, and the cache,
 * profile and settings paths build on it.
 */
#include "core/paths.hpp"

#include <cstdlib>
#include <mutex>

#include "core/files.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

bool makeDir(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  // create_directories returns false for a folder that already exists, so the answer comes from
  // looking at the result.
  return fs::is_directory(p, ec);
}

// Tries a real write, since a folder can exist and still refuse new files.
bool writable(const fs::path& dir) {
  const fs::path probe = dir / ".write-test";
  if (!writeFileDirect(probe, "ok", 0644)) return false;
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

// Copies the settings of the older per-user folder into a new data folder.
void migrateLegacySettings(const fs::path& dataDir, const fs::path& legacyDir) {
  std::error_code ec;
  if (fs::exists(dataDir / "settings.json", ec)) return;
  auto old = readFile(legacyDir / "settings.json");
  if (old) (void)writeFileDirect(dataDir / "settings.json", *old, 0600);
}

}  // namespace

fs::path decideDataRoot(const DataRootInputs& in) {
  if (!in.envData.empty()) {
    makeDir(in.envData);
    return in.envData;
  }
  if (!in.programDir.empty()) {
    fs::path chosen = in.programDir / "Varnix-data";
    const fs::path older = in.programDir / "Varnix-Daten";
    std::error_code ec;
    if (fs::is_directory(older, ec) && !fs::exists(chosen, ec)) {
      fs::rename(older, chosen, ec);
      // When the rename fails, the older folder stays in use, so its data isn't left behind beside
      // a new empty one.
      if (ec) chosen = older;
    }
    if (makeDir(chosen) && writable(chosen)) {
      migrateLegacySettings(chosen, in.legacyDir);
      return chosen;
    }
  }
  makeDir(in.legacyDir);
  return in.legacyDir;
}

fs::path legacyConfigDir() {
  fs::path base = platform::userConfigDir();
  if (base.empty()) base = ".";
  return base / "Vrnx-Launcher";
}

fs::path dataRoot() {
  // Runs on the first call only; a later change of VRNX_DATA has no effect.
  static const fs::path root = [] {
    return decideDataRoot({.envData = platform::environmentValue("VRNX_DATA").value_or(""),
                           .programDir = platform::programPath().parent_path(),
                           .legacyDir = legacyConfigDir()});
  }();
  return root;
}

fs::path cacheDir() {
  fs::path p = dataRoot() / "cache";
  makeDir(p);
  return p;
}

fs::path profilesDir() {
  const fs::path p = dataRoot() / "profiles";
  const fs::path old = dataRoot() / "Profile";
  std::error_code ec;
  // Must come before makeDir: once "profiles" exists, the old folder is no longer renamed.
  if (!fs::exists(p, ec) && fs::is_directory(old, ec)) fs::rename(old, p, ec);
  makeDir(p);
  return p;
}

fs::path settingsFile() { return dataRoot() / "settings.json"; }

}  // namespace varnix
