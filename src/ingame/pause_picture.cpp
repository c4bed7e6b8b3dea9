/*
 * Keeps the backdrop and the frame measurements for the pause window, each behind its own mutex,
 * and answers the HTTP requests for them. A capture is shrunk to a quarter of its width and
 * height, encoded as JPEG and then swapped in; readers get a copy. Posted measurements are
 * decoded, checked and scaled before they replace the stored ones, so a refused body leaves those
 * as they were.
 */
#include "ingame/pause_picture.hpp"

#include <cmath>
#include <mutex>
#include <optional>

#include "core/json.hpp"

namespace varnix {

namespace {

std::mutex pictureMu;
std::string pictureJpeg;  // guarded by pictureMu

std::mutex metricsMu;
PauseMetrics metrics;  // guarded by metricsMu

constexpr size_t kMaxMetricsBody = 1024;

// A missing or null member counts as 0; a member of another type makes the
// body undecodable.
std::optional<double> numberMember(const Json& j, std::string_view key) {
  const Json* v = j.find(key);
  if (!v || v->isNull()) return 0.0;
  if (!v->isNumber()) return std::nullopt;
  return v->asDouble();
}

}  // namespace

Picture quarterMeans(const uint8_t* pixels, int width, int height) {
  const int w = width / 4, h = height / 4;
  if (w < 1 || h < 1 || !pixels) return {};
  Picture small;
  small.width = w;
  small.height = h;
  small.channels = 3;  // the encoder takes RGB; the alpha of the small picture is opaque anyway
  small.pixels.resize(static_cast<size_t>(w) * h * 3);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 4; ++dy) {
        // `x * 16` skips four pixels of four bytes for each block to the left, `y * 4 + dy` the
        // rows above.
        const uint8_t* row = pixels + (static_cast<size_t>(y) * 4 + dy) * stride + static_cast<size_t>(x) * 16;
        for (int dx = 0; dx < 4; ++dx) {
          for (int c = 0; c < 3; ++c) sum[c] += row[dx * 4 + c];
        }
      }
      uint8_t* out = small.pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
      // Sixteen pixels went into each sum, at most 16 * 255 = 4080, so the mean fits a byte.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / 16);
    }
  }
  return small;
}

void setPauseBackground(const uint8_t* pixels, int width, int height) {
  Picture small = quarterMeans(pixels, width, height);
  if (small.pixels.empty()) return;
  auto jpeg = encodeJpeg(small, 80);
  if (!jpeg) return;
  // Locked only for the swap, so shrinking and encoding do not hold up readers.
  std::lock_guard lock(pictureMu);
  pictureJpeg = std::move(*jpeg);
}

std::string pauseBackground() {
  std::lock_guard lock(pictureMu);
  return pictureJpeg;
}

void handlePauseBg(const Request&, Response& res) {
  std::string jpeg = pauseBackground();
  if (jpeg.empty()) return writeNotFound(res);
  res.status = 200;
  res.headers.set("Content-Type", "image/jpeg");
  // The picture changes with each stored capture, so a cached copy could show an old scene.
  res.headers.set("Cache-Control", "no-store");
  res.body = std::move(jpeg);
}

PauseMetrics pauseMetricsFrom(double top, double side, double ratio) {
  // A bad ratio falls back to 1, while a bad measurement voids the whole result. The limits apply
  // to CSS pixels, before scaling: 120 at ratio 5 passes and gives 600.
  if (!std::isfinite(ratio) || ratio < 0.5 || ratio > 5) ratio = 1;
  if (!std::isfinite(top) || !std::isfinite(side) || top < 0 || side < 0 || top > 120 || side > 40) return {};
  return {static_cast<int32_t>(std::round(top * ratio)), static_cast<int32_t>(std::round(side * ratio)), true,
          ratio};
}

PauseMetrics getPauseMetrics() {
  std::lock_guard lock(metricsMu);
  return metrics;
}

void handlePauseMetrics(const Request& req, Response& res) {
  if (req.method == "POST") {
    // The page sends a few numbers; anything past the first kilobyte is cut off.
    auto body = Json::parse(std::string_view(req.body).substr(0, kMaxMetricsBody));
    if (!body || !(body->isObject() || body->isNull())) return writeText(res, 400, "bad json");
    auto top = numberMember(*body, "top"), side = numberMember(*body, "side"), dpr = numberMember(*body, "dpr");
    if (!top || !side || !dpr) return writeText(res, 400, "bad json");
    PauseMetrics m = pauseMetricsFrom(*top, *side, *dpr);
    // Released at the end of this block, before getPauseMetrics below takes the same mutex, which
    // is not recursive.
    std::lock_guard lock(metricsMu);
    metrics = m;
  }
  Json out = Json::object();
  out.set("ok", getPauseMetrics().valid);
  writeJSON(res, out);
}

}  // namespace varnix
