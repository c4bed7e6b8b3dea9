/*
 * Works out the panel's area and width, the display scale and the insets around a window's
 * content, from its arguments alone. Insets come either straight from two rectangles or in two
 * steps, where insetsFromFrame takes the result of pauseFrameOf and adds the page's metrics.
 */
#include "platform/pause_geometry.hpp"

#include <algorithm>

namespace varnix::platform {

rect pauseTargetArea(const std::optional<rect>& gameClient, ScreenSize screen) {
  // A missing game becomes an empty rectangle, which then fails the size test like a small one.
  rect area = gameClient.value_or(rect{});
  if (area.R - area.L < kPauseMinGameSize || area.B - area.T < kPauseMinGameSize) {
    return rect{0, 0, screen.width, screen.height};
  }
  return area;
}

int pausePanelWidth(int areaWidth, double scale) {
  const int cap = static_cast<int>(760 * scale);
  const int share = static_cast<int>(0.36 * areaWidth);
  const int least = static_cast<int>(560 * scale);
  // The area width wins over the least width: 400 at scale 1 gives max(144, 560) = 560, then
  // min(400, 760, 560) = 400.
  return std::min({areaWidth, cap, std::max(share, least)});
}

double scaleForDpi(int dpi) { return dpi < 48 ? 1.0 : dpi / 96.0; }

std::optional<PauseInsets> insetsFromContent(const rect& window, const rect& content) {
  PauseInsets in{content.L - window.L, content.T - window.T, window.R - content.R, window.B - content.B};
  if (in.left < 0 || in.top < 0 || in.right < 0 || in.bottom < 0) return std::nullopt;
  if (in.top >= 300 || in.left >= 100 || in.right >= 100 || in.bottom >= 100) return std::nullopt;
  return in;
}

PauseFrame pauseFrameOf(const rect& window, int clientWidth, int clientHeight, int clientOriginX,
                        int clientOriginY) {
  PauseFrame f{clientOriginX - window.L, clientOriginY - window.T, (window.R - window.L) - clientWidth,
               (window.B - window.T) - clientHeight};
  if (f.left < 0 || f.top < 0 || f.horizontal < 0 || f.vertical < 0 || f.top > 200) return {};
  return f;
}

PauseInsets insetsFromFrame(const PauseFrame& frame, const PausePageMetrics& metrics) {
  // Horizontal and vertical are totals of both sides: 16 with a left of 8 leaves 8 on the right.
  PauseInsets in{frame.left, frame.top, frame.horizontal - frame.left, frame.vertical - frame.top};
  if (metrics.known) {
    in.left += metrics.sideInset;
    in.right += metrics.sideInset;
    in.bottom += metrics.sideInset;
    in.top += metrics.topInset;
  }
  // Clipped after the metrics are added, so a remainder of -4 with a side inset of 10 gives 6, not
  // 10.
  in.right = std::max(in.right, 0);
  in.bottom = std::max(in.bottom, 0);
  return in;
}

}  // namespace varnix::platform
