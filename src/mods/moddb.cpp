/*
 * Reads the game's mod register, db.json, and merges it with what lies in the mods folder into one
 * list sorted by title. readModDBSnapshot turns the file's bytes into a shared, immutable
 * snapshot, registeredMods converts that into ModInfo records, and listMods adds unregistered
 * files and drops entries whose file is gone. Two mutex-guarded caches save repeated work: one
 * holds a snapshot per folder, the other the records of the last snapshot. The second recognises
 * its snapshot by pointer, so it depends on the first returning the same object while the bytes
 * are unchanged.
 */
#include "mods/moddb.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <system_error>
#include <memory>
#include <unordered_map>

#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "catalogue/pretty_id.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Cuts off the fraction (12.9 gives 12). NaN, infinities and values near or beyond the int64_t
// range give 0, because casting a double that does not fit is undefined behaviour; 9.2e18 lies
// just under the limit of about 9.22e18.
int64_t wholePart(double d) {
  if (!std::isfinite(d)) return 0;
  if (d >= 9.2e18 || d <= -9.2e18) return 0;
  return static_cast<int64_t>(d);
}

// The file clock's epoch is not necessarily 1970, so the time is converted to the system clock
// before the seconds are counted.
int64_t unixSeconds(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// A mod's state in the register: only the boolean false is off.
bool registerActive(const Json& entry) {
  // A missing key, a null, the number 0 or the string "false" all leave the mod on.
  const Json* active = entry.find("active");
  return !(active && active->isBool() && !active->asBool());
}

struct OfferedPath {
  std::string relative;  // forward slashes
  bool unpacked = false;
  bool regularFile = false;  // after following a link
  bool exists = false;       // a link to nothing does not
};

// Looks at three places without descending further: zips directly in the mods folder and in repo,
// and folders in unpacked. Zips elsewhere, such as multiplayer/beammp.zip, are not found here,
// which is why listMods checks unseen paths separately. A folder that cannot be opened just
// contributes nothing.
std::vector<OfferedPath> modsOnDisk(const fs::path& modsFolder) {
  std::vector<OfferedPath> offered;
  for (const std::string sub : {"", "repo"}) {
    std::error_code ec;
    fs::directory_iterator it(sub.empty() ? modsFolder : modsFolder / sub, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      if (it->is_directory(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (lowerAscii(it->path().extension().string()) != ".zip") continue;
      // The listing knows each entry's type; only links need a look of their own.
      const bool regular = it->is_regular_file(typeError);
      const bool exists = regular || it->exists(typeError);
      // A dangling link is still reported, with exists false, so that listMods can drop its
      // register entry without asking the disk again.
      offered.push_back({sub.empty() ? name : sub + "/" + name, false, regular, exists});
    }
  }
  std::error_code ec;
  fs::directory_iterator it(modsFolder / "unpacked", ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      if (!it->is_directory(typeError)) continue;
      offered.push_back({"unpacked/" + it->path().filename().string(), true, false, true});
    }
  }
  return offered;
}

ModInfo modFromRegister(const std::string& name, const Json& entry) {
  ModInfo mod;
  mod.Name = name;
  mod.InDB = true;
  mod.Active = registerActive(entry);
  mod.Type = asStr(entry["modType"]);
  mod.ModID = asStr(entry["modID"]);
  std::string file = asStr(entry["fullpath"]);
  // Brings the path into the form modsOnDisk produces, since listMods compares the two as strings:
  // "/mods/unpacked/foo/" becomes "unpacked/foo". The prefix tests below also need "/mods/" gone
  // first.
  if (file.starts_with("/mods/")) file.erase(0, 6);
  if (file.ends_with('/')) file.pop_back();
  mod.File = file;
  mod.Repo = file.starts_with("repo/");
  mod.Unpacked = file.starts_with("unpacked/");
  mod.Added = wholePart(numF(entry["dateAdded"]));
  mod.Size = wholePart(numF(entry["stat"]["filesize"]));
  const Json& data = entry["modData"];
  mod.Title = asStr(data["title"]);
  mod.Author = asStr(data["username"]);
  mod.Version = asStr(data["version_string"]);
  mod.Tagline = asStr(data["tag_line"]);
  mod.Rating = numF(data["rating_avg"]);
  mod.Downloads = numF(data["download_count"]);
  return mod;
}

// Fallback for mods without a title: "repo/my_map.zip" passes "my_map" to prettyID. Only the last
// extension is cut.
std::string titleFromFile(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
  return prettyID(base);
}

}  // namespace

// Numbers stored as strings are not converted; they give 0 like a missing value.
double numF(const Json& value) { return value.isNumber() ? value.asDouble() : 0; }

// Gives the key by which files are matched to register entries: "repo/My.Map.ZIP" becomes
// "my.map". Folder and letter case are lost, so files of the same name in different folders share
// a key.
std::string modNameFromFile(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  std::string_view last = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (const size_t dot = last.rfind('.'); dot != std::string_view::npos) last = last.substr(0, dot);
  return lowerAscii(last);
}

namespace {

// A JSON null counts as an empty register and a missing or malformed "mods" becomes an empty
// object, so callers can rely on db["mods"] being an object. Anything else that is not an object
// is an error, so that a damaged file is not mistaken for one without mods.
std::expected<Json, std::string> parseRegister(const std::string& text) {
  auto parsed = Json::parse(text);
  if (!parsed) return std::unexpected("db.json ist beschädigt und wird nicht geändert (" + parsed.error() + ")");
  Json db = std::move(*parsed);
  if (db.isNull()) db = Json::object();
  if (!db.isObject()) return std::unexpected("db.json ist beschädigt und wird nicht geändert (kein JSON-Objekt)");
  if (!db["mods"].isObject()) db.set("mods", Json::object());
  return db;
}

// The last register read or written per mods folder. It is keyed on the
// file's bytes themselves, so a change by the game (or anyone) is always
// seen; only the parse of an unchanged register is saved.
struct RegisterCache {
  std::mutex mu;
  // Shared pointers let a reader keep its snapshot after another thread has replaced the entry.
  std::unordered_map<std::string, std::shared_ptr<const RegisterSnapshot>> byFolder;
};

RegisterCache& registerCache() {
  static RegisterCache cache;
  return cache;
}

// Returns null unless the whole text matches. A stale entry is left in place until the next store
// for that folder overwrites it.
std::shared_ptr<const RegisterSnapshot> cachedSnapshot(const fs::path& modsFolder, const std::string& text) {
  RegisterCache& cache = registerCache();
  std::lock_guard lock(cache.mu);
  auto found = cache.byFolder.find(modsFolder.string());
  if (found == cache.byFolder.end() || found->second->text != text) return nullptr;
  return found->second;
}

}  // namespace

// text and db must belong together: later reads compare only the text and then hand out this db
// without parsing.
void rememberModDB(const fs::path& modsFolder, std::string text, Json db) {
  auto snapshot = std::make_shared<RegisterSnapshot>(RegisterSnapshot{std::move(text), std::move(db)});
  RegisterCache& cache = registerCache();
  std::lock_guard lock(cache.mu);
  cache.byFolder[modsFolder.string()] = std::move(snapshot);
}

bool isKnownModDBText(const fs::path& modsFolder, const std::string& text) {
  return cachedSnapshot(modsFolder, text) != nullptr;
}

std::expected<std::shared_ptr<const RegisterSnapshot>, std::string> readModDBSnapshot(const fs::path& modsFolder) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  auto text = readFile(modsFolder / "db.json");
  // With no readable file the result is an empty register with empty text. It is not cached, so
  // the next call looks at the disk again.
  if (!text) {
    Json fresh = Json::object();
    Json header = Json::object();
    header.set("version", Json::numberLiteral("1.1"));
    fresh.set("header", std::move(header));
    fresh.set("mods", Json::object());
    return std::make_shared<const RegisterSnapshot>(RegisterSnapshot{std::string(), std::move(fresh)});
  }
  // Returning the very same object matters beyond saving the parse, as registeredMods compares
  // snapshots by address.
  if (auto known = cachedSnapshot(modsFolder, *text)) return known;
  auto db = parseRegister(*text);
  if (!db) return std::unexpected(db.error());
  auto snapshot = std::make_shared<const RegisterSnapshot>(RegisterSnapshot{std::move(*text), std::move(*db)});
  RegisterCache& cache = registerCache();
  // The lock is taken only now, so reading and parsing do not block other threads. Two of them may
  // parse the same text, and the later store wins.
  std::lock_guard lock(cache.mu);
  cache.byFolder[modsFolder.string()] = snapshot;
  return snapshot;
}

