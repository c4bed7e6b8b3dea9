#pragma once
// How the launcher recognises its own windows and the game's among all
// top-level windows. Pure functions over a window list, so that the rules work
// (and are tested) without a desktop.
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace varnix::platform {

// Window classes of the system's programs, supplied by the backend:
// classes never taken for the game (text editors, file managers, browsers,
// terminals) and the classes of the Chromium-family browser windows that show
// the launcher's pages.
std::span<const std::string_view> excludedGameWindowClasses();
std::span<const std::string_view> browserWindowClasses();
// Whether `className` is one of `classes` (the backend's spelling rules apply).
bool windowClassIn(std::string_view className, std::span<const std::string_view> classes);

inline constexpr std::string_view kLauncherTitle = "Varnix.drive";

bool isGameWindowTitle(std::string_view title);
bool isGameWindow(const winInfo& w);
bool isLauncherWindow(const winInfo& w);      // title contains "Varnix.drive"
bool isLauncherBrowserWindow(const winInfo& w);  // ... and the window is the browser's

std::vector<winInfo> selectGameWindows(const std::vector<winInfo>& windows);
std::vector<winInfo> selectLauncherWindows(const std::vector<winInfo>& windows);
std::vector<winInfo> selectLauncherBrowserWindows(const std::vector<winInfo>& windows);
// The owner of the first game window that has one; 0 if none.
uint32_t firstGameProcessID(const std::vector<winInfo>& windows);
bool containsWindow(const std::vector<winInfo>& windows, WindowId w);

}  // namespace varnix::platform
