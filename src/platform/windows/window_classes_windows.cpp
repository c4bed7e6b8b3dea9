// The window classes the window rules know on Windows, compared exactly.
#include <array>

#include "platform/window_rules.hpp"

namespace varnix::platform {

namespace {

constexpr std::array<std::string_view, 1> kBrowserClasses = {"Chrome_WidgetWin_1"};

// Notepad, Explorer folder windows, Chromium-family browsers, consoles,
// Firefox and Windows Terminal: never the game, whatever the title.
constexpr std::array<std::string_view, 7> kExcludedGameClasses = {
    "Notepad",           "CabinetWClass",      "ExploreWClass",
    "Chrome_WidgetWin_1", "ConsoleWindowClass", "MozillaWindowClass",
    "CASCADIA_HOSTING_WINDOW_CLASS",
};

}  // namespace

std::span<const std::string_view> excludedGameWindowClasses() { return kExcludedGameClasses; }
std::span<const std::string_view> browserWindowClasses() { return kBrowserClasses; }

bool windowClassIn(std::string_view className, std::span<const std::string_view> classes) {
  for (std::string_view c : classes) {
    if (c == className) return true;
  }
  return false;
}

}  // namespace varnix::platform
