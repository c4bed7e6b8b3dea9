// Reading the game's content archives into levels and vehicles.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "catalogue/archive.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/ljson.hpp"
#include <fmt/format.h>

#include "core/files.hpp"
#include "core/json_ondemand.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "mods/mod_files_index.hpp"
#include "mods/moddb.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Replaces character for character, so the length stays and an offset found in the result also
// fits the stored name.
std::string slashed(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

// For "<prefix>/<ID>/info.json": the ID part of the stored name, else "".
std::string infoFolder(std::string_view stored, std::string_view prefix) {
  const std::string name = slashed(stored);
  const std::string lower = lowerAscii(name);
  if (!lower.starts_with(prefix) || !endsWith(lower, "/info.json")) return {};
  // The 10 is the length of "/info.json": "levels/Alpha/info.json" has 22 characters, and 22 - 7 -
  // 10 leaves the 5 of "Alpha". The cut is made in `name` and not in `lower`, so the ID keeps the
  // archive's spelling although the match ignores case.
  std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 10);
  // A slash in the middle means the file lies deeper, as in "levels/x/y/info.json", and does not
  // describe a level or vehicle.
  if (middle.empty() || middle.find('/') != std::string_view::npos) return {};
  return std::string(middle);
}

// Reads an info file of the archive: whatever object the relaxed reader got.
std::optional<Json> readInfo(const Archive& archive, const ZipEntry& entry) {
  auto bytes = readZipFile(archive, entry);
  if (!bytes) return std::nullopt;
  Json value = ParseLenient(*bytes).value;
  // An array or a bare value gives no record, while an empty object passes and still makes a level
  // or vehicle with blank fields.
  if (!value.isObject()) return std::nullopt;
  return value;
}

// A picture named in an info file: one leading "/" is dropped; a path that
// begins with "levels/" is inside the archive, anything else is relative to
// the level's folder. Gives the resolved path and the entry, when it exists.
std::pair<std::string, const ZipEntry*> resolvePicture(const Archive& archive, const std::string& dir, std::string text) {
  if (text.starts_with('/')) text.erase(0, 1);
  // With dir "levels/Beta/", "rel.png" becomes "levels/Beta/rel.png", while
  // "/levels/beta/shot.jpg" only loses its slash. The prefix test ignores case, but the text keeps
  // its own spelling.
  std::string resolved = lowerAscii(text).starts_with("levels/") ? text : dir + text;
  return {resolved, archive.find(resolved)};
}

// Builds the record from the info object and the archive's file list. Mod is not set here:
// scanContent fills it in for mod archives, and the merge rules read an empty Mod as the game's
// own.
Level readLevel(const Archive& archive, const std::string& id, const Json& info) {
  Level l;
  l.ID = id;
  l.Dir = "levels/" + id + "/";
  l.Zip = archive.Path;
  l.TitleKey = asStr(info["title"]);
  l.DescKey = asStr(info["description"]);
  l.Biome = asStr(info["biome"]);
  l.Roads = asStr(info["roads"]);
  l.SuitableFor = asStr(info["suitablefor"]);
  l.Features = asStr(info["features"]);
  l.Authors = asStr(info["authors"]);
  if (info["size"].isArray()) l.Size = info["size"];
  // The type is tested first, so the text "true" does not count; just the JSON boolean does.
  l.Aux = info["isAuxiliary"].isBool() && info["isAuxiliary"].asBool();
  l.DefaultSpawn = asStr(info["defaultSpawnPointName"]);
  for (const Json& sp : info["spawnPoints"].items()) {
    // A spawn point needs an object name; entries without one, or that are no objects, are dropped
    // without stopping the loop.
    if (!sp.isObject() || asStr(sp["objectname"]).empty()) continue;
    SpawnPoint p{asStr(sp["objectname"]), asStr(sp["translationId"]), ""};
    if (std::string preview = asStr(sp["preview"]); !preview.empty()) {
      auto [resolved, entry] = resolvePicture(archive, l.Dir, preview);
      // A picture that is not in the archive leaves Preview empty but keeps the spawn point. The
      // stored name is taken here, while the level's own previews below keep the resolved text,
      // whose case may differ from the archive's.
      if (entry) p.Preview = entry->Name;
    }
    l.SpawnPoints.push_back(std::move(p));
  }
  for (const Json& item : info["previews"].items()) {
    std::string text = asStr(item);
    if (text.empty()) continue;
    auto [resolved, entry] = resolvePicture(archive, l.Dir, text);
    if (entry) l.Previews.push_back(resolved);
  }
  // Also reached when the info file lists previews but none of them exists in the archive.
  if (l.Previews.empty()) l.Previews = guessLevelPreviews(archive, l.Dir);
  return l;
}

