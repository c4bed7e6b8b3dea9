// The X11 window classes (the class part of WM_CLASS) that stand for the
// programs the window rules know. Compared without regard to case, since the
// same program spells its class differently between versions.
#include <strings.h>

#include <array>

#include "platform/window_rules.hpp"

namespace varnix::platform {

namespace {

constexpr std::array<std::string_view, 8> kBrowserClasses = {
    "Chromium", "Chromium-browser", "Google-chrome", "Google-chrome-stable",
    "Google-chrome-beta", "Brave-browser", "Microsoft-edge", "Microsoft-edge-stable",
};

// Never a game window, whatever the title: a file of that name open in an
// editor, a folder of that name, a browser tab, a terminal running something.
constexpr std::array<std::string_view, 46> kExcludedGameClasses = {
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

}  // namespace

std::span<const std::string_view> excludedGameWindowClasses() { return kExcludedGameClasses; }
std::span<const std::string_view> browserWindowClasses() { return kBrowserClasses; }

bool windowClassIn(std::string_view className, std::span<const std::string_view> classes) {
  for (std::string_view c : classes) {
    if (c.size() == className.size() && ::strncasecmp(c.data(), className.data(), c.size()) == 0) return true;
  }
  return false;
}

}  // namespace varnix::platform
