/*
 * Sorts window snapshots into game, launcher and other windows by title and class. The
 * single-window tests combine a title check with a class look-up in the given rules, and the list
 * functions filter through those tests, so a changed test also changes the lists and the process
 * look-up.
 */
#include "platform/window_rules.hpp"

#include <algorithm>

namespace varnix::platform {

bool isGameWindowTitle(std::string_view title) {
  // Case counts and the match is at the start only; the spaces in the last prefix keep
  // "BeamNG-drive" out.
  for (std::string_view prefix : {"BeamNG.drive", "BeamNG.tech", "BeamNG - "}) {
    if (title.starts_with(prefix)) return true;
  }
  return false;
}

bool isGameWindow(const winInfo& w, const WindowClassRules& classes) {
  // An excluded class outweighs a matching title: "BeamNG.drive - notes.txt" in Gedit is no game.
  return !windowClassIn(w.className, classes.excludedGame, classes.ignoreCase) && isGameWindowTitle(w.title);
}

// Searched anywhere in the title, as in "Startseite - Varnix.drive".
bool isLauncherWindow(const winInfo& w) { return w.title.find(kLauncherTitle) != std::string::npos; }

bool isBrowserWindow(const winInfo& w, const WindowClassRules& classes) {
  return windowClassIn(w.className, classes.browser, classes.ignoreCase);
}

bool isLauncherBrowserWindow(const winInfo& w, const WindowClassRules& classes) {
  return isLauncherWindow(w) && isBrowserWindow(w, classes);
}

namespace {
// Copies the matches in their input order.
template <class Pred>
std::vector<winInfo> selectWhere(const std::vector<winInfo>& windows, Pred pred) {
  std::vector<winInfo> out;
  std::copy_if(windows.begin(), windows.end(), std::back_inserter(out), pred);
  return out;
}
}  // namespace

std::vector<winInfo> selectGameWindows(const std::vector<winInfo>& windows, const WindowClassRules& classes) {
  return selectWhere(windows, [&](const winInfo& w) { return isGameWindow(w, classes); });
}

std::vector<winInfo> selectLauncherWindows(const std::vector<winInfo>& windows) {
  return selectWhere(windows, [](const winInfo& w) { return isLauncherWindow(w); });
}

std::vector<winInfo> selectLauncherBrowserWindows(const std::vector<winInfo>& windows,
                                                  const WindowClassRules& classes) {
  return selectWhere(windows, [&](const winInfo& w) { return isLauncherBrowserWindow(w, classes); });
}

uint32_t firstGameProcessID(const std::vector<winInfo>& windows, const WindowClassRules& classes) {
  for (const auto& w : windows) {
    // A game window with unknown owner is passed over, so pids 0 and 33 give 33.
    if (w.pid != 0 && isGameWindow(w, classes)) return w.pid;
  }
  return 0;
}

bool containsWindow(const std::vector<winInfo>& windows, WindowId w) {
  // 0 means no window and never matches, even if an entry holds it.
  return w != 0 && std::any_of(windows.begin(), windows.end(), [w](const winInfo& i) { return i.hwnd == w; });
}

}  // namespace varnix::platform
