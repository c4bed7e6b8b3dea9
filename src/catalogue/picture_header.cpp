/*
 * Tells JPEG from PNG by the leading bytes and reads the dimensions without decoding pixels.
 * probePictureHeader picks the format and hands the buffer to probeJpeg or probePng, which return
 * a header, an error or, through needMore, an empty optional. No state survives a call, so a
 * caller with more data passes the buffer again from its start. The pixel limit is a separate
 * check in checkPictureSize.
 */
#include "catalogue/picture.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace varnix {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The cast keeps bytes from 0x80 up positive where char is signed; without it the comparison with
// 0xFF would fail. There is no bounds check, so callers test the size first.
unsigned byteAt(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned be16(std::string_view b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
uint32_t be32(std::string_view b, size_t i) { return uint32_t(be16(b, i)) << 16 | be16(b, i + 2); }

using Probe = std::expected<std::optional<PictureHeader>, std::string>;

Probe needMore(bool complete) {
  if (complete) return std::unexpected("unexpected EOF");
  return std::nullopt;
}

// Start-of-frame markers carry the dimensions; C4 (Huffman tables), C8
// (reserved) and CC (arithmetic conditioning) share the range but do not.
bool isStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments up to the first start-of-frame.
Probe probeJpeg(std::string_view b, bool complete) {
  // Starts behind the two bytes FF D8, which probePictureHeader has already matched.
  size_t pos = 2;
  for (;;) {
    if (pos + 2 > b.size()) return needMore(complete);
    if (byteAt(b, pos) != 0xFF) return std::unexpected("invalid JPEG format: missing 0xff marker start");
    const unsigned marker = byteAt(b, pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      pos += 2;
      continue;
    }
    // After a start of scan comes compressed data without segment lengths, so the walk cannot go
    // on.
    if (marker == 0xD9 || marker == 0xDA) return std::unexpected("invalid JPEG format: missing SOF marker");
    if (pos + 4 > b.size()) return needMore(complete);
    // The length counts its own two bytes but not the marker.
    const unsigned length = be16(b, pos + 2);
    if (length < 2) return std::unexpected("invalid JPEG format: short segment length");
    if (isStartOfFrame(marker)) {
      // Length (2), precision (1), height (2) and width (2) make 7; with the marker that is the 9
      // bytes needed below.
      if (length < 7) return std::unexpected("invalid JPEG format: short SOF segment");
      if (pos + 9 > b.size()) return needMore(complete);
      return PictureHeader{PictureFormat::Jpeg, be16(b, pos + 7), be16(b, pos + 5)};
    }
    // May land beyond the buffer; the check at the top of the loop then asks for more.
    pos += 2 + length;
  }
}

Probe probePng(std::string_view b, bool complete) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (b.size() < 24) return needMore(complete);
  if (b.substr(12, 4) != "IHDR") return std::unexpected("png: invalid format: IHDR chunk missing");
  return PictureHeader{PictureFormat::Png, be32(b, 16), be32(b, 20)};
}

}  // namespace

Probe probePictureHeader(std::string_view bytes, bool complete) {
  // Only the bytes present are compared, so an empty or one-byte buffer can still count as a
  // possible PNG.
  const size_t known = std::min(bytes.size(), kPngSignature.size());
  if (bytes.substr(0, known) == kPngSignature.substr(0, known)) {
    if (bytes.size() < kPngSignature.size()) return needMore(complete);
    return probePng(bytes, complete);
  }
  if (bytes.size() >= 1 && byteAt(bytes, 0) != 0xFF) return std::unexpected("image: unknown format");
  if (bytes.size() >= 2 && byteAt(bytes, 1) != 0xD8) return std::unexpected("image: unknown format");
  if (bytes.size() < 2) return needMore(complete);
  return probeJpeg(bytes, complete);
}

std::expected<void, std::string> checkPictureSize(const PictureHeader& header, std::string_view name) {
  if (header.width < 1 || header.height < 1 || header.width * header.height > kMaxPicturePixels)
    return std::unexpected(fmt::format("{}: image too large ({}x{})", name, header.width, header.height));
  return {};
}

}  // namespace varnix