// The order of `exts` is the order of preference. The result is the name as built here, not as the
// archive stores it; an empty text means none was found.
std::string firstPresent(const Archive& archive, const std::string& stem, std::initializer_list<const char*> exts) {
  for (const char* ext : exts) {
    if (archive.find(stem + ext)) return stem + ext;
  }
  return {};
}

// The .pc file alone makes a configuration; its info file is optional. When that is absent,
// unreadable or no object, the early returns still give a record with ID, Pc and Preview.
VConfig readConfig(const Archive& archive, const std::string& model, const std::string& dir, const std::string& id,
                   const std::string& pc) {
  VConfig c;
  c.ID = id;
  c.Pc = pc;
  c.Preview = firstPresent(archive, "vehicles/" + model + "/" + id, {".jpg", ".png", ".jpeg"});
  const ZipEntry* infoEntry = archive.find(dir + "info_" + id + ".json");
  if (!infoEntry) return c;
  auto bytes = readZipFile(archive, *infoEntry);
  if (!bytes) return c;
  Json info = ParseLenient(*bytes).value;
  if (!info.isObject()) return c;
  c.NameKey = asStr(info["Configuration"]);
  c.DescKey = asStr(info["Description"]);
  c.ConfigType = asStr(info["Config Type"]);
  c.Power = asNum(info["Power"]).value;
  c.Torque = asNum(info["Torque"]).value;
  c.Weight = asNum(info["Weight"]).value;
  c.TopSpeed = asNum(info["Top Speed"]).value;
  c.Accel = asNum(info["0-100 km/h"]).value;
  c.Value = asNum(info["Value"]).value;
  c.Drivetrain = asStr(info["Drivetrain"]);
  c.Transmission = asStr(info["Transmission"]);
  c.Fuel = asStr(info["Fuel Type"]);
  c.Induction = asStr(info["Induction Type"]);
  c.Paint = asStr(info["defaultPaintName1"]);
  // The two years are read together from a nested object; with any other type both keep their
  // defaults.
  if (info["Years"].isObject()) {
    c.YearMin = asNum(info["Years"]["min"]).value;
    c.YearMax = asNum(info["Years"]["max"]).value;
  }
  return c;
}

// Fills the vehicle from its info object, then finds the configurations by walking the archive's
// file list, since the info file does not name them.
Vehicle readVehicle(const Archive& archive, const std::string& model, const Json& info) {
  Vehicle v;
  v.Model = model;
  v.Zip = archive.Path;
  const std::string dir = "vehicles/" + model + "/";
  v.NameKey = asStr(info["Name"]);
  v.DescKey = asStr(info["Description"]);
  v.Brand = asStr(info["Brand"]);
  v.Type = asStr(info["Type"]);
  v.BodyStyle = asStr(info["Body Style"]);
  v.Country = asStr(info["Country"]);
  v.Author = asStr(info["Author"]);
  v.DefaultConfig = asStr(info["default_pc"]);
  v.DefaultPaint = asStr(info["defaultPaintName1"]);
  if (info["paintCollections"].isArray()) {
    // Set even for an empty array, so that "present but empty" stays distinct from "not given".
    // Paints below follows the same rule.
    v.Collections = std::vector<std::string>{};
    for (const Json& c : info["paintCollections"].items()) v.Collections->push_back(asStr(c));
  }
  if (info["paints"].isObject()) {
    v.Paints = std::map<std::string, Json>{};
    for (const auto& [k, value] : info["paints"].members()) (*v.Paints)[k] = value;
  }
  v.Preview = firstPresent(archive, dir, {"default.jpg", "default.png", "default.jpeg"});

  const std::string lowerDir = lowerAscii(dir);
  for (const ZipEntry& e : archive.entries) {
    const std::string name = slashed(e.Name);
    const std::string lower = lowerAscii(name);
    if (!lower.starts_with(lowerDir) || !lower.ends_with(".pc")) continue;
    // `dir` and the lower-case copy it was compared with are equally long, so its size is the
    // right cut in `name`: "vehicles/Pickup/base_m.pc" leaves "base_m.pc", and without its last
    // three characters the ID "base_m".
    const std::string rest = name.substr(dir.size());
    // Drops a file called just ".pc", which would give an empty ID, and .pc files in subfolders.
    if (rest.size() <= 3 || rest.find('/') != std::string::npos) continue;
    v.Configs.push_back(readConfig(archive, model, dir, rest.substr(0, rest.size() - 3), name));
  }
  // Must come before the default is chosen, which takes the first configuration. The order is by
  // bytes, so capitals sort before small letters.
  std::sort(v.Configs.begin(), v.Configs.end(), [](const VConfig& a, const VConfig& b) { return a.ID < b.ID; });
  if (v.DefaultConfig.empty() && !v.Configs.empty()) v.DefaultConfig = v.Configs.front().ID;
  return v;
}

