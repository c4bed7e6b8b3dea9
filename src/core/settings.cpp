#include "core/settings.hpp"

#include <cctype>
#include <unordered_map>

#include "core/files.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"

namespace varnix {

namespace {
// settings.json holds the BeamMP keys: owner-only, like its copies.
constexpr unsigned kPrivateMode = 0600;

// The reader's error cut down to where it happened ("Ungültiges JSON bei
// Zeichen 17", "Falscher Typ für "uiScale""): its explanation may quote the
// text it read.
std::string damagePlace(const std::string& error) {
  for (std::string_view prefix : {"Ungültiges JSON bei Zeichen ", "Falscher Typ für \""}) {
    if (!error.starts_with(prefix)) continue;
    size_t end = prefix.size();
    if (prefix.back() == '"') {
      end = error.find('"', end);
      return end == std::string::npos ? std::string(prefix) + "…\"" : error.substr(0, end + 1);
    }
    while (end < error.size() && std::isdigit(static_cast<unsigned char>(error[end]))) ++end;
    return error.substr(0, end);
  }
  return "ungültiger Inhalt";
}
}  // namespace

Settings defaultSettings() {
  Settings s;
  s.Language = "en";
  s.Accent = kDefaultAccent;
  s.Animations = "full";
  s.BgMotion = true;
  s.WindowMode = "default";
  s.AfterLaunch = "minimize";
  s.AutoJoin = true;
  s.AutoRotate = true;
  s.Textures = true;
  s.Quality = "high";
  s.Shadows = true;
  s.ServerRefresh = 60;
  s.EnvTime = -1;
  s.EnvWeather = "default";
  s.UIScale = 3;
  s.Favorites = std::vector<std::string>{};
  s.PaintIndex = std::map<std::string, std::string>{};
  s.ThumbCacheMB = 1024;
  return s;
}

void repairSettings(Settings& s) {
  if (!s.Favorites) s.Favorites = std::vector<std::string>{};
  if (s.ThemeV < 2) {
    // Older files get the accent colour of the current theme once.
    s.Accent = kDefaultAccent;
    s.ThemeV = 2;
  }
  if (s.UIScale < 1 || s.UIScale > 6) s.UIScale = 3;
  if (!s.PaintIndex) s.PaintIndex = std::map<std::string, std::string>{};
}

std::expected<Settings, std::string> parseSettingsFile(std::string_view text) {
  auto json = Json::parse(text);
  if (!json) return std::unexpected(json.error());
  Settings s = defaultSettings();
  if (auto r = fromJson(*json, s, "settings"); !r) return std::unexpected(r.error());
  repairSettings(s);
  return s;
}

std::expected<Settings, std::string> mergeSettings(const Settings& current, const Json& posted) {
  Json merged = toJson(current);
  // One look-up per posted member: a body of many thousand keys is merged in
  // linear time. Keys the record does not have would be dropped by the
  // decoding below, so they are skipped here.
  std::unordered_map<std::string_view, Json*> byKey;
  for (auto& [key, value] : merged.members()) byKey.emplace(key, &value);
  for (const auto& [key, value] : posted.members()) {
    if (auto it = byKey.find(key); it != byKey.end()) *it->second = value;
  }
  Settings fresh{};  // zero values: a posted null clears the field
  if (auto r = fromJson(merged, fresh, "settings"); !r) return std::unexpected(r.error());
  return fresh;
}

void SettingsStore::load() {
  std::lock_guard lock(mutex_);
  Settings s = defaultSettings();
  if (auto text = readFile(file_)) {
    if (auto parsed = parseSettingsFile(*text)) {
      s = std::move(*parsed);
    } else {
      // The file holds the BeamMP keys: the message names the place of the
      // damage, never the file's content.
      logf("settings: {} is damaged ({}), starting from defaults", file_.string(), damagePlace(parsed.error()));
      auto broken = file_;
      broken += ".broken";
      if (auto w = writeFileDirect(broken, *text, kPrivateMode); !w) logf("settings: {}", w.error());
    }
  }
  repairSettings(s);
  live_ = std::move(s);
}

Settings SettingsStore::get() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void SettingsStore::update(const std::function<void(Settings&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(live_);
  }
  if (auto r = save(); !r) logf("settings: {}", r.error());
}

std::expected<void, std::string> SettingsStore::save() {
  std::lock_guard saveLock(saveMutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = toJson(live_).dumpIndented("  ");
  }
  return writeFileSafe(file_, text, kPrivateMode);
}

SettingsStore& settingsStore() {
  static SettingsStore store(settingsFile());
  return store;
}

}  // namespace varnix
