#pragma once
// How the launcher recognises its own windows and the game's among all
// top-level windows. Pure functions over a window list, so that the rules work
// (and are tested) without a desktop.
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace varnix::platform {

// Window classes of the system's programs: classes never taken for the game
// (text editors, file managers, browsers, terminals) and the classes of the
// Chromium-family browser windows that show the launcher's pages.
struct WindowClassRules {
  std::span<const std::string_view> excludedGame;
  std::span<const std::string_view> browser;
  bool ignoreCase = false;
};
const WindowClassRules& linuxWindowClasses();    // X11 classes, any case
const WindowClassRules& windowsWindowClasses();  // registered classes, exact
// The set of the desktop this program runs on (supplied by the backend).
const WindowClassRules& systemWindowClasses();
// Whether `className` is one of `classes`.
bool windowClassIn(std::string_view className, std::span<const std::string_view> classes, bool ignoreCase);

inline constexpr std::string_view kLauncherTitle = "Varnix.drive";

bool isGameWindowTitle(std::string_view title);
bool isGameWindow(const winInfo& w, const WindowClassRules& classes = systemWindowClasses());
bool isLauncherWindow(const winInfo& w);  // title contains "Varnix.drive"
// ... and the window is the browser's.
bool isLauncherBrowserWindow(const winInfo& w, const WindowClassRules& classes = systemWindowClasses());
bool isBrowserWindow(const winInfo& w, const WindowClassRules& classes = systemWindowClasses());

std::vector<winInfo> selectGameWindows(const std::vector<winInfo>& windows,
                                       const WindowClassRules& classes = systemWindowClasses());
std::vector<winInfo> selectLauncherWindows(const std::vector<winInfo>& windows);
std::vector<winInfo> selectLauncherBrowserWindows(const std::vector<winInfo>& windows,
                                                  const WindowClassRules& classes = systemWindowClasses());
// The owner of the first game window that has one; 0 if none.
uint32_t firstGameProcessID(const std::vector<winInfo>& windows,
                            const WindowClassRules& classes = systemWindowClasses());
bool containsWindow(const std::vector<winInfo>& windows, WindowId w);

}  // namespace varnix::platform
