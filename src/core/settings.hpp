#pragma once
// The launcher's settings: one process-wide record, stored as settings.json.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace varnix {

// The launcher's accent colour until the user picks another.
inline constexpr std::string_view kDefaultAccent = "#ff6b1a";

// A value-initialised record holds zero values; defaultSettings() the defaults.
struct Settings {
  std::string GamePath;
  std::string UserPath;
  std::string BeamMPPath;
  std::string Language;
  std::string Accent;
  bool SkipIntro = false;
  std::string Animations;
  bool BgMotion = false;
  std::string WindowMode;
  bool SafeMode = false;
  bool ConsoleLog = false;
  std::string ExtraArgs;
  std::string AfterLaunch;
  bool AutoJoin = false;
  bool ShowAux = false;
  bool AutoRotate = false;
  bool Textures = false;
  std::string Quality;
  bool Shadows = false;
  int64_t ServerRefresh = 0;
  int64_t EnvTime = 0;
  std::string EnvWeather;
  std::optional<std::map<std::string, Json>> EnvX;  // further environment values, or null
  std::string LastLevel;
  std::string LastModel;
  std::string LastConfig;
  std::string LastSpawn;
  std::string LastPage;
  std::string BeamMPAuthKey;
  std::string BeamMPAutoKey;
  bool NoInGameMenu = false;
  bool VROnStart = false;
  bool NoOnlineCount = false;
  int64_t UIScale = 0;
  bool AutoUpdate = false;
  std::string SkipVersion;
  std::string UpdateURL;
  bool PerfMode = false;
  bool TutorialDone = false;
  std::optional<std::vector<std::string>> SPProfiles;
  std::string MPLevel;
  std::string MPModel;
  std::string MPConfig;
  int64_t ThemeV = 0;
  std::optional<std::vector<std::string>> Favorites;
  std::optional<std::map<std::string, std::string>> PaintIndex;
  int64_t ThumbCacheMB = 0;  // cap of the thumbnail folder in MiB
  int64_t ModMaxBytes = 0;  // largest mod upload or download; 0: 8 GiB

  template <class F>
  static void fields(F&& f) {
    f("gamePath", &Settings::GamePath);
    f("userPath", &Settings::UserPath);
    f("beammpPath", &Settings::BeamMPPath);
    f("language", &Settings::Language);
    f("accent", &Settings::Accent);
    f("skipIntro", &Settings::SkipIntro);
    f("animations", &Settings::Animations);
    f("bgMotion", &Settings::BgMotion);
    f("windowMode", &Settings::WindowMode);
    f("safeMode", &Settings::SafeMode);
    f("consoleLog", &Settings::ConsoleLog);
    f("extraArgs", &Settings::ExtraArgs);
    f("afterLaunch", &Settings::AfterLaunch);
    f("autoJoin", &Settings::AutoJoin);
    f("showAux", &Settings::ShowAux);
    f("autoRotate", &Settings::AutoRotate);
    f("textures", &Settings::Textures);
    f("quality", &Settings::Quality);
    f("shadows", &Settings::Shadows);
    f("serverRefresh", &Settings::ServerRefresh);
    f("envTime", &Settings::EnvTime);
    f("envWeather", &Settings::EnvWeather);
    f("envX", &Settings::EnvX);
    f("lastLevel", &Settings::LastLevel);
    f("lastModel", &Settings::LastModel);
    f("lastConfig", &Settings::LastConfig);
    f("lastSpawn", &Settings::LastSpawn);
    f("lastPage", &Settings::LastPage);
    f("beammpAuthKey", &Settings::BeamMPAuthKey);
    f("beammpAutoKey", &Settings::BeamMPAutoKey);
    f("noInGameMenu", &Settings::NoInGameMenu);
    f("vrOnStart", &Settings::VROnStart);
    f("noOnlineCount", &Settings::NoOnlineCount);
    f("uiScale", &Settings::UIScale);
    f("autoUpdate", &Settings::AutoUpdate);
    f("skipVersion", &Settings::SkipVersion);
    f("updateUrl", &Settings::UpdateURL);
    f("perfMode", &Settings::PerfMode);
    f("tutorialDone", &Settings::TutorialDone);
    f("spProfiles", &Settings::SPProfiles);
    f("mpLevel", &Settings::MPLevel);
    f("mpModel", &Settings::MPModel);
    f("mpConfig", &Settings::MPConfig);
    f("themeV", &Settings::ThemeV);
    f("favorites", &Settings::Favorites);
    f("paints", &Settings::PaintIndex);
    f("thumbCacheMB", &Settings::ThumbCacheMB);
    f("modMaxBytes", &Settings::ModMaxBytes);
  }
};

Settings defaultSettings();

// Parses a settings file over the defaults and applies the load-time repairs.
// An error means the text is not JSON or has a value of the wrong type.
std::expected<Settings, std::string> parseSettingsFile(std::string_view text);
void repairSettings(Settings& s);

// Merges posted members into a record the way POST /api/settings does: each
// posted member replaces the member of that key as a whole, unknown keys are
// dropped, a value of the wrong type is an error and changes nothing.
std::expected<Settings, std::string> mergeSettings(const Settings& current, const Json& posted);

// The settings record with its file. One lock guards the record; the save
// lock, always taken first, keeps two saves from writing at the same time.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Loads or creates the record; never fails (an unreadable file is kept as
  // settings.json.broken and the defaults are used).
  void load();
  Settings get() const;
  // Runs `change` on the live record under the lock, then saves. The change
  // function must not call back into the store.
  void update(const std::function<void(Settings&)>& change);
  std::expected<void, std::string> save();
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::mutex saveMutex_;
  Settings live_ = defaultSettings();
};

// The process-wide store (settings.json in the data folder).
SettingsStore& settingsStore();
inline void loadSettings() { settingsStore().load(); }
inline Settings getSettings() { return settingsStore().get(); }
inline void updateSettings(const std::function<void(Settings&)>& change) { settingsStore().update(change); }
inline std::expected<void, std::string> saveSettings() { return settingsStore().save(); }

}  // namespace varnix
