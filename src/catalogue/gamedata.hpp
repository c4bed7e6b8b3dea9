#pragma once
// The content catalogue: the game's levels and vehicles, read from its
// content archives and the active mods, with the game's translations.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.hpp"
#include "core/text.hpp"

namespace varnix {

struct Archive;
struct ScanFiles;

struct SpawnPoint {
  std::string Object;
  std::string TitleKey;
  std::string Preview;

  template <class F>
  static void fields(F&& f) {
    f("object", &SpawnPoint::Object);
    f("titleKey", &SpawnPoint::TitleKey);
    f("preview,omitempty", &SpawnPoint::Preview);
  }
};

struct Level {
  std::string ID;
  std::string TitleKey;
  std::string DescKey;
  std::string Biome;
  std::string Roads;
  std::string SuitableFor;
  std::string Features;
  std::string Authors;
  Json Size;  // the info file's array, or null
  std::vector<std::string> Previews;
  bool Aux = false;
  std::string Zip;
  std::string Dir;
  std::string Mod;
  std::vector<SpawnPoint> SpawnPoints;
  std::string DefaultSpawn;

  template <class F>
  static void fields(F&& f) {
    f("id", &Level::ID);
    f("titleKey", &Level::TitleKey);
    f("descKey", &Level::DescKey);
    f("biome", &Level::Biome);
    f("roads", &Level::Roads);
    f("suitableFor", &Level::SuitableFor);
    f("features", &Level::Features);
    f("authors", &Level::Authors);
    f("size", &Level::Size);
    f("previews", &Level::Previews);
    f("aux", &Level::Aux);
    f("zip", &Level::Zip);
    f("dir", &Level::Dir);
    f("mod,omitempty", &Level::Mod);
    f("spawnPoints,omitempty", &Level::SpawnPoints);
    f("defaultSpawn,omitempty", &Level::DefaultSpawn);
  }
};

struct VConfig {
  std::string ID;
  std::string NameKey;
  std::string DescKey;
  std::string ConfigType;
  double Power = 0;
  double Torque = 0;
  double Weight = 0;
  double TopSpeed = 0;
  double Accel = 0;
  double Value = 0;
  std::string Drivetrain;
  std::string Transmission;
  std::string Fuel;
  std::string Induction;
  std::string Paint;
  double YearMin = 0;
  double YearMax = 0;
  std::string Preview;
  std::string Pc;
  // The archive holding the configuration when it is not the vehicle's own
  // (configurations of one model spread over several game archives).
  std::string Zip;

  template <class F>
  static void fields(F&& f) {
    f("id", &VConfig::ID);
    f("nameKey", &VConfig::NameKey);
    f("descKey", &VConfig::DescKey);
    f("configType", &VConfig::ConfigType);
    f("power", &VConfig::Power);
    f("torque", &VConfig::Torque);
    f("weight", &VConfig::Weight);
    f("topSpeed", &VConfig::TopSpeed);
    f("accel", &VConfig::Accel);
    f("value", &VConfig::Value);
    f("drivetrain", &VConfig::Drivetrain);
    f("transmission", &VConfig::Transmission);
    f("fuel", &VConfig::Fuel);
    f("induction", &VConfig::Induction);
    f("paint", &VConfig::Paint);
    f("yearMin", &VConfig::YearMin);
    f("yearMax", &VConfig::YearMax);
    f("preview", &VConfig::Preview);
    f("pc", &VConfig::Pc);
    f("zip,omitempty", &VConfig::Zip);
  }
};

struct Vehicle {
  std::string Model;
  std::string NameKey;
  std::string DescKey;
  std::string Brand;
  std::string Type;
  std::string BodyStyle;
  std::string Country;
  std::string Author;
  std::string DefaultConfig;
  std::string DefaultPaint;
  std::optional<std::vector<std::string>> Collections;
  std::optional<std::map<std::string, Json>> Paints;
  std::string Preview;
  std::vector<VConfig> Configs;
  std::string Zip;
  std::string Mod;

