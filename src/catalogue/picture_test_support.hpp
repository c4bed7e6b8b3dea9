/*
 * Gives the tests their input in three steps: makePicture fills a pixel buffer through a callback,
 * jpegOf or pngOf encodes it, and withJpegSize can then falsify the announced size. The helpers
 * share no state, and JPEGs go through the catalogue's own encodeJpeg.
 */
#pragma once
// Small pictures made in tests: generated pixels, encoded with libjpeg/libpng.
#include <png.h>

#include <functional>
#include <string>

#include "catalogue/picture.hpp"

namespace varnix::testpics {

using PixelFn = std::function<void(int x, int y, uint8_t* px)>;

inline Picture makePicture(int width, int height, int channels, const PixelFn& fill) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.pixels.resize(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) fill(x, y, p.pixels.data() + (static_cast<size_t>(y) * width + x) * channels);
  return p;
}

// A smooth diagonal colour ramp: what photographs look like at thumbnail scale.
inline Picture gradient(int width, int height) {
  // The divisors make the last column and row reach 255; max(1, ...) avoids dividing by zero when
  // a side is 1.
  return makePicture(width, height, 3, [&](int x, int y, uint8_t* px) {
    px[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
    px[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
    px[2] = static_cast<uint8_t>((x + y) * 255 / std::max(1, width + height - 2));
  });
}

// value() throws when the encoder refuses, for example for a four-channel picture, so a test
// cannot go on with empty data.
inline std::string jpegOf(const Picture& p, int quality = 95) { return encodeJpeg(p, quality).value(); }

inline std::string pngOf(const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = p.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The first call has no buffer and only computes the size; the second writes. A failure in
  // either gives an empty string.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, p.pixels.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

// Rewrites the dimensions a JPEG's start-of-frame announces.
inline std::string withJpegSize(std::string jpeg, unsigned width, unsigned height) {
  // Behind the marker come length (2 bytes) and precision (1), so height starts at +5 and width at
  // +7, high byte first: 10000 is stored as 0x27 0x10.
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

}  // namespace varnix::testpics
