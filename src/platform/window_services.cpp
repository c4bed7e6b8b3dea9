// The launcher's window operations, built on the window primitives and the
// recognition rules.
#include <chrono>
#include <thread>

#include "platform/platform.hpp"
#include "platform/window_rules.hpp"

namespace varnix::platform {

// Answers questions about the game's and the launcher's windows and acts on them, always by
// passing a fresh window listing through the recognition rules, so no list is kept between calls.
// Hiding, closing and maximizing at startup work on launcherWindows(), built from listWindows();
// showing and branding work on launcherWindowsAll(), built from listAllWindows().
std::vector<winInfo> gameWindows() { return selectGameWindows(listWindows()); }

bool gameWindowVisible() {
  for (const auto& w : listWindows()) {
    if (isGameWindow(w)) return true;
  }
  return false;
}

bool gameIsForeground() {
  const WindowId front = foregroundWindow();
  // An id of 0 stands for no foreground window and is answered before the game's windows are
  // listed.
  return front != 0 && containsWindow(gameWindows(), front);
}

uint32_t gameProcessID() { return firstGameProcessID(listWindows()); }

std::vector<winInfo> launcherWindows() { return selectLauncherWindows(listWindows()); }

std::vector<winInfo> launcherWindowsAll() { return selectLauncherBrowserWindows(listAllWindows()); }

void closeLauncherWindows() {
  for (const auto& w : launcherWindows()) closeWindow(w.hwnd);
}

void hideLauncher() {
  for (const auto& w : launcherWindows()) hideWindow(w.hwnd);
}

void showLauncherFront() {
  for (const auto& w : launcherWindowsAll()) {
    showWindow(w.hwnd);
    maximizeWindow(w.hwnd);
    forceForeground(w.hwnd, false);
  }
}

void showLauncherOverGame() {
  for (const auto& w : launcherWindowsAll()) {
    showWindow(w.hwnd);
    forceForeground(w.hwnd, true);
  }
}

void hideLauncherToGame() {
  for (const auto& w : launcherWindows()) {
    setWindowTopmost(w.hwnd, false);
    hideWindow(w.hwnd);
  }
  for (const auto& g : gameWindows()) forceForeground(g.hwnd, false);
}

void maximizeLauncherSoon() {
  using namespace std::chrono_literals;
  // Sixty tries 250 ms apart give the browser about 15 seconds to open its window; after that
  // nothing is maximized or branded.
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::this_thread::sleep_for(250ms);
    auto windows = launcherWindows();
    if (windows.empty()) continue;
    for (const auto& w : windows) maximizeWindow(w.hwnd);
    // Branding sleeps for 5.5 seconds in all, so it runs on its own thread.
    std::thread(brandLauncherWindows).detach();
    return;
  }
}

void brandLauncherWindows() {
  using namespace std::chrono_literals;
  // The pauses add up: passes run at about 0, 1.5 and 5.5 seconds, each with a new listing that
  // picks up later windows.
  for (auto pause : {0ms, 1500ms, 4000ms}) {
    std::this_thread::sleep_for(pause);
    for (const auto& w : launcherWindowsAll()) brandWindow(w.hwnd);
  }
}

}  // namespace varnix::platform