std::expected<Json, std::string> readModDB(const fs::path& modsFolder) {
  auto snapshot = readModDBSnapshot(modsFolder);
  if (!snapshot) return std::unexpected(snapshot.error());
  return (*snapshot)->db;
}

std::expected<Json, std::string> readModDB() { return readModDB(modsDir()); }

namespace {

// The register's mods as the list shows them, made once per register read.
struct RegisteredMods {
  // Holding the snapshot keeps its address from being reused, so an equal pointer really means the
  // same register. The two vectors below run in parallel: sortKeys[i] belongs to mods[i].
  std::shared_ptr<const RegisterSnapshot> from;
  std::vector<ModInfo> mods;
  std::vector<std::string> sortKeys;  // lower-case titles
};

// Remembers one result only, so alternating between two mods folders rebuilds it each time. The
// list is built outside the lock; threads that arrive together may each build an equal one.
std::shared_ptr<const RegisteredMods> registeredMods(const std::shared_ptr<const RegisterSnapshot>& snapshot) {
  static std::mutex mu;
  static std::shared_ptr<const RegisteredMods> last;
  {
    std::lock_guard lock(mu);
    if (last && last->from == snapshot) return last;
  }
  auto made = std::make_shared<RegisteredMods>();
  made->from = snapshot;
  for (const auto& [name, entry] : snapshot->db["mods"].members()) {
    if (!entry.isObject()) continue;
    ModInfo mod = modFromRegister(name, entry);
    // Must precede the sort key, which would otherwise be empty for mods without a title.
    if (mod.Title.empty()) mod.Title = titleFromFile(mod.File);
    made->sortKeys.push_back(lowerAscii(mod.Title));
    made->mods.push_back(std::move(mod));
  }
  std::lock_guard lock(mu);
  last = made;
  return made;
}

}  // namespace

