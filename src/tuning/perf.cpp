/*
 * Switches large mods off in the mod register for one drive and on again afterwards. perfApplyIn
 * writes the keys of the chosen mods to the restore file before it changes the register, and
 * perfRestoreLocked deletes that file only after the register is written back, so its presence
 * means that an undo is still owed. Apply settles such an undo first and gives up if it fails.
 * perfLock guards both directions and is taken before modDBLock; perfRestoreAtStartup waits on a
 * detached thread and then goes the same way.
 */
#include "tuning/perf.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "launch/game_state.hpp"
#include "mods/moddb.hpp"
#include "mods/moddb_write.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Makes spellings of one path comparable: "/m/sub/../MAP.zip" and "/m/map.zip" both end as
// "/m/map.zip". It works on the text alone, so links are not resolved.
std::string cleanKey(const std::string& path) { return lower(fs::path(path).lexically_normal().make_preferred().string()); }

bool registerActive(const Json& entry) {
  const Json* active = entry.find("active");
  // Only a literal false means off; a missing or non-boolean "active" counts as on.
  return !(active && active->isBool() && !active->asBool());
}

// The mod's file below the mods folder, or empty when performance mode never
// touches it (multiplayer and unpacked mods, entries without a path).
fs::path candidatePath(const Json& entry, const fs::path& modsFolder) {
  std::string rest = asStr(entry["fullpath"]);
  if (rest.starts_with("/mods/")) rest.erase(0, 6);
  // The lower-case copy serves the prefix test only; the returned path keeps its case for file
  // systems that distinguish it.
  const std::string low = lower(rest);
  if (rest.empty() || low.starts_with("multiplayer/") || low.starts_with("unpacked/")) return {};
  if (rest.ends_with('/')) rest.pop_back();
  return (modsFolder / fs::path(rest).make_preferred()).lexically_normal();
}

bool large(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // A size that cannot be read counts as large, so an entry whose file is missing is switched off
  // as well.
  return ec || size >= kLargeModBytes;
}

bool onDisk(const fs::path& p) {
  std::error_code ec;
  // Errors other than "not found" count as present, so a restore file that cannot be examined is
  // not taken for absent.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::mutex& perfLock() {
  static std::mutex mu;
  return mu;
}

PerfTiming& perfTiming() {
  static PerfTiming t;
  return t;
}

fs::path perfRestoreFile(const fs::path& dataFolder) { return dataFolder / "perf-restore.json"; }
fs::path perfRestoreFile() { return perfRestoreFile(dataRoot()); }

fs::path keepAsBroken(const fs::path& path) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = path;
    aside += n == 1 ? std::string(".broken") : ".broken." + std::to_string(n);
    // Names already in use are skipped, so earlier set-aside files survive: ".broken" first, then
    // ".broken.2", up to ".broken.999".
    if (onDisk(aside)) continue;
    std::error_code ec;
    fs::rename(path, aside, ec);
    return ec ? fs::path() : aside;
  }
  return {};
}

std::vector<std::string> perfKeepFor(const std::string& level, const std::string& model) {
  std::vector<std::string> keep;
  if (!level.empty()) {
    // An unknown level, or one without an archive, adds nothing to the list.
    if (auto l = gameData().level(level); l && !l->Zip.empty()) keep.push_back(l->Zip);
  }
  if (!model.empty()) {
    if (auto v = gameData().vehicle(model); v && !v->Zip.empty()) keep.push_back(v->Zip);
  }
  return keep;
}

bool perfRestoreLocked(const fs::path& dataFolder, const fs::path& modsFolder) {
  const fs::path file = perfRestoreFile(dataFolder);
  if (!onDisk(file)) return true;
  auto text = readFile(file);
  if (!text) {
    logf("perf: {} kann nicht gelesen werden: {}", file.string(), text.error());
    return false;  // kept for the next attempt
  }
  auto keys = Json::parse(*text);
  if (!keys || !keys->isObject()) {
    // Never deleted: it names the mods the user may have to switch on by hand.
    const fs::path aside = keepAsBroken(file);
    logf("perf: {} ist beschädigt und wurde als {} beiseitegelegt – die Mods darin bitte von Hand wieder aktivieren",
         file.string(), aside.empty() ? std::string("(nicht möglich)") : aside.string());
    // Once set aside, the record no longer blocks the next apply; if the rename failed it is still
    // in place and the undo stays pending.
    return aside.empty() ? false : true;
  }
  {
    // Held from reading to writing the register, so no other holder of this lock can change it in
    // between.
    std::lock_guard dbLock(modDBLock());
    auto db = readModDB(modsFolder);
    if (!db) {
      logf("perf: Mod-Liste nicht lesbar: {}", db.error());
      return false;
    }
    // The register as it was before the drive, when its backup still holds
    // it: a mod that was on there gets back exactly its old "active" member.
    Json earlier;
    // Without a readable backup this stays an empty value, and the mods below simply get "active":
    // true.
    if (auto backup = readFile(modsFolder / "db.json.launcher-backup")) earlier = Json::parse(*backup).value_or(Json());
    Json& mods = *db->find("mods");
    for (const auto& [key, _] : keys->members()) {
      Json* entry = mods.find(key);
      // Mods that have left the register since the drive are skipped.
      if (!entry || !entry->isObject()) continue;
      const Json& before = earlier["mods"][key];
      // A backup that already shows the mod as off says nothing about its state before the drive,
      // so the plain true below is used. If the member was missing before, it is removed again and
      // not set.
      if (before.isObject() && registerActive(before)) {
        if (const Json* active = before.find("active")) entry->set("active", *active);
        else entry->erase("active");
      } else {
        entry->set("active", true);
      }
    }
    if (auto written = writeModDBRestoring(modsFolder, *db); !written) {
      logf("perf: Mod-Liste nicht geschrieben: {}", written.error());
      // The restore file is still there, so a later call can try again.
      return false;
    }
  }
  std::error_code ec;
  // Comes after the register is written: if the process ends in between, the undo is merely
  // repeated.
  fs::remove(file, ec);
  logf("perf: {} Mods wieder aktiviert", keys->members().size());
  return true;
}

