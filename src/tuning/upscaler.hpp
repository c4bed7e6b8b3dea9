#pragma once
// ReShade, its add-ons, the CAS sharpening of its preset and the upscaler
// add-on's configuration, all in the game's Bin64 folder, and /api/upscaler.
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"

namespace varnix {

// The sharpening technique of the CAS shader as ReShade's preset lists it.
inline constexpr const char* kCASTechnique = "CAS@CAS.fx";

inline constexpr const char* kCASMissing =
    "CAS.fx (AMD FidelityFX) wurde in reshade-shaders nicht gefunden – bitte ReShade mit den Standard-Shadern "
    "(SweetFX) installieren.";

// Held around every change of the Bin64 files.
std::mutex& upscalerLock();

struct addonInfo {
  std::string Name;
  std::string File;
  bool Enabled = false;

  template <class F>
  static void fields(F&& f) {
    f("name", &addonInfo::Name);
    f("file", &addonInfo::File);
    f("enabled", &addonInfo::Enabled);
  }
};

struct fsrPatch {
  std::optional<bool> Enabled;
  std::optional<double> Sharpening;
  std::optional<double> Contrast;
};

// The game runs as a native Linux program: no ReShade and no DLSS apply.
bool nativeLinuxGame(const std::filesystem::path& gameFolder);

std::vector<addonInfo> listAddons(const std::filesystem::path& bin);
std::filesystem::path reshadePresetPath(const std::filesystem::path& bin);
std::filesystem::path findCAS(const std::filesystem::path& bin);
Json fsrState(const std::filesystem::path& bin);
std::expected<void, std::string> writeFSR(const std::filesystem::path& bin, const fsrPatch& patch);
std::expected<void, std::string> writeDlssCfg(const std::filesystem::path& path,
                                              const std::vector<std::pair<std::string, std::string>>& values);
std::expected<void, std::string> setReshade(const std::filesystem::path& bin, bool on);
std::expected<void, std::string> setAddon(const std::filesystem::path& bin, const std::string& name, bool enabled);

// The state report; `gameFolder` empty means no game folder.
Json upscalerState(const std::filesystem::path& gameFolder);
Json upscalerState();

// The POST steps in order; the first error ends them.
std::expected<void, std::string> applyUpscalerRequest(const std::filesystem::path& gameFolder, const Json& body);

void handleUpscaler(const Request& req, Response& res);

// Replaces `path` by `text` keeping the old bytes as ".launcher-backup";
// refuses a file that exists but cannot be read or is not text.
std::expected<void, std::string> rewriteGameTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace varnix