std::expected<std::vector<ModInfo>, std::string> listMods(const fs::path& modsFolder) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  auto snapshot = readModDBSnapshot(modsFolder);
  if (!snapshot) return std::unexpected(snapshot.error());
  const auto registered = registeredMods(*snapshot);

  // Working copies: sizes are filled in, mods appended and finally moved out below, none of which
  // may touch the shared cached records.
  std::vector<ModInfo> mods = registered->mods;
  std::vector<std::string> keys = registered->sortKeys;

  // Maps to indices rather than pointers, because mods grows in the loop below and may reallocate.
  std::unordered_map<std::string, size_t> byName;
  byName.reserve(mods.size());
  for (size_t i = 0; i < mods.size(); ++i) byName.emplace(mods[i].Name, i);
  // What the listing saw; any other stored path is looked up on its own.
  std::unordered_map<std::string, bool> listed;
  const std::vector<OfferedPath> onDisk = modsOnDisk(modsFolder);
  listed.reserve(onDisk.size());
  for (const OfferedPath& offered : onDisk) {
    listed.emplace(offered.relative, offered.exists);
    const std::string name = modNameFromFile(offered.relative);
    const fs::path full = modsFolder / offered.relative;
    std::error_code ec;
    const bool isFile = offered.regularFile;
    // Matching is by name, not path, so a file whose name is already known adds no second row.
    // That includes files added earlier in this loop: with x.zip both in the mods folder and in
    // repo, and neither registered, the first one listed wins.
    if (auto found = byName.find(name); found != byName.end()) {
      ModInfo* known = &mods[found->second];
      if (known->Size == 0 && isFile) {
        const auto size = fs::file_size(full, ec);
        if (!ec) known->Size = static_cast<int64_t>(size);
      }
      continue;
    }
    ModInfo mod;
    mod.Name = name;
    mod.File = offered.relative;
    // The same default registerActive uses for an entry without the flag.
    mod.Active = true;
    mod.Repo = offered.relative.starts_with("repo/");
    mod.Unpacked = offered.unpacked;
    mod.Type = "neu";
    if (isFile) {
      const auto size = fs::file_size(full, ec);
      if (!ec) mod.Size = static_cast<int64_t>(size);
    }
    const auto time = fs::last_write_time(full, ec);
    if (!ec) mod.Added = unixSeconds(time);
    mod.Title = titleFromFile(mod.File);
    // Stored before the push, when the size is still the index the new mod will get. keys and mods
    // must grow together to stay parallel.
    byName.emplace(mod.Name, mods.size());
    keys.push_back(lowerAscii(mod.Title));
    mods.push_back(std::move(mod));
  }

  // Only mods whose file exists, sorted by title (ties in register, then disk order).
  std::vector<size_t> order;
  order.reserve(mods.size());
  for (size_t i = 0; i < mods.size(); ++i) {
    const ModInfo& mod = mods[i];
    // An empty path would resolve to the mods folder itself and so pass the existence check.
    if (mod.File.empty()) continue;
    if (auto seen = listed.find(mod.File); seen != listed.end()) {
      if (seen->second) order.push_back(i);
      continue;
    }
    std::error_code ec;
    if (fs::exists(modsFolder / mod.File, ec)) order.push_back(i);
  }
  // Sorts indices instead of mods, so keys stays aligned during the sort. Each index occurs once,
  // which lets the loop below move the mods out.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<ModInfo> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(mods[i]));
  return sorted;
}

std::expected<std::vector<ModInfo>, std::string> listMods() { return listMods(modsDir()); }

// Full paths with the platform's separators. Unpacked folders are left out, multiplayer zips are
// not, and an unreadable register gives an empty list instead of an error.
std::vector<std::string> activeModZips(const fs::path& modsFolder) {
  std::vector<std::string> zips;
  auto mods = listMods(modsFolder);
  if (!mods) return zips;
  for (const ModInfo& mod : *mods) {
    if (mod.Active && !mod.Unpacked && lowerAscii(mod.File).ends_with(".zip")) {
      zips.push_back((modsFolder / mod.File).make_preferred().string());
    }
  }
  return zips;
}

std::vector<std::string> activeModZips() { return activeModZips(modsDir()); }

}  // namespace varnix