// The text becomes part of metaKey and so of the cache on disk. Changing its layout in any way
// makes the stored keys differ, and the next scan reads all archives again.
std::string fileTimeText(std::chrono::sys_time<std::chrono::nanoseconds> t) {
  using namespace std::chrono;
  // Rounds down and not towards zero, so a time before 1970 still has a time of day that is not
  // negative: one nanosecond before the epoch is 1969-12-31 23:59:59.999999999.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:09} +0000 UTC", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count(), hms.subseconds().count());
}

}  // namespace

// One archive may hold several levels; they come in the order of its entries. Equal IDs are not
// merged here but in dedupeLevels.
std::vector<Level> scanLevelZip(const Archive& archive) {
  std::vector<Level> out;
  for (const ZipEntry& e : archive.entries) {
    std::string id = infoFolder(e.Name, "levels/");
    if (id.empty()) continue;
    if (auto info = readInfo(archive, e)) out.push_back(readLevel(archive, id, *info));
  }
  return out;
}

// Works as scanLevelZip does, but readVehicle walks the entries once more for the configurations
// of each model found.
std::vector<Vehicle> scanVehicleZip(const Archive& archive) {
  std::vector<Vehicle> out;
  for (const ZipEntry& e : archive.entries) {
    std::string model = infoFolder(e.Name, "vehicles/");
    if (model.empty()) continue;
    if (auto info = readInfo(archive, e)) out.push_back(readVehicle(archive, model, *info));
  }
  return out;
}

// Sorts the pictures below `dir` into three groups, from the likeliest to the least likely, and
// returns the first group that has any. Groups are never mixed: a single file named as a preview
// shuts out all other pictures.
std::vector<std::string> guessLevelPreviews(const Archive& archive, const std::string& dir) {
  const std::string lowerDir = lowerAscii(dir);
  std::vector<std::string> groups[3];
  for (const ZipEntry& e : archive.entries) {
    const std::string lower = lowerAscii(e.Name);
    if (!lower.starts_with(lowerDir)) continue;
    if (!lower.ends_with(".jpg") && !lower.ends_with(".jpeg") && !lower.ends_with(".png")) continue;
    const std::string rel = lower.substr(lowerDir.size());
    const std::string base = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
    // The number of slashes is the depth below the level's folder: 0 is the folder itself, 1 a
    // direct subfolder. Deeper pictures fit no group.
    const auto slashes = std::count(rel.begin(), rel.end(), '/');
    if (slashes == 0 && base.find("preview") != std::string::npos) {
      groups[0].push_back(e.Name);
    } else if (slashes == 1 && (rel.find("preview") != std::string::npos || rel.find("screenshot") != std::string::npos)) {
      // The whole relative path is searched, so the word may stand in the folder's name or the
      // file's: "screens/screenshot_1.jpg" and "previews/a.jpg" both fit.
      groups[1].push_back(e.Name);
    } else if (slashes == 0 && base.find("minimap") == std::string::npos && base.find("icon") == std::string::npos &&
               base.find("terrain") == std::string::npos && base.find("heightmap") == std::string::npos) {
      // Last resort: any other picture directly in the folder, unless its name marks it as a map
      // or an icon.
      groups[2].push_back(e.Name);
    }
  }
  for (auto& g : groups) {
    if (g.empty()) continue;
    std::sort(g.begin(), g.end());
    // Cut after sorting, so the choice does not depend on the archive's order: of preview0 to
    // preview7 the files 0 to 5 stay.
    if (g.size() > 6) g.resize(6);
    return g;
  }
  return {};
}

