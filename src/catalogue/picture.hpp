#pragma once
// Decoded pictures and the JPEG and PNG codecs behind the thumbnails.
//
// Pictures come out of game and mod archives, so every decoder treats its
// input as hostile: the dimensions are checked from the header before any
// pixel memory is taken, and codec errors come back as values (the C
// libraries' error exits never end the process).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

// Pictures announcing more pixels than this are never decoded.
inline constexpr int64_t kMaxPicturePixels = 80'000'000;

enum class PictureFormat { Jpeg, Png };

struct PictureHeader {
  PictureFormat format = PictureFormat::Jpeg;
  int64_t width = 0;
  int64_t height = 0;
};

// Pixels row by row from the top, 8 bits per sample: RGB (3 channels) or
// RGBA with straight, not premultiplied, alpha (4 channels).
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<uint8_t> pixels;

  const uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
  }
};

// Reads the format and dimensions from the first bytes of a picture. nullopt
// while `bytes` is too short to tell (more may follow); an error when the data
// is no JPEG or PNG or its header is damaged. With `complete`, the bytes are
// the whole picture, so "too short" is an error too.
std::expected<std::optional<PictureHeader>, std::string> probePictureHeader(std::string_view bytes, bool complete);

// The header check before decoding: "<name>: image too large (WxH)" when a
// side is below 1 or the picture has more than kMaxPicturePixels.
std::expected<void, std::string> checkPictureSize(const PictureHeader& header, std::string_view name);

// Decodes a whole JPEG (grey or colour) to RGB. Damaged data, also data the
// decoder would only warn about such as a truncated file, is an error.
std::expected<Picture, std::string> decodeJpeg(std::string_view bytes);

// Decodes a whole PNG to RGB, or RGBA when it has transparency.
std::expected<Picture, std::string> decodePng(std::string_view bytes);

// A baseline JPEG of an RGB picture (4:2:0, the given quality).
std::expected<std::string, std::string> encodeJpeg(const Picture& picture, int quality);

}  // namespace varnix
