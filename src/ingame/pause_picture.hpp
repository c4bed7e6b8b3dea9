#pragma once
// What the separate pause window needs from the launcher: the dimmed
// backdrop picture of the game (captured when the window opens) and the
// measurements of the browser's frame that its page reports.
#include <cstdint>
#include <string>

#include "catalogue/picture.hpp"
#include "core/http.hpp"

namespace varnix {

// Pixels: 4 bytes each (red, green, blue, alpha), rows top-down, width*4 long.
// Keeps a quarter-size JPEG; a picture under 4x4 pixels or an encoding error
// keeps the previous one.
void setPauseBackground(const uint8_t* pixels, int width, int height);
// The quarter-size RGB picture: each pixel the mean (rounded down) of its
// 4x4 block; width/4 x height/4, empty when that is below 1x1.
Picture quarterMeans(const uint8_t* pixels, int width, int height);
// The stored JPEG bytes; empty while there is none.
std::string pauseBackground();
void handlePauseBg(const Request& req, Response& res);

struct PauseMetrics {
  int32_t top = 0;   // device pixels
  int32_t side = 0;  // device pixels
  bool valid = false;
  double dpr = 0;
  bool operator==(const PauseMetrics&) const = default;
};

// Checks and scales the measurements in CSS pixels; NaN stands for "not a number".
PauseMetrics pauseMetricsFrom(double top, double side, double ratio);
PauseMetrics getPauseMetrics();
void handlePauseMetrics(const Request& req, Response& res);

}  // namespace varnix