namespace {

// Puts the records into the given order in place: a large catalogue is not
// copied into a second vector, and no record is moved more than once a cycle.
template <class T>
void applyOrder(std::vector<T>& items, std::vector<size_t> order) {
  // order[i] is the old index of the item that belongs at i, and `order` must be a permutation, or
  // the inner loop would not find its way back to i. For items c, a, b and order 1, 2, 0: c is
  // held, a moves to 0, b to 1, and c is put down at 2.
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    T held = std::move(items[i]);
    size_t at = i;
    while (order[at] != i) {
      items[at] = std::move(items[order[at]]);
      const size_t from = order[at];
      // Marks the place as done, so the outer loop passes over it later; this is why `order` is
      // taken by value.
      order[at] = at;
      at = from;
    }
    items[at] = std::move(held);
    order[at] = at;
  }
}

// Sorted by the given key; equal keys keep their order.
template <class T, class Key>
void sortBy(std::vector<T>& items, Key key) {
  // The key is worked out once per item and not at each comparison. Small pairs of key and old
  // index are sorted, and the records themselves move just once the order is known.
  std::vector<std::pair<std::string, size_t>> keyed;
  keyed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keyed.emplace_back(key(items[i]), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> order;
  order.reserve(keyed.size());
  for (const auto& k : keyed) order.push_back(k.second);
  applyOrder(items, std::move(order));
}

}  // namespace

// Both work in place: the kept records are moved to the front.
std::vector<Level> dedupeLevels(std::vector<Level> levels) {
  // Maps the lower-case ID to the place of its kept record. Places below `used` hold the kept
  // records, and `used` never passes the record being looked at, so a move forward cannot
  // overwrite one still to come.
  std::unordered_map<std::string, size_t> kept;
  size_t used = 0;
  for (auto& l : levels) {
    const std::string key = lowerAscii(l.ID);
    auto it = kept.find(key);
    if (it == kept.end()) {
      kept.emplace(key, used);
      // Until something has been dropped, `used` is the record's own place; the test avoids moving
      // a record onto itself, which could empty it.
      if (&levels[used] != &l) levels[used] = std::move(l);
      ++used;
    } else if (!levels[it->second].Mod.empty() && l.Mod.empty()) {
      // The replacement takes the same place, so `used` stays. A later record with this ID then
      // meets one without a Mod and is dropped.
      levels[it->second] = std::move(l);  // the game's own level wins over a mod's
    }
  }
  levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(used), levels.end());
  return levels;
}

// Follows dedupeLevels, with one more case: a second record of the same origin adds its
// configurations to the first. With game {a}, mod {m} and game {c, b} the result is a, c, b, and m
// is dropped.
std::vector<Vehicle> dedupeVehicles(std::vector<Vehicle> vehicles) {
  std::unordered_map<std::string, size_t> kept;
  size_t used = 0;
  for (auto& v : vehicles) {
    const std::string key = lowerAscii(v.Model);
    auto it = kept.find(key);
    if (it == kept.end()) {
      kept.emplace(key, used);
      if (&vehicles[used] != &v) vehicles[used] = std::move(v);
      ++used;
      continue;
    }
    Vehicle& first = vehicles[it->second];
    if (!first.Mod.empty() && v.Mod.empty()) {
      // Replaces the whole record, so the configurations gathered from the mod go with it.
      first = std::move(v);
    } else if (!v.Configs.empty() && first.Mod == v.Mod) {
      // Their pictures stay in the archive they came from.
      for (auto& c : v.Configs) {
        // Has to happen before the move below, because v.Zip is lost with the dropped vehicle. A
        // Zip that is already set is kept.
        if (c.Zip.empty()) c.Zip = v.Zip;
      }
      // Appended as they are: the joined list is not sorted again, and DefaultConfig stays that of
      // the first record.
      first.Configs.insert(first.Configs.end(), std::make_move_iterator(v.Configs.begin()),
                           std::make_move_iterator(v.Configs.end()));
    }
  }
  vehicles.erase(vehicles.begin() + static_cast<std::ptrdiff_t>(used), vehicles.end());
  return vehicles;
}

// Path, time and size stand for the archive's content, which is not read. An empty key means the
// file could not be looked up, and scanContent then leaves the archive out.
std::string metaKey(const fs::path& archive) {
  const auto info = platform::fileInfo(archive);  // one look at the file for both values
  if (!info) return {};
  return archive.string() + "|" + fileTimeText(info->modified) + "|" + std::to_string(info->size);
}

