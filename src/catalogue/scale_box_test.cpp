/*
 * Checks the thumbnail scaler in three ways: a table of target sizes, a pixel-for-pixel comparison
 * with a slow copy of the filter, and hand-made pictures with transparent or no pixels. The random
 * pictures come from a generator with a fixed seed, so a failure can be repeated. The comparison
 * takes its target size from thumbSizeFor itself, so a wrong size rule shows up in the table and
 * not there.
 */
#include "catalogue/scale_box.hpp"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/picture_test_support.hpp"

namespace varnix {
namespace {

using namespace testpics;

TEST(ThumbSize, NeverEnlargesAndKeepsProportions) {
  struct Case {
    int64_t w, h;
    int requested;
    int tw, th;
  };
  // 1000 × 10 at 64 would be 0.64 high and is raised to 1; 3 × 7 at 2 gives 4.67, cut down to 4. A
  // side of zero or less gives 1 × 1.
  for (const Case& c : {Case{1000, 10, 64, 64, 1}, Case{200, 100, 400, 200, 100}, Case{1920, 1080, 320, 320, 180},
                        Case{1920, 1080, 1600, 1600, 900}, Case{10, 1000, 32, 10, 1000}, Case{3, 7, 2, 2, 4},
                        Case{0, 50, 64, 1, 1}, Case{50, -1, 64, 1, 1}}) {
    const ThumbSize size = thumbSizeFor(c.w, c.h, c.requested);
    EXPECT_EQ(size.width, c.tw) << c.w << "x" << c.h << " at " << c.requested;
    EXPECT_EQ(size.height, c.th) << c.w << "x" << c.h << " at " << c.requested;
  }
}

// The filter written out the plain way: for each target pixel its box, every
// (box+3)/4-th column and row of it, 16-bit premultiplied colours averaged.
Picture referenceBox(const Picture& p, int tw, int th) {
  Picture out = makePicture(tw, th, 3, [](int, int, uint8_t*) {});
  for (int i = 0; i < th; ++i) {
    for (int j = 0; j < tw; ++j) {
      // Neighbouring boxes share a bound, so no column is lost or used twice: 97 columns onto 32
      // give 0–3, 3–6 and at last 93–97.
      int x0 = j * p.width / tw, x1 = (j + 1) * p.width / tw;
      int y0 = i * p.height / th, y1 = (i + 1) * p.height / th;
      if (x1 <= x0) x1 = x0 + 1;
      if (y1 <= y0) y1 = y0 + 1;
      // The step is rounded up, which keeps the samples at four or fewer a side: a box of 9 has
      // step 3 and samples 0, 3 and 6.
      const int sx = (x1 - x0 + 3) / 4, sy = (y1 - y0 + 3) / 4;
      uint64_t sum[3] = {}, n = 0;
      for (int y = y0; y < y1; y += sy) {
        for (int x = x0; x < x1; x += sx) {
          const uint8_t* px = p.at(x, y);
          const uint32_t a = p.channels == 4 ? px[3] : 255;
          for (int c = 0; c < 3; ++c) {
            // Widens 8 bits to 16 by repeating the byte, so 255 becomes 65535 and 128 becomes
            // 0x8080; the shift at the end takes the upper byte back.
            uint32_t v = px[c];
            v |= v << 8;
            sum[c] += v * a / 0xFF;
          }
          ++n;
        }
      }
      EXPECT_LE(n, 16u);
      uint8_t* o = out.pixels.data() + (static_cast<size_t>(i) * tw + j) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((sum[c] / n) >> 8);
    }
  }
  return out;
}

TEST(ScaleBox, MatchesThePlainFilterExactly) {
  std::mt19937 random(7);
  struct Case {
    int w, h, channels, requested;
  };
  for (const Case& c : {Case{1000, 10, 3, 64}, Case{97, 61, 4, 32}, Case{640, 480, 3, 33}, Case{50, 50, 4, 50},
                        Case{17, 300, 3, 5}, Case{300, 17, 4, 299}}) {
    const Picture p = makePicture(c.w, c.h, c.channels, [&](int, int, uint8_t* px) {
      for (int k = 0; k < c.channels; ++k) px[k] = static_cast<uint8_t>(random());
    });
    const Picture scaled = scaleBox(p, c.requested);
    const ThumbSize size = thumbSizeFor(c.w, c.h, c.requested);
    ASSERT_EQ(scaled.width, size.width);
    ASSERT_EQ(scaled.height, size.height);
    EXPECT_EQ(scaled.channels, 3);
    EXPECT_EQ(scaled.pixels, referenceBox(p, size.width, size.height).pixels) << c.w << "x" << c.h;
  }
}

TEST(ScaleBox, TransparentAreasComeOutBlack) {
  // Left half transparent white, right half opaque red, a half-covered column
  // of white in between.
  const Picture p = makePicture(64, 16, 4, [](int x, int, uint8_t* px) {
    if (x < 32) {
      px[0] = px[1] = px[2] = 255;
      px[3] = 0;
    } else if (x < 48) {
      px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;
    } else {
      px[0] = px[1] = px[2] = 255;
      px[3] = 128;
    }
  });
  // 64 × 16 becomes 8 × 2 with boxes of 8 × 8. Target columns 0–3 are transparent, 4 and 5 red, 6
  // and 7 half-covered white.
  const Picture scaled = scaleBox(p, 8);
  ASSERT_EQ(scaled.width, 8);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(scaled.at(0, 0)[c], 0);
  EXPECT_EQ(scaled.at(4, 1)[0], 255);
  EXPECT_EQ(scaled.at(4, 1)[1], 0);
  EXPECT_EQ(scaled.at(7, 1)[0], 128);  // 255 × 128/255
}

TEST(ScaleBox, EmptyPictureGivesOneBlackPixel) {
  const Picture scaled = scaleBox(Picture{}, 100);
  EXPECT_EQ(scaled.width, 1);
  EXPECT_EQ(scaled.height, 1);
  EXPECT_EQ(scaled.pixels, std::vector<uint8_t>(3, 0));
}

}  // namespace
}  // namespace varnix
