#pragma once
// Where the pause panel goes over the game: pure rules over rectangles, so
// they hold without a desktop.
#include <optional>

#include "platform/platform.hpp"

namespace varnix::platform {

// Below this client width or height the game window is treated as absent.
inline constexpr int kPauseMinGameSize = 200;

// The area the panel covers the left part of: the game's client area, or the
// primary screen when there is no game window or it is smaller than 200 px.
rect pauseTargetArea(const std::optional<rect>& gameClient, ScreenSize screen);

// Panel width over an area `areaWidth` wide at display scale `scale`: the
// smallest of the area width, 760·scale and the larger of 0.36·width and
// 560·scale, each product cut to a whole number.
int pausePanelWidth(int areaWidth, double scale);

// Scale from a window's dots per inch; values below 48 are not believed.
double scaleForDpi(int dpi);

struct PauseInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PauseInsets&) const = default;
};

// Insets from the window's outer rectangle to its content child, when they
// look like a browser's title bar and borders (top below 300, the rest below 100).
std::optional<PauseInsets> insetsFromContent(const rect& window, const rect& content);

// The window's frame: left and top from the client origin, horizontal and
// vertical as the outer minus the client size; all zero when implausible.
struct PauseFrame {
  int left = 0;
  int top = 0;
  int horizontal = 0;
  int vertical = 0;
  bool operator==(const PauseFrame&) const = default;
};
PauseFrame pauseFrameOf(const rect& window, int clientWidth, int clientHeight, int clientOriginX, int clientOriginY);

// What the pause page reported about its own title bar, in device pixels.
struct PausePageMetrics {
  bool known = false;
  int topInset = 0;
  int sideInset = 0;
};
PauseInsets insetsFromFrame(const PauseFrame& frame, const PausePageMetrics& metrics);

}  // namespace varnix::platform