MetaCache loadMetaCache(const fs::path& file) {
  // Mapped, not read: the cache of a large installation is several
  // megabytes, and its records are read straight from the mapping.
  auto mapped = platform::mapFile(file);
  // A missing cache is no error: with an empty one, scanContent simply reads the archives again.
  if (!mapped) return {};
  MetaCache cache;
  auto read = ondemand::forEachMember(mapped->text(), [&](std::string_view path, ondemand::od::value value) {
    MetaEntry entry;
    const auto e = ondemand::decode(value, entry, 1);
    // Reporting success lets the walk go on with the next record, so one entry of an old shape
    // costs one archive. Other errors are handed back to the walk.
    if (e == ondemand::kWrongType) return simdjson::SUCCESS;  // that archive is read again
    if (e) return e;
    // The path is copied because the view points into the mapping, which ends with this function.
    cache.insert_or_assign(std::string(path), std::move(entry));
    return simdjson::SUCCESS;
  });
  // After a failed walk, the records gathered so far are dropped as well, so a damaged cache is
  // not used in part.
  if (!read) return {};
  return cache;
}

// Lists the archives as jobs, takes unchanged ones from two caches, reads the rest in threads,
// writes the caches back and merges the results. `jobs`, `keys`, `results` and `files` share one
// index, and the order of the jobs decides the merge: game levels, game vehicles, then mods.
ScanResult scanContent(const fs::path& gameFolder, const std::vector<std::string>& modZips, const fs::path& metaFile) {
  enum class Kind { Level, Vehicle, Mod };
  struct Job {
    std::string path;
    Kind kind;
  };
  std::vector<Job> jobs;
  auto zipsIn = [](const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error code forms do not throw, so a missing content folder gives an empty list. The loop
    // tests `ec` again after each step.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (lowerAscii(it->path().extension().string()) == ".zip") out.push_back(it->path().string());
    }
    // A directory is listed in no fixed order; sorting makes the job order, and with it the merge,
    // the same on each run.
    std::sort(out.begin(), out.end());
    return out;
  };
  for (auto& p : zipsIn(gameFolder / "content" / "levels")) jobs.push_back({p, Kind::Level});
  for (auto& p : zipsIn(gameFolder / "content" / "vehicles")) {
    if (lowerAscii(fs::path(p).filename().string()) != "common.zip") jobs.push_back({p, Kind::Vehicle});
  }
  // Mods keep the caller's order, which decides between two mods that bring the same ID.
  for (const auto& p : modZips) jobs.push_back({p, Kind::Mod});

  // The archives' sizes and times are looked up while the cache is read:
  // on a large installation each of the two takes a while.
  std::vector<std::string> keys(jobs.size());
  // `keys` has its full size already, and the thread writes its slots and reads `jobs`. Until the
  // join, neither may be changed or `keys` read from here.
  std::thread lookUp([&] {
    for (size_t i = 0; i < jobs.size(); ++i) keys[i] = metaKey(jobs[i].path);
  });
  MetaCache old = loadMetaCache(metaFile);
  // The archives' file lists (for the conflict report) live beside the cache.
  const fs::path filesFile = metaFile.parent_path() / "files-v1.bin";
  FileIndexCache oldFiles = loadFileIndex(filesFile);
  lookUp.join();
  // Unchanged archives are taken from the cache here, before the workers
  // start: a look at the file's size and time is all they cost.
  std::vector<std::optional<MetaEntry>> results(jobs.size());
  std::vector<std::optional<ArchiveFiles>> files(jobs.size());
  std::vector<size_t> toRead;
  size_t fromCache = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (keys[i].empty()) continue;  // vanished or unreadable: skipped silently
    auto it = old.find(jobs[i].path);
    auto listed = oldFiles.find(jobs[i].path);
    // Both caches must hold the current key. If one lacks the archive, it is read again for both,
    // so metadata and file list describe the same state.
    if (it != old.end() && it->second.Key == keys[i] && listed != oldFiles.end() && listed->second.Key == keys[i]) {
      results[i] = std::move(it->second);
      files[i] = std::move(listed->second);
      // What is left in the old caches after this loop belongs to archives that changed or are
      // gone; the leftovers later tell whether the caches must be written anew.
      old.erase(it);
      oldFiles.erase(listed);
      ++fromCache;
    } else {
      toRead.push_back(i);
    }
  }

  // Each job's result has its own slot, so the merge below follows the order
  // of the jobs and not which worker happened to finish first.
  std::atomic<size_t> next{0};
  std::atomic<size_t> opened{0};
  auto worker = [&] {
    // The atomic step hands each index to one worker: with three archives the values 0, 1 and 2
    // are given out once, and whoever draws 3 or more stops.
    for (size_t n = next++; n < toRead.size(); n = next++) {
      const size_t i = toRead[n];
      const Job& job = jobs[i];
      // Each archive is read once: outside the shared cache, so that thousands
      // of them are not all kept open (files and memory) after the scan.
      auto archive = openArchiveUncached(job.path);
      if (!archive) {
        logf("catalogue: {}", archive.error());
        // Both slots stay empty, so the archive enters neither cache and is tried again in the
        // next scan.
        continue;
      }
      ++opened;
      MetaEntry entry{keys[i], {}, {}};
      // Game archives are searched just for what their folder holds; a mod may bring both levels
      // and vehicles.
      if (job.kind != Kind::Vehicle) entry.Levels = scanLevelZip(**archive);
      if (job.kind != Kind::Level) entry.Vehicles = scanVehicleZip(**archive);
      if (job.kind == Kind::Mod) {
        // Set before the entry is stored, so the name goes into the cache and a cached entry needs
        // no second pass.
        const std::string mod = modNameFromFile(job.path);
        for (auto& l : entry.Levels) l.Mod = mod;
        for (auto& v : entry.Vehicles) v.Mod = mod;
      }
      results[i] = std::move(entry);
      files[i] = listArchiveFiles(**archive, job.kind != Kind::Mod);
      files[i]->Key = keys[i];
    }
  };
  std::vector<std::thread> workers;
  // At most six threads, and no more than there are archives to read; when everything came from
  // the cache, none is started.
  for (int w = 0; w < 6 && static_cast<size_t>(w) < toRead.size(); ++w) workers.emplace_back(worker);
  // After the joins no worker touches the slots any more, so the code below reads them without a
  // lock.
  for (auto& t : workers) t.join();

  ScanResult out;
  out.archivesRead = opened;
  out.archivesFromCache = fromCache;
  // Rewritten only when an archive was read or has gone; archives that fail
  // again are not in it either way.
  if (opened > 0 || !old.empty()) {
    // Only archives seen in this scan: entries of vanished ones are dropped.
    Json fresh = Json::object();
    // Written before the merge, for two reasons: the merge moves the records out of `results`, and
    // the cache has to keep what dedupe would drop, since another set of mods may need it.
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (results[i]) fresh.set(jobs[i].path, toJson(*results[i]));
    }
    (void)writeFileSafe(metaFile, fresh.sortKeys().dump(), 0644);
  }
  if (opened > 0 || !oldFiles.empty()) {
    // Holds pointers into `jobs` and `files`, so it must be saved before the file lists are moved
    // out below.
    std::vector<IndexedArchive> listed;
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (files[i]) listed.push_back({&jobs[i].path, &*files[i]});
    }
    (void)saveFileIndex(filesFile, listed);
  }
  auto scanned = std::make_shared<ScanFiles>();
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The file list is moved out here; the metadata stays in `results` for the merge that follows.
    if (!files[i] || !results[i]) continue;
    const bool game = jobs[i].kind != Kind::Mod;
    scanned->Archives.push_back({jobs[i].path, game ? "" : modNameFromFile(jobs[i].path), game, std::move(*files[i])});
  }
  out.files = std::move(scanned);
  size_t levelCount = 0, vehicleCount = 0;
  for (const auto& r : results) {
    if (!r) continue;
    levelCount += r->Levels.size();
    vehicleCount += r->Vehicles.size();
  }
  out.levels.reserve(levelCount);
  out.vehicles.reserve(vehicleCount);
  for (auto& r : results) {
    if (!r) continue;
    std::move(r->Levels.begin(), r->Levels.end(), std::back_inserter(out.levels));
    std::move(r->Vehicles.begin(), r->Vehicles.end(), std::back_inserter(out.vehicles));
  }
  // Frees the emptied entries before the merge starts; nothing below reads them.
  results.clear();

  // Must run before the sort: among equals the first wins, and "first" means the job order, which
  // sorting would destroy.
  out.levels = dedupeLevels(std::move(out.levels));
  out.vehicles = dedupeVehicles(std::move(out.vehicles));
  sortBy(out.levels, [](const Level& l) { return lowerAscii(l.ID); });
  // Models sort by their exact spelling, capitals first, while levels sort without regard to case.
  sortBy(out.vehicles, [](const Vehicle& v) { return v.Model; });
  return out;
}

}  // namespace varnix