  template <class F>
  static void fields(F&& f) {
    f("model", &Vehicle::Model);
    f("nameKey", &Vehicle::NameKey);
    f("descKey", &Vehicle::DescKey);
    f("brand", &Vehicle::Brand);
    f("type", &Vehicle::Type);
    f("bodyStyle", &Vehicle::BodyStyle);
    f("country", &Vehicle::Country);
    f("author", &Vehicle::Author);
    f("defaultConfig", &Vehicle::DefaultConfig);
    f("defaultPaint", &Vehicle::DefaultPaint);
    f("collections", &Vehicle::Collections);
    f("paints", &Vehicle::Paints);
    f("preview", &Vehicle::Preview);
    f("configs", &Vehicle::Configs);
    f("zip", &Vehicle::Zip);
    f("mod,omitempty", &Vehicle::Mod);
  }
};

// What one archive contributed to the catalogue, kept in meta-m6.json so
// that an unchanged archive is not read again.
struct MetaEntry {
  std::string Key;
  std::vector<Level> Levels;
  std::vector<Vehicle> Vehicles;

  template <class F>
  static void fields(F&& f) {
    f("key", &MetaEntry::Key);
    f("levels,omitempty", &MetaEntry::Levels);
    f("vehicles,omitempty", &MetaEntry::Vehicles);
  }
};
using MetaCache = std::map<std::string, MetaEntry>;

using Translations = std::unordered_map<std::string, std::string>;

// The translation of a key, or the key itself; "" for "".
std::string translate(const Translations& tr, const std::string& key);
// Like translate, but "" for an untranslated translation key (a dot, no
// blank) and for the text "empty", so plain words pass and keys never show.
std::string translateOrEmpty(const Translations& tr, const std::string& key);

// The game folder's translations: "en-US", then the language's own locale on top.
Translations readTranslations(const std::filesystem::path& gameFolder, const std::string& language);

// Reading archives.
std::vector<Level> scanLevelZip(const Archive& archive);
std::vector<Vehicle> scanVehicleZip(const Archive& archive);
std::vector<std::string> guessLevelPreviews(const Archive& archive, const std::string& dir);
std::vector<Level> dedupeLevels(std::vector<Level> levels);
std::vector<Vehicle> dedupeVehicles(std::vector<Vehicle> vehicles);

// The key that tells whether an archive changed: path, modification time, size.
std::string metaKey(const std::filesystem::path& archive);
MetaCache loadMetaCache(const std::filesystem::path& file);

struct ScanResult {
  std::vector<Level> levels;
  std::vector<Vehicle> vehicles;
  size_t archivesRead = 0;       // archives opened and read
  size_t archivesFromCache = 0;  // unchanged archives taken from the metadata cache
  std::shared_ptr<const ScanFiles> files;  // every archive's file list, in load order
};
// Scans the game folder's content archives and the given mod archives, six
// at a time, with the metadata cache file.
ScanResult scanContent(const std::filesystem::path& gameFolder, const std::vector<std::string>& modZips,
                       const std::filesystem::path& metaFile);

// The process-wide catalogue. The lists are swapped in under the write lock
// only when a scan is done, so readers never see half a catalogue.
struct GameData {
  mutable std::shared_mutex mu;
  std::string Path;
  std::string Version;
  std::vector<Level> Levels;
  std::vector<Vehicle> Vehicles;
  std::unordered_map<std::string, size_t> levelBy;  // lower-cased ID -> index in Levels
  std::unordered_map<std::string, size_t> vehBy;    // lower-cased Model -> index in Vehicles
  Translations tr;
  std::string trLang;
  bool Loaded = false;
  bool Loading = false;
  bool reload = false;
  std::string Err;

  // (Re)builds the whole catalogue; a load asked for while one runs is
  // folded into exactly one more load after it.
  void Load();
  std::optional<Level> level(const std::string& id) const;
  std::optional<Vehicle> vehicle(const std::string& model) const;
  std::string T(const std::string& key) const;
  std::string Tor(const std::string& key) const;
  // The caller holds the write lock.
  void loadTranslations(const std::string& language);
};

GameData& gameData();

}  // namespace varnix
