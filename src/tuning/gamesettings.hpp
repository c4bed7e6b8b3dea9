#pragma once
// The game's own settings files: the description of every setting (its
// defaults file), the local and cloud settings files, and /api/gamesettings.
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"
#include "tuning/json_map.hpp"

namespace varnix {

// The game installation folder: the catalogue's, or while the catalogue is
// still loading, the one detection finds; empty when there is none.
std::filesystem::path tuningGameFolder();

// Held around every read-modify-write of the settings files (the settings
// page and performance mode share it).
std::mutex& gameSettingsLock();

// Setting name -> its defaults array (storage kind first, default value
// second); only names whose value is a non-empty array.
JSONMap settingDefaults(const std::filesystem::path& gameFolder);
JSONMap settingDefaults();

// The storage kind of a defaults array as text: "cloud", "discard", or
// anything else for the local file.
std::string storageKind(const Json& defaultsEntry);

struct GameSettingsPaths {
  std::filesystem::path local;
  std::filesystem::path cloud;
};
// Both empty when the user folder is not known.
GameSettingsPaths gameSettingsPaths(const std::filesystem::path& userFolder);
GameSettingsPaths gameSettingsPaths();

// A plain key=value file: keys in file order (repeats kept) and the map of
// last values; both empty when the file cannot be opened. `complete` is
// false when a line longer than 64 KiB ended the reading early.
struct KVFile {
  bool opened = false;
  bool complete = true;
  std::vector<std::string> keys;
  std::map<std::string, std::string> values;
};
KVFile readKV(const std::filesystem::path& path);

// The settings view: defaults, then the cloud file, then the local file.
Json gameSettingsValues(const JSONMap& defaults, const GameSettingsPaths& paths);

// Stores the posted values where their storage kind says. A file whose
// values would not change is not written. Returns the names stored.
std::expected<std::vector<std::string>, std::string> storeGameSettings(const JSONMap& defaults,
                                                                       const GameSettingsPaths& paths,
                                                                       const Json& posted);

void handleGameSettings(const Request& req, Response& res);

}  // namespace varnix