int perfApplyIn(const fs::path& dataFolder, const fs::path& modsFolder, const std::vector<std::string>& keep) {
  std::lock_guard lock(perfLock());
  const fs::path file = perfRestoreFile(dataFolder);
  if (onDisk(file)) {
    perfRestoreLocked(dataFolder, modsFolder);
    // The file's presence decides here, not the return value: a damaged record that was set aside
    // does not stop this apply.
    if (onDisk(file)) return 0;  // nothing is switched off while an undo is pending
  }
  if (modsFolder.empty()) return 0;
  std::vector<std::string> keepSet;
  for (const std::string& path : keep) {
    if (!path.empty()) keepSet.push_back(cleanKey(path));
  }

  std::lock_guard dbLock(modDBLock());
  auto db = readModDB(modsFolder);
  if (!db) {
    logf("perf: Mod-Liste nicht lesbar: {}", db.error());
    return 0;
  }
  Json restore = Json::object();
  // The entries are changed in memory only; the register on disk stays as it is until writeModDB.
  for (auto& [key, entry] : db->find("mods")->members()) {
    if (!entry.isObject() || !registerActive(entry)) continue;
    const fs::path located = candidatePath(entry, modsFolder);
    if (located.empty()) continue;
    if (std::find(keepSet.begin(), keepSet.end(), cleanKey(located.string())) != keepSet.end()) continue;
    if (!large(located)) continue;
    restore.set(key, true);
    entry.set("active", false);
  }
  const size_t count = restore.members().size();
  // Leaves before any write, so a drive without large mods creates no restore file.
  if (count == 0) return 0;
  restore.sortKeys();
  // The way back is on disk before the register changes.
  if (auto written = writeFileSafe(file, restore.dump(), 0644); !written) {
    logf("perf: {} nicht geschrieben, keine Mods deaktiviert: {}", file.string(), written.error());
    return 0;
  }
  if (auto written = writeModDB(modsFolder, *db); !written) {
    std::error_code ec;
    // Nothing was switched off, so no undo is owed and the record must go.
    fs::remove(file, ec);
    logf("perf: Mod-Liste nicht geschrieben: {}", written.error());
    return 0;
  }
  logf("perf: {} große Mods für diese Fahrt deaktiviert", count);
  return static_cast<int>(count);
}

void perfApply(const std::vector<std::string>& keep) { perfApplyIn(dataRoot(), modsDir(), keep); }

void perfRestore() {
  std::lock_guard lock(perfLock());
  perfRestoreLocked(dataRoot(), modsDir());
}

void perfRestoreAtStartup() {
  if (!onDisk(perfRestoreFile())) return;
  // The lambda captures nothing, so the detached thread holds no reference to this function's
  // locals.
  std::thread([] {
    const auto windowVisible = [] {
      // The callback may be unset, which counts as no window.
      const auto& visible = gameDesktop().windowVisible;
      return visible && visible();
    };
    if (windowVisible()) {
      while (windowVisible()) std::this_thread::sleep_for(perfTiming().windowPoll);
      std::this_thread::sleep_for(perfTiming().afterWindow);
    }
    // Asked again because another drive may have begun during the wait; the restore file then
    // stays for the next undo.
    if (gameBusy() || windowVisible()) {
      logf("perf: das Spiel läuft noch – die Mods werden nach dieser Fahrt wieder aktiviert");
      return;
    }
    // Takes perfLock itself and does nothing if the restore file has gone in the meantime.
    perfRestore();
  }).detach();
}

}  // namespace varnix
