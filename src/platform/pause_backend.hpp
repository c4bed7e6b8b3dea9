#pragma once
// The window operations the pause window needs beyond the common ones:
// frameless placement with the browser's own frame cut away, an owner, a
// raise without focus, and a snapshot of a screen area.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace varnix::platform {

// Asks the window manager to draw no frame around the window.
void setWindowUndecorated(WindowId w);
// Keeps `w` above `owner` (transient-for on X11); owner 0 removes it.
void setWindowOwner(WindowId w, WindowId owner);
// Moves and sizes the window's own area (without any window-manager frame).
void moveResizeWindow(WindowId w, int x, int y, int width, int height);
// Shows only the given rectangle of the window (window coordinates); false
// when the system cannot cut windows.
bool cutWindowTo(WindowId w, int x, int y, int width, int height);
// Puts the window on top of its siblings without giving it the focus.
void raiseWithoutFocus(WindowId w);
// The display scale of the window (1.0 at 96 dots per inch).
double windowScale(WindowId w);

// A copy of what the screen shows in an area: 4 bytes per pixel (red,
// green, blue, 255), rows top-down.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};
std::optional<ScreenPixels> captureScreenArea(const rect& area);

}  // namespace varnix::platform
