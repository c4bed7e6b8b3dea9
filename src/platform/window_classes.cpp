// The window classes that stand for the programs the window rules know, for
// each desktop the launcher runs on. Plain data, so that both sets are
// checked on every system; the backend names the one it lives with.
#include <array>

#include "core/text.hpp"
#include "platform/window_rules.hpp"

namespace varnix::platform {

namespace {

// X11: the class part of WM_CLASS. Compared without regard to case, since the
// same program spells its class differently between versions.
constexpr std::array<std::string_view, 8> kLinuxBrowserClasses = {
    "Chromium", "Chromium-browser", "Google-chrome", "Google-chrome-stable",
    "Google-chrome-beta", "Brave-browser", "Microsoft-edge", "Microsoft-edge-stable",
};

// Never a game window, whatever the title: a file of that name open in an
// editor, a folder of that name, a browser tab, a terminal running something.
constexpr std::array<std::string_view, 46> kLinuxExcludedGameClasses = {
    // text editors
    "Gedit", "Gnome-text-editor", "org.gnome.TextEditor", "Mousepad", "Kate", "KWrite", "Pluma", "Xed",
    "Leafpad", "Geany", "Code", "Emacs",
    // file managers
    "Nautilus", "org.gnome.Nautilus", "Thunar", "Nemo", "Caja", "Dolphin", "Pcmanfm", "Pcmanfm-qt",
    // Chromium-family browsers
    "Chromium", "Chromium-browser", "Google-chrome", "Google-chrome-stable", "Google-chrome-beta",
    "Brave-browser", "Microsoft-edge", "Microsoft-edge-stable",
    // terminal emulators
    "XTerm", "UXTerm", "Gnome-terminal", "org.gnome.Console", "Konsole", "Xfce4-terminal", "Mate-terminal",
    "Lxterminal", "Terminator", "Tilix", "Alacritty", "kitty", "URxvt", "foot", "org.wezfurlong.wezterm",
    // Firefox
    "firefox", "firefox-esr", "Navigator",
};

// Windows: the registered class names, compared exactly. Every
// Chromium-family browser (Edge, Chrome, Brave) registers the same one.
constexpr std::array<std::string_view, 1> kWindowsBrowserClasses = {"Chrome_WidgetWin_1"};

// Notepad, Explorer folder windows, Chromium-family browsers, consoles,
// Firefox and Windows Terminal.
constexpr std::array<std::string_view, 7> kWindowsExcludedGameClasses = {
    "Notepad",           "CabinetWClass",      "ExploreWClass",
    "Chrome_WidgetWin_1", "ConsoleWindowClass", "MozillaWindowClass",
    "CASCADIA_HOSTING_WINDOW_CLASS",
};

}  // namespace

const WindowClassRules& linuxWindowClasses() {
  static const WindowClassRules rules{kLinuxExcludedGameClasses, kLinuxBrowserClasses, true};
  return rules;
}

const WindowClassRules& windowsWindowClasses() {
  static const WindowClassRules rules{kWindowsExcludedGameClasses, kWindowsBrowserClasses, false};
  return rules;
}

bool windowClassIn(std::string_view className, std::span<const std::string_view> classes, bool ignoreCase) {
  for (std::string_view c : classes) {
    if (ignoreCase ? lowerAscii(c) == lowerAscii(className) : c == className) return true;
  }
  return false;
}

}  // namespace varnix::platform
