/*
 * Switches mods in the game's register and deletes them from disk, and builds the paths and names
 * this needs. Each change first asks errGameRunning, then reads the register, edits the parsed
 * tree and writes it back while holding modDBLock. Deleting goes from the listed mod through
 * modPathInside to the file system, and turns to the register only once the file is gone. The
 * overloads without a folder pass modsDir() on.
 */
#include "mods/mod_actions.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "catalogue/archive.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "launch/game_state.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBadModPath = "Ungültiger Mod-Pfad";

// Only a literal false means off. A missing key or a value of another type, such as the text
// "false", counts as on.
bool registerActive(const Json& entry) {
  const Json* active = entry.find("active");
  return !(active && active->isBool() && !active->asBool());
}

// `inner` lies strictly below `outer` (both already normalised).
bool strictlyInside(const fs::path& inner, const fs::path& outer) {
  // Compares whole path elements, so "/a/mods2" is not inside "/a/mods" although the text begins
  // alike. Equal paths fail at the end, because nothing of inner is left.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return i != inner.end();
}

}  // namespace

std::expected<ModInfo, std::string> findMod(const fs::path& modsFolder, const std::string& name) {
  auto mods = listMods(modsFolder);
  if (!mods) return std::unexpected(mods.error());
  for (ModInfo& mod : *mods) {
    if (mod.Name == name) return std::move(mod);
  }
  return std::unexpected("Mod nicht gefunden");
}

std::expected<ModInfo, std::string> findMod(const std::string& name) { return findMod(modsDir(), name); }

std::expected<void, std::string> setModActive(const fs::path& modsFolder, const std::string& name, bool active) {
  if (auto running = errGameRunning(); !running) return running;
  // Held from the read to the write, so another holder of this lock can't change the register in
  // between and have its change overwritten.
  std::lock_guard lock(modDBLock());
  auto db = readModDB(modsFolder);
  if (!db) return std::unexpected(db.error());
  Json* entry = db->find("mods")->find(name);
  if (!entry || !entry->isObject()) {
    return std::unexpected(
        "Mod ist BeamNG noch nicht bekannt – einmal das Spiel starten, dann kann sie umgeschaltet werden.");
  }
  if (registerActive(*entry) == active) return {};
  entry->set("active", active);
  return writeModDB(modsFolder, std::move(*db));
}

std::expected<void, std::string> setModActive(const std::string& name, bool active) {
  return setModActive(modsDir(), name, active);
}

std::expected<int, std::string> setAllModsActive(const fs::path& modsFolder, bool active) {
  if (auto running = errGameRunning(); !running) return std::unexpected(running.error());
  std::lock_guard lock(modDBLock());
  auto db = readModDB(modsFolder);
  if (!db) return std::unexpected(db.error());
  int changed = 0;
  for (auto& [key, entry] : db->find("mods")->members()) {
    if (!entry.isObject()) continue;
    // Compared in lower case because the folder may be stored as "/mods/Multiplayer/".
    if (lowerAscii(asStr(entry["fullpath"])).starts_with("/mods/multiplayer/")) continue;
    if (registerActive(entry) == active) continue;
    entry.set("active", active);
    ++changed;
  }
  if (changed == 0) return 0;
  if (auto written = writeModDB(modsFolder, std::move(*db)); !written) return std::unexpected(written.error());
  return changed;
}

std::expected<int, std::string> setAllModsActive(bool active) { return setAllModsActive(modsDir(), active); }

std::expected<fs::path, std::string> modPathInside(const fs::path& modsFolder, std::string_view file) {
  std::string rel(file);
  // Backslashes have to become slashes before the path is parsed; otherwise "..\x.zip" would be
  // one plain file name on systems that separate by "/" alone.
  std::replace(rel.begin(), rel.end(), '\\', '/');
  while (rel.ends_with('/')) rel.pop_back();
  const fs::path relPath(rel);
  if (rel.empty() || relPath.has_root_path() || relPath.is_absolute()) return std::unexpected(kBadModPath);
  const fs::path leaf = relPath.filename();
  // The last element is joined on unresolved further down, so "." and ".." must be stopped here.
  if (leaf.empty() || leaf == "." || leaf == "..") return std::unexpected(kBadModPath);

  std::error_code ec;
  const fs::path root = fs::weakly_canonical(modsFolder, ec);
  if (ec || root.empty()) return std::unexpected(kBadModPath);
  // The folders on the way are resolved (links and ".." included); the last
  // element is not, so a linked mod is removed as a link.
  const fs::path parent = fs::weakly_canonical(modsFolder / relPath.parent_path(), ec);
  if (ec) return std::unexpected(kBadModPath);
  const fs::path full = parent / leaf;
  // Both sides are resolved by now: "repo/../../x.zip" has become a path beside the mods folder
  // and fails.
  if (!strictlyInside(full, root)) return std::unexpected(kBadModPath);
  return full;
}

std::expected<void, std::string> deleteMod(const fs::path& modsFolder, const std::string& name) {
  if (auto running = errGameRunning(); !running) return running;
  auto mod = findMod(modsFolder, name);
  if (!mod) return std::unexpected(mod.error());
  auto full = modPathInside(modsFolder, mod->File);
  if (!full) return std::unexpected(full.error());

  // The archive may have been opened under either spelling, and the resolved path can differ from
  // the joined one, so both are closed before the removal.
  closeArchive(full->string());
  closeArchive((modsFolder / mod->File).string());
  std::error_code ec;
  // symlink_status looks at the link itself. A linked folder therefore takes the remove branch,
  // which drops the link and leaves its target's content alone.
  if (mod->Unpacked && fs::is_directory(fs::symlink_status(*full, ec))) {
    fs::remove_all(*full, ec);
  } else {
    fs::remove(*full, ec);
  }
  if (ec) return std::unexpected(ec.message());
  logf("mods: deleted {}", full->string());

  std::lock_guard lock(modDBLock());
  auto db = readModDB(modsFolder);
  // The mod is already deleted, so a register that can't be read or written doesn't turn the
  // result into an error.
  if (db && db->find("mods")->erase(name)) (void)writeModDB(modsFolder, std::move(*db));
  return {};
}

std::expected<void, std::string> deleteMod(const std::string& name) { return deleteMod(modsDir(), name); }

std::string safeZipName(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  if (const size_t slash = s.rfind('/'); slash != std::string::npos) s.erase(0, slash + 1);
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
  }
  if (!lowerAscii(s).ends_with(".zip")) s += ".zip";
  // A leading dot would hide the file and leave its mod without a name.
  std::string stem = s.substr(0, s.size() - 4);
  // The stem starts at the same index as s, so the position fits both: ".hidden.zip" has its first
  // real character at 1 and becomes "hidden.zip". For "..." the stem is all dots and the fixed
  // name is returned.
  const size_t firstReal = stem.find_first_not_of(". ");
  if (firstReal == std::string::npos) return "mod.zip";
  s.erase(0, firstReal);
  return s;
}

}  // namespace varnix
