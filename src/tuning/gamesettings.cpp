/*
 * Reads the game's setting descriptions and layers the cloud and local settings files over them to
 * form one view, and stores posted values back into the file each setting belongs to. The first
 * element of a defaults array decides the target file, the second supplies the value shown when
 * neither file has one. handleGameSettings holds gameSettingsLock across storing and the view that
 * follows, so the reply matches what was written. readKV stands apart and parses plain key=value
 * text.
 */
#include "tuning/gamesettings.hpp"

#include <fstream>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "mods/game_running.hpp"
#include "mods/moddb.hpp"
#include "tuning/upscaler.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// A missing or damaged file contributes nothing to a view.
JSONMap readForView(const fs::path& path) { return readJSONMapChecked(path).value_or(JSONMap{}); }

}  // namespace

fs::path tuningGameFolder() {
  std::string folder = catalogueStatus().gamePath;
  if (folder.empty()) folder = detectGamePath();
  return folder;
}

std::mutex& gameSettingsLock() {
  static std::mutex mu;
  return mu;
}

// Any failure gives an empty map, not an error. storeGameSettings then finds no kind for a name
// and puts it into the local file.
JSONMap settingDefaults(const fs::path& gameFolder) {
  JSONMap defaults;
  if (gameFolder.empty()) return defaults;
  auto text = readFile(gameFolder / "settings" / "defaults.json");
  if (!text) return defaults;
  LenientResult parsed = ParseLenient(*text);
  if (!parsed.error.empty() || !parsed.value.isObject()) return defaults;
  for (const auto& [name, value] : parsed.value.members()) {
    if (value.isArray() && !value.items().empty()) defaults[name] = value;
  }
  return defaults;
}

JSONMap settingDefaults() { return settingDefaults(tuningGameFolder()); }

// A number or boolean is turned into text as well; since it matches neither "cloud" nor "discard",
// the setting goes to the local file.
std::string storageKind(const Json& defaultsEntry) {
  if (!defaultsEntry.isArray() || defaultsEntry.items().empty()) return {};
  const Json& kind = defaultsEntry.items().front();
  if (kind.isString() || kind.isNumber() || kind.isBool()) return asStr(kind);
  return {};
}

GameSettingsPaths gameSettingsPaths(const fs::path& userFolder) {
  if (userFolder.empty()) return {};
  return {userFolder / "settings" / "settings.json", userFolder / "settings" / "cloud" / "settings.json"};
}

GameSettingsPaths gameSettingsPaths() { return gameSettingsPaths(userPath()); }

KVFile readKV(const fs::path& path) {
  KVFile kv;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kv;
  // Tells an empty file from one that could not be opened, as both leave keys and values empty.
  kv.opened = true;
  constexpr size_t kMaxLine = 64 * 1024;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > kMaxLine) {
      // Lines read before the long one stay in the result. A line of exactly 65536 bytes is still
      // accepted.
      kv.complete = false;
      break;
    }
    // The stream is binary, so trimming also removes the carriage return of Windows line ends.
    const std::string t = std::string(trimAscii(line));
    // Only the first equals sign splits: "a = b = c" gives key "a" and value "b = c". A line
    // without one, or starting with one, is skipped.
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string key = std::string(trimAscii(std::string_view(t).substr(0, eq)));
    kv.keys.push_back(key);
    kv.values[key] = trimAscii(std::string_view(t).substr(eq + 1));
  }
  return kv;
}

Json gameSettingsValues(const JSONMap& defaults, const GameSettingsPaths& paths) {
  JSONMap values;
  for (const auto& [name, entry] : defaults) {
    // An array with just the storage kind has no default value, so the setting appears only if one
    // of the files sets it.
    if (entry.items().size() >= 2) values[name] = entry.items()[1];
  }
  // Later files overwrite earlier ones, so the order matters: a name in both files shows its local
  // value.
  for (const fs::path& file : {paths.cloud, paths.local}) {
    for (auto& [name, value] : readForView(file)) values[name] = std::move(value);
  }
  Json view = Json::object();
  for (auto& [name, value] : values) view.members().emplace_back(name, std::move(value));
  return view;
}

std::expected<std::vector<std::string>, std::string> storeGameSettings(const JSONMap& defaults,
                                                                       const GameSettingsPaths& paths,
                                                                       const Json& posted) {
  // Both files are read before anything changes, so a damaged cloud file stops the request before
  // the local one is written.
  auto local = readJSONMapChecked(paths.local);
  if (!local) return std::unexpected(local.error());
  auto cloud = readJSONMapChecked(paths.cloud);
  if (!cloud) return std::unexpected(cloud.error());
  const JSONMap localBefore = *local, cloudBefore = *cloud;

  std::vector<std::string> stored;
  for (const auto& [name, value] : posted.members()) {
    auto entry = defaults.find(name);
    // A name missing from the defaults has an empty kind and is stored locally.
    const std::string kind = entry == defaults.end() ? std::string() : storageKind(entry->second);
    // Dropped without an error; the caller can tell by its absence from the returned names.
    if (kind == "discard") continue;
    (kind == "cloud" ? *cloud : *local)[name] = value;
    stored.push_back(name);
  }
  // A request that changes nothing leaves the files and their backups alone.
  if (*local != localBefore) {
    if (auto written = writeJSONMap(paths.local, *local); !written) return std::unexpected(written.error());
  }
  if (*cloud != cloudBefore) {
    if (auto written = writeJSONMap(paths.cloud, *cloud); !written) return std::unexpected(written.error());
  }
  return stored;
}

void handleGameSettings(const Request& req, Response& res) {
  std::lock_guard lock(gameSettingsLock());
  const GameSettingsPaths paths = gameSettingsPaths();
  // The paths are both empty without a user folder, so testing one is enough.
  if (paths.local.empty()) return jsonErr(res, 400, kUserFolderMissing);
  const JSONMap defaults = settingDefaults();
  // errGameRunning holds an error while the game runs, hence the negation. Running blocks only a
  // POST; other requests still get the view with this flag.
  const bool running = !errGameRunning().has_value();
  if (req.method == "POST") {
    if (running) return jsonErr(res, 409, kGameRunningMessage);
    auto posted = Json::parse(req.body);
    if (!posted) return jsonErr(res, 400, posted.error());
    if (!posted->isObject()) return jsonErr(res, 400, "Die Spiel-Einstellungen müssen ein JSON-Objekt sein.");
    auto stored = storeGameSettings(defaults, paths, *posted);
    if (!stored) {
      logf("game settings: {}", stored.error());
      return jsonErr(res, 500, stored.error());
    }
  }
  Json view = Json::object();
  view.set("files", Json(Json::Array{paths.local.string(), paths.cloud.string()}));
  view.set("running", running);
  view.set("upscaler", upscalerState());
  // Reads the files again, so after a POST the view includes the values just stored.
  view.set("values", gameSettingsValues(defaults, paths));
  writeJSON(res, view);
}

}  // namespace varnix
