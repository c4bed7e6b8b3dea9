// Installing the page files into the game and keeping them there.
#include "ingame/overlay_files.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/ui_source.hpp"
#include "ingame/bridge.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// What one installed file must hold, and how it looked when it last did.
struct Expected {
  std::string bytes;
  std::optional<platform::FileInfo> seen;
};

// The repair's record, guarded by expectMu; `lastLogged` is the set of
// broken files the repair last reported, so that a file the repair cannot
// put back is not reported again every 2 s.
std::mutex expectMu;
std::map<std::string, Expected> expected;
std::vector<std::string> lastLogged;

std::atomic<bool> repairRunning{false};

bool sameInfo(const std::optional<platform::FileInfo>& a, const platform::FileInfo& b) {
  return a && a->size == b.size && a->modified == b.modified;
}

// Checks one recorded file; true when it is missing or changed.
bool isBroken(const std::string& path, Expected& e) {
  auto info = platform::fileInfo(path);
  if (!info || info->size != e.bytes.size()) return true;
  if (sameInfo(e.seen, *info)) return false;
  auto text = readFile(path);
  if (!text || *text != e.bytes) return true;
  e.seen = info;
  return false;
}

void repair(const std::vector<std::string>& names, bool reinstall) {
  struct ClearFlag {
    ~ClearFlag() { repairRunning.store(false); }
  } clearFlag;
  const std::string user = userPath();
  if (user.empty()) return;
  bool report = false;
  {
    std::lock_guard lock(expectMu);
    report = names != lastLogged;
    lastLogged = names;
  }
  if (report) {
    logLine("Pausenmenü-Dateien fehlen (vom Spiel verschoben) – werden neu geschrieben");
    logf("Pausenmenü: {}", fmt::join(names, ", "));
  }
  for (const std::string& name : names) {
    const fs::path path = fs::path(user) / name;
    std::string bytes;
    {
      std::lock_guard lock(expectMu);
      auto it = expected.find(path.string());
      if (it == expected.end()) continue;
      bytes = it->second.bytes;
    }
    installOverlayFile(path, bytes);
  }
  if (reinstall) installOverlayFiles();
}

}  // namespace

std::string overlayDir() {
  const std::string user = userPath();
  if (user.empty()) return "";
  return (fs::path(user) / "ui" / "varnix").string();
}

bool isOverlayPageFile(std::string_view path) {
  return path == "pause.html" || path == "loading.html" || path.starts_with("js/") || path.starts_with("css/") ||
         path.starts_with("fonts/");
}

void expectOverlayFile(const fs::path& path, std::string_view bytes) {
  auto info = platform::fileInfo(path);
  std::lock_guard lock(expectMu);
  Expected& e = expected[path.string()];
  if (e.bytes != bytes) e.bytes.assign(bytes);
  e.seen = info;
}

bool installOverlayFile(const fs::path& path, std::string_view bytes) {
  auto current = readFile(path);
  if (current && *current == bytes) {
    expectOverlayFile(path, bytes);
    return false;
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (!igWriteFile(path.string(), bytes)) return false;
  expectOverlayFile(path, bytes);
  return true;
}

void forgetOverlayFiles() {
  std::lock_guard lock(expectMu);
  expected.clear();
  lastLogged.clear();
}

int installOverlayFiles() {
  const std::string dir = overlayDir();
  if (dir.empty()) return 0;
  int written = 0;
  for (const UiFile& f : uiSource()) {
    if (!isOverlayPageFile(f.path)) continue;
    if (installOverlayFile(fs::path(dir) / f.path, f.data)) ++written;
  }
  if (written > 0) logf("Pausenmenü: {} Dateien nach {} kopiert", written, dir);
  writeOverlayData();
  return written;
}

std::vector<std::string> brokenOverlayFiles() {
  const std::string user = userPath();
  std::vector<std::string> out;
  if (user.empty()) return out;
  const fs::path root(user);
  std::lock_guard lock(expectMu);
  for (auto& [path, e] : expected) {
    const fs::path p(path);
    const fs::path rel = p.lexically_relative(root);
    // Files of another user folder (the setting changed) are left alone.
    if (rel.empty() || rel.begin()->string() == "..") continue;
    if (isBroken(path, e)) out.push_back(rel.generic_string());
  }
  return out;
}

void ensureOverlayFiles() {
  if (userPath().empty() || getSettings().NoInGameMenu) return;
  std::vector<std::string> broken = brokenOverlayFiles();
  // Nothing was installed by this run yet: the two files the pages cannot do
  // without are checked by name, and a full install puts them in.
  bool reinstall = false;
  const fs::path dir = overlayDir();
  {
    std::lock_guard lock(expectMu);
    reinstall = !expected.contains((dir / "pause.html").string());
  }
  std::error_code ec;
  reinstall = reinstall && (!fs::exists(dir / "pause.html", ec) || !fs::exists(dir / "data.json", ec));
  if (broken.empty() && !reinstall) {
    std::lock_guard lock(expectMu);
    lastLogged.clear();
    return;
  }
  if (reinstall && broken.empty()) broken.push_back("ui/varnix/pause.html");
  if (repairRunning.exchange(true)) return;
  std::thread(repair, std::move(broken), reinstall).detach();
}

}  // namespace varnix
