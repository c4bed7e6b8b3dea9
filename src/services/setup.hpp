#pragma once
// Where the launcher found everything (/api/setup) and the diagnostics
// archive a user can send for support (/api/diagnostics).
#include <ctime>
#include <expected>
#include <filesystem>
#include <string>

#include "core/http.hpp"
#include "core/json.hpp"

namespace varnix {

// The largest piece of the game's log that goes into the archive: its end.
inline constexpr int64_t kGameLogTail = 3145728;

struct DiagnosticsInputs {
  std::string gamePath;
  std::string gameVersion;
  std::string userPath;  // "" without a game user folder
  std::string beammpPath;
  std::string browser;
  std::string system;    // "linux/amd64"
  std::filesystem::path launcherLog;
  Json settings;         // the launcher's settings record as JSON
};

// "Varnix-Diagnose-2025-03-07_14-05.zip" for that local time.
std::string diagnosticsFileName(const std::tm& local);
// Downloads in the home folder, else Desktop there, else the data folder.
std::filesystem::path diagnosticsFolder(const std::filesystem::path& home, const std::filesystem::path& dataRoot);
// The settings with every secret replaced by "(hidden)": any non-empty text
// whose name says key, token or password (the BeamMP keys among them).
Json hideSecrets(Json settings);
// Writes the archive into `folder` through a temporary name; the error is
// only that the archive file could not be created.
std::expected<std::filesystem::path, std::string> writeDiagnostics(const std::filesystem::path& folder,
                                                                   const DiagnosticsInputs& in,
                                                                   const std::tm& local);

Json setupInfo();
void handleSetup(const Request& req, Response& res);
void handleDiagnostics(const Request& req, Response& res);

}  // namespace varnix
