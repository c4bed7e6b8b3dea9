/*
 * Maps short keys from requests to links, folders and dialogs and carries them out through one
 * replaceable table of shell functions. An unknown link key is refused with 400, whereas
 * handleOpen answers "ok" whether or not something was opened. A path chosen in a dialog passes
 * through settleBrowsedPath before it is answered, so the page gets the folder the launcher can
 * work with.
 */
#include "services/shell_api.hpp"

#include <array>
#include <utility>

#include "catalogue/detect.hpp"
#include "core/paths.hpp"
#include "core/subsystems.hpp"
#include "ingame/links.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace varnix {

// Returns a reference to the one table of the process, so an assignment through it changes what
// all handlers call. There is no lock around it.
ShellOps& shellOps() {
  static ShellOps ops{
      .openDefault = platform::openDefault,
      .openFolder = platform::openFolder,
      .selectInExplorer = platform::selectInExplorer,
      .browseDialog = platform::browseDialog,
  };
  return ops;
}

std::string openTargetURL(const std::string& what) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPages = {{
      {"repo", "https://www.beamng.com/resources/"},
      {"beammp", "https://beammp.com/"},
      {"beammpsite", "https://beammp.com/"},
      {"keymaster", "https://keymaster.beammp.com/"},
      {"vcredist", "https://aka.ms/vs/17/release/vc_redist.x64.exe"},
  }};
  // The comparison is exact and case-sensitive; an unknown key falls through to the empty string.
  for (const auto& [key, url] : kPages) {
    if (key == what) return std::string(url);
  }
  return {};
}

Json settleBrowsedPath(const std::string& kind, const std::string& chosen) {
  Json out = Json::object();
  std::string path = chosen;
  if (!chosen.empty() && kind == "folder") {
    // Someone who picks Bin64 or a folder inside the game still ends at the
    // installation folder; only two levels up are tried.
    fs::path p(chosen);
    // For game/Bin64/a the rounds test a, Bin64 and then game, which is the last one. When none
    // fits, path keeps the folder as it was chosen.
    for (int up = 0; up < 3; ++up) {
      if (validGamePath(p.string())) {
        path = p.string();
        break;
      }
      // A root folder is its own parent, and a bare relative name has none; both end the climb.
      if (!p.has_parent_path() || p.parent_path() == p) break;
      p = p.parent_path();
    }
  } else if (!chosen.empty() && kind == "userfolder") {
    // The game's user-data root holds the real user folder in "current".
    const fs::path current = fs::path(chosen) / "current";
    if (dirExists(current / "settings") || dirExists(current / "mods")) path = current.string();
  }
  out.set("path", path);
  // Judges the settled path, not the chosen one. A cancelled dialog has an empty path and gets no
  // "valid" at all.
  if (!chosen.empty() && kind == "folder") out.set("valid", validGamePath(path));
  return out;
}

void handleOpenURL(const Request& req, Response& res) {
  auto url = linkURL(req.param("k"));
  if (!url) return jsonErr(res, 400, "unbekannter Link");
  callSeam(shellOps().openDefault, *url);
  Json ok = Json::object();
  ok.set("ok", true);
  writeJSON(res, ok);
}

void handleOpen(const Request& req, Response& res) {
  const std::string what = req.param("what");
  const ShellOps& ops = shellOps();
  auto openIfKnown = [&](const std::string& folder) {
    // An empty string means that the folder is not known, so nothing is opened.
    if (!folder.empty()) callSeam(ops.openFolder, fs::path(folder));
  };
  if (what == "game") {
    openIfKnown(catalogueGameFolder());
  } else if (what == "user") {
    openIfKnown(userPath());
  } else if (what == "cache") {
    openIfKnown(cacheDir().string());
  } else if (what == "config") {
    openIfKnown(dataRoot().string());
  } else if (what == "launcher") {
    if (auto exe = exePath(); !exe.empty()) callSeam(ops.selectInExplorer, fs::path(exe));
  } else if (auto url = openTargetURL(what); !url.empty()) {
    callSeam(ops.openDefault, url);
  }
  writeText(res, 200, "ok");
}

void handleBrowse(const Request& req, Response& res) {
  const std::string kind = req.param("kind");
  std::string initial;
  if (kind == "folder") {
    initial = catalogueGameFolder();
  } else if (kind == "userfolder") {
    initial = userPath();
  } else {
    // Any other kind asks for the BeamMP program, so the dialog starts from the detected one.
    initial = detectBeamMP();
  }
  std::string chosen;
  // Without a dialog function chosen stays empty, which the page sees as a cancelled dialog.
  if (shellOps().browseDialog) chosen = shellOps().browseDialog(kind, initial);
  writeJSON(res, settleBrowsedPath(kind, chosen));
}

}  // namespace varnix
