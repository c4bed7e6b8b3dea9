/*
 * Searches the launcher's own folder for an installer program and serves the endpoint that reports
 * it or starts it. Each request searches the folder anew, so a file added or deleted while the
 * launcher runs is noticed at the next call. The one search result serves both the start and the
 * answer.
 */
#include "multiplayer/beammp_installer.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "catalogue/detect.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

fs::path findBeamMPInstallerIn(const fs::path& folder) {
  if (folder.empty()) return {};
  std::vector<fs::path> candidates;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = lowerAscii(it->path().filename().string());
    // All three tests must pass: "BeamMP_Installer.exe" does after lower-casing, while
    // "BeamMP-Launcher.exe" lacks "install".
    if (!name.ends_with(".exe") || name.find("beammp") == std::string::npos ||
        name.find("install") == std::string::npos)
      continue;
    std::error_code type;
    if (!it->is_regular_file(type)) continue;  // a folder named like one is no installer
    candidates.push_back(it->path());
  }
  if (candidates.empty()) return {};
  // Directory iteration has no set order; taking the smallest name gives the same choice each
  // time.
  return *std::min_element(candidates.begin(), candidates.end(),
                           [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
}

fs::path findBeamMPInstaller() {
  const std::string exe = exePath();
  return exe.empty() ? fs::path() : findBeamMPInstallerIn(fs::path(exe).parent_path());
}

void handleBeamMPInstall(const Request& req, Response& res) {
  const fs::path installer = findBeamMPInstaller();
  if (req.method == "POST") {
    if (installer.empty()) {
      jsonErr(res, 404, "Kein BeamMP-Installer neben dem Launcher gefunden.");
      return;
    }
    if (auto started = platform::runElevatable(installer); !started) {
      jsonErr(res, 500, started.error());
      return;
    }
    logf("beammp: installer started: {}", installer.string());
  }
  // A POST that started the installer falls through to here and gets the same answer as a GET.
  Json out = Json::object();
  out.set("installer", installer.empty() ? std::string(".") : installer.filename().string());
  out.set("hasInstaller", !installer.empty());
  out.set("installed", !detectBeamMP().empty());
  writeJSON(res, out);
}

}  // namespace varnix
