/*
 * Builds the catalogue of levels and vehicles and answers look-ups in it. Load finds the game
 * folder and scans the archives without holding the lock, then swaps lists, indexes and
 * translations in together under the write lock. Readers take the shared lock and get copies, so a
 * later load can't pull data from under them. Once the lock is released, the scan's file lists and
 * the game folder are handed on to other parts.
 */
#include "catalogue/gamedata.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "mods/mod_files_index.hpp"
#include "mods/moddb.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Merges one locale's .json files into tr. A missing folder sets ec, so the loop never runs and tr
// stays as it was.
void loadLocale(Translations& tr, const fs::path& gameFolder, const std::string& locale) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(gameFolder / "locales" / "translations" / locale, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (lowerAscii(it->path().extension().string()) == ".json") files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes it predictable which file wins when two define
  // the same key, namely the later name.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto text = readFile(file);
    if (!text) continue;
    auto strict = Json::parse(*text);
    // The lenient parser steps in when strict parsing fails or the root is not an object.
    Json value = strict && strict->isObject() ? *strict : ParseLenient(*text).value;
    for (const auto& [key, v] : value.members()) {
      if (v.isString()) tr[key] = v.asString();
    }
  }
}

}  // namespace

std::string translate(const Translations& tr, const std::string& key) {
  if (key.empty()) return {};
  auto it = tr.find(key);
  return it == tr.end() ? key : it->second;
}

// An unknown "ui.some.key" gives "", while "Gridmap" (no dot) and "Version 1.5" (a blank) pass
// unchanged.
std::string translateOrEmpty(const Translations& tr, const std::string& key) {
  std::string r = translate(tr, key);
  if (r == key && key.find('.') != std::string::npos && key.find(' ') == std::string::npos) return {};
  if (r == "empty") return {};
  return r;
}

Translations readTranslations(const fs::path& gameFolder, const std::string& language) {
  Translations tr;
  // English goes first so that keys the second locale lacks keep their English text. Any other
  // language code gets English alone.
  loadLocale(tr, gameFolder, "en-US");
  if (language == "de") loadLocale(tr, gameFolder, "de_DE");
  if (language == "fr") loadLocale(tr, gameFolder, "fr_FR");
  if (language == "ru") loadLocale(tr, gameFolder, "ru_RU");
  return tr;
}

// Path must already be set. Takes no lock itself, because mu is not recursive.
void GameData::loadTranslations(const std::string& language) {
  tr = readTranslations(Path, language);
  trLang = language;
}

std::optional<Level> GameData::level(const std::string& id) const {
  std::shared_lock lock(mu);
  auto it = levelBy.find(lowerAscii(id));
  if (it == levelBy.end()) return std::nullopt;
  // The index is valid because levelBy and Levels change only together, under the write lock.
  return Levels[it->second];
}

std::optional<Vehicle> GameData::vehicle(const std::string& model) const {
  std::shared_lock lock(mu);
  auto it = vehBy.find(lowerAscii(model));
  if (it == vehBy.end()) return std::nullopt;
  return Vehicles[it->second];
}

std::string GameData::T(const std::string& key) const {
  std::shared_lock lock(mu);
  return translate(tr, key);
}

std::string GameData::Tor(const std::string& key) const {
  std::shared_lock lock(mu);
  return translateOrEmpty(tr, key);
}

void GameData::Load() {
  for (;;) {
    {
      std::unique_lock lock(mu);
      if (Loading) {
        // A second caller returns at once without waiting for new data. Three calls during one
        // scan still cause just one more pass.
        reload = true;
        return;
      }
      Loading = true;
      Err.clear();
    }
    const std::string path = detectGamePath();
    ScanResult scan;
    std::string err;
    if (!path.empty()) {
      const auto started = std::chrono::steady_clock::now();
      scan = scanContent(path, activeModZips(), cacheDir() / "meta-m6.json");
      logf("catalogue: {} archives read, {} unchanged from the cache, {} ms", scan.archivesRead, scan.archivesFromCache,
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    } else {
      err = "BeamNG.drive wurde nicht gefunden. Bitte den Spielordner unter Setup auswählen.";
    }
    const std::string version = path.empty() ? "" : readGameVersion(path);
    const std::string language = getSettings().Language;
    bool again;
    size_t levels, vehicles;
    {
      std::unique_lock lock(mu);
      Path = path;
      Version = version;
      Levels = std::move(scan.levels);
      Vehicles = std::move(scan.vehicles);
      // Old indexes would point into the replaced lists.
      levelBy.clear();
      vehBy.clear();
      // If two IDs differ only in case, the later entry wins.
      for (size_t i = 0; i < Levels.size(); ++i) levelBy[lowerAscii(Levels[i].ID)] = i;
      for (size_t i = 0; i < Vehicles.size(); ++i) vehBy[lowerAscii(Vehicles[i].Model)] = i;
      if (!path.empty()) loadTranslations(language);
      // Also set when no game was found; Err tells the two apart.
      Loaded = true;
      Loading = false;
      Err = err;
      // Read and cleared in the same locked block that resets Loading, so a request is either seen
      // here or starts its own load.
      again = reload;
      reload = false;
      // Counted under the lock, as another load may replace the lists before the log line is
      // written.
      levels = Levels.size();
      vehicles = Vehicles.size();
    }
    publishScanFiles(std::move(scan.files));
    setCatalogueGameFolder(path);
    logf("game: {}  levels={} vehicles={}", path, levels, vehicles);
    if (!again) return;
  }
}

GameData& gameData() {
  static GameData data;
  return data;
}

}  // namespace varnix
