/*
 * Shrinks a picture to an RGB thumbnail by averaging at most 4 x 4 samples per target pixel, which
 * bounds the work however large the source is. scaleBox derives the size with thumbSizeFor and
 * passes it to scaleBoxTo, which gets its sample positions from boxSamples. Transparent pixels are
 * blended against black.
 */
#include "catalogue/scale_box.hpp"

#include <algorithm>

namespace varnix {

ThumbSize thumbSizeFor(int64_t pictureWidth, int64_t pictureHeight, int requestedWidth) {
  if (pictureWidth < 1 || pictureHeight < 1) return {};
  // Never wider than the picture, never below 1. A 1920x1080 picture at 320 gives 320 * 1080 /
  // 1920 = 180 rows.
  const int64_t width = std::max<int64_t>(1, std::min<int64_t>(pictureWidth, requestedWidth));
  const int64_t height = std::max<int64_t>(1, width * pictureHeight / pictureWidth);
  return {static_cast<int>(width), static_cast<int>(height)};
}

namespace {

// The sample positions of target index i out of n over a source of `size`:
// the box [i·size/n, (i+1)·size/n), widened to one when empty, sampled every
// (box + 3)/4 from its start.
struct Samples {
  int at[4];
  int count;
};

Samples boxSamples(int i, int n, int size) {
  const int64_t begin = int64_t{i} * size / n;
  int64_t end = int64_t{i + 1} * size / n;
  // Happens when enlarging: neighbouring targets then repeat a source pixel.
  if (end <= begin) end = begin + 1;
  // Rounded up, so four samples span the box: 10 pixels give step 3 and offsets 0, 3, 6, 9.
  const int64_t step = (end - begin + 3) / 4;
  Samples s{{}, 0};
  for (int64_t v = begin; v < end && s.count < 4; v += step)
    s.at[s.count++] = static_cast<int>(v);
  return s;
}

// 16-bit premultiplied colour of an 8-bit sample, as v·257·a/255.
inline uint32_t premultiplied16(uint32_t value, uint32_t alpha) { return (value * 0x101 * alpha) / 0xFF; }

}  // namespace

Picture scaleBoxTo(const Picture& picture, ThumbSize size) {
  Picture out;
  out.width = std::max(1, size.width);
  out.height = std::max(1, size.height);
  out.channels = 3;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  if (picture.width < 1 || picture.height < 1 || picture.pixels.empty()) return out;

  // Column positions are the same for every row, so they are computed once.
  std::vector<Samples> columns(out.width);
  for (int j = 0; j < out.width; ++j) columns[j] = boxSamples(j, out.width, picture.width);
  const bool alpha = picture.channels == 4;
  uint8_t* target = out.pixels.data();
  for (int i = 0; i < out.height; ++i) {
    const Samples rows = boxSamples(i, out.height, picture.height);
    for (int j = 0; j < out.width; ++j) {
      const Samples& cols = columns[j];
      uint32_t r = 0, g = 0, b = 0;
      for (int y = 0; y < rows.count; ++y) {
        for (int x = 0; x < cols.count; ++x) {
          const uint8_t* p = picture.at(cols.at[x], rows.at[y]);
          const uint32_t a = alpha ? p[3] : 0xFF;
          r += premultiplied16(p[0], a);
          g += premultiplied16(p[1], a);
          b += premultiplied16(p[2], a);
        }
      }
      // At least 1, as no box is empty. The sums stay below 16 * 65536 and fit 32 bits.
      const uint32_t n = static_cast<uint32_t>(rows.count * cols.count);
      *target++ = static_cast<uint8_t>((r / n) >> 8);
      *target++ = static_cast<uint8_t>((g / n) >> 8);
      *target++ = static_cast<uint8_t>((b / n) >> 8);
    }
  }
  return out;
}

Picture scaleBox(const Picture& picture, int width) {
  return scaleBoxTo(picture, thumbSizeFor(picture.width, picture.height, width));
}

}  // namespace varnix
