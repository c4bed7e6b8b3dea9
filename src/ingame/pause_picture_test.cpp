/*
 * Checks the scaling of the frame measurements, the endpoint that stores them, and the way from
 * raw pixels to the served JPEG. The measurements and the picture live in globals, so the order of
 * the calls matters: a refused body or too small a picture must leave what an earlier call stored.
 * Exact pixel values are compared before encoding, since JPEG changes them.
 */
#include "ingame/pause_picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/picture.hpp"

namespace varnix {
namespace {

TEST(PauseMetrics, ChecksAndScales) {
  const double nan = std::nan("");
  struct Case {
    double top, side, ratio;
    PauseMetrics want;
  };
  // The limits themselves, 120 and 40, still pass; 121, 41 and values below zero give the default
  // result, in which `valid` is false and `dpr` is 0.
  const Case cases[] = {
      {30, 8, 1.25, {38, 10, true, 1.25}},  // 37.5 rounds away from zero
      {30, 8, 7, {30, 8, true, 1}},         // ratio out of range: 1
      {30, 8, 0.4, {30, 8, true, 1}},
      {30, 8, nan, {30, 8, true, 1}},
      {1, 1, 2.5, {3, 3, true, 2.5}},
      {0, 0, 0, {0, 0, true, 1}},
      {120, 40, 5, {600, 200, true, 5}},
      {121, 8, 1, {}},
      {30, 41, 1, {}},
      {-1, 8, 1, {}},
      {30, -0.5, 1, {}},
      {nan, 8, 1, {}},
      {30, INFINITY, 1, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pauseMetricsFrom(c.top, c.side, c.ratio), c.want) << c.top << " " << c.side << " " << c.ratio;
  }
}

TEST(PauseMetrics, EndpointStoresWhatItGetsAndRefusesBadBodies) {
  auto post = [](std::string body) {
    Request req;
    req.method = "POST";
    req.body = std::move(body);
    Response res;
    handlePauseMetrics(req, res);
    return res;
  };
  Response ok = post(R"({"top":30,"side":8,"dpr":1.25})");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(getPauseMetrics(), (PauseMetrics{38, 10, true, 1.25}));

  // The last body is well-formed JSON, but its padding runs past 1024 bytes and the cut leaves an
  // open string. In the fourth the string in `top` is the error, not the missing `dpr`, which
  // would count as 0.
  const std::string bad[] = {"", "{", "[1]", R"({"top":"30","side":8})", R"({"top":30,"side":true})",
                             R"({"top":30,"side":8,"dpr":1,"pad":")" + std::string(1100, 'x') + "\"}"};
  for (const auto& b : bad) {
    Response r = post(b);
    EXPECT_EQ(r.status, 400) << b.substr(0, 40);
    EXPECT_EQ(r.body, "bad json\n") << b.substr(0, 40);
  }
  EXPECT_TRUE(getPauseMetrics().valid) << "a refused body changes nothing";

  // 500 exceeds the limit of 120, yet the body decodes, so the answer is 200 and not 400.
  Response invalid = post(R"({"top":500,"side":8,"dpr":1})");
  EXPECT_EQ(invalid.status, 200);
  EXPECT_FALSE(getPauseMetrics().valid) << "an invalid result is stored too";
  Request get;
  Response res;
  handlePauseMetrics(get, res);
  EXPECT_EQ(res.status, 200);
}

// `colourAt` gives the colour for a position; its result must split into three parts, red, green
// and blue.
std::vector<uint8_t> rgbaPicture(int w, int h, auto colourAt) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto [r, g, b] = colourAt(x, y);
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 7;  // alpha is ignored
    }
  }
  return px;
}

TEST(PauseBackground, QuarterSizeBlockMeans) {
  struct Colour {
    uint8_t r, g, b;
  };
  // 6x3 is below one block high: no picture.
  auto tiny = rgbaPicture(6, 3, [](int, int) { return Colour{1, 2, 3}; });
  // 3 / 4 is 0 rows, so nothing is stored. The 404 below needs a process in which no earlier call
  // has stored a picture.
  setPauseBackground(tiny.data(), 6, 3);
  Request req;
  Response none;
  handlePauseBg(req, none);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.body, "404 page not found\n");

  // 8x8 (plus two spare columns cut off): four blocks. The left half
  // alternates 0/255 in red (mean 127), the right half is plain blue.
  auto px = rgbaPicture(10, 9, [](int x, int y) {
    if (x < 4) return Colour{static_cast<uint8_t>((x + y) % 2 ? 255 : 0), 0, 0};
    return Colour{0, 0, 200};
  });
  // 10 / 4 and 9 / 4 are both 2, so the spare row is dropped like the spare columns.
  setPauseBackground(px.data(), 10, 9);
  Response res;
  handlePauseBg(req, res);
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.headers.get("Content-Type"), "image/jpeg");
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  auto pic = decodeJpeg(res.body);
  ASSERT_TRUE(pic) << pic.error();
  EXPECT_EQ(pic->width, 2);
  EXPECT_EQ(pic->height, 2);
  // JPEG is lossy: the exact means are checked before encoding.
  Picture small = quarterMeans(px.data(), 10, 9);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 2);
  // Eight red values of 255 add up to 2040, and 2040 / 16 = 127.5 is cut to 127.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(small.at(0, y)[0], 127) << "eight of sixteen at 255, rounded down";
    EXPECT_EQ(small.at(0, y)[2], 0);
    EXPECT_EQ(small.at(1, y)[0], 0);
    EXPECT_EQ(small.at(1, y)[2], 200);
  }
  EXPECT_TRUE(quarterMeans(tiny.data(), 6, 3).pixels.empty());

  // A later tiny capture keeps the picture.
  setPauseBackground(tiny.data(), 6, 3);
  // Equal bytes show that the stored JPEG was not replaced.
  EXPECT_EQ(pauseBackground(), res.body);
}

}  // namespace
}  // namespace varnix
