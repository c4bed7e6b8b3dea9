/*
 * Turns one UTF-8 sequence per call into a UTF-16 unit, keeping no state but the caller's
 * `pending`, which must be 0 at the start of a text.
 */
#include "platform/utf16_units.hpp"

namespace varnix::platform {

long nextUtf16Unit(const char* s, size_t n, uint32_t& pending, char16_t& unit) {
  if (n == 0) return kUtf8Incomplete;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (pending != 0) {
    // The fourth byte of a character whose high surrogate went out before.
    if ((byte(0) & 0xC0) != 0x80) return kUtf8Invalid;
    unit = static_cast<char16_t>(pending);
    pending = 0;
    return 1;
  }
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    unit = lead;
    return lead == 0 ? 0 : 1;
  }
  size_t length = 0;
  uint32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range (no overlong forms, no surrogates)
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    // F4 90 would already start at U+110000.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kUtf8Invalid;
  }
  for (size_t i = 1; i < length; ++i) {
    // Reached only when the bytes before passed, so a cut-off E0 80 is invalid, not incomplete.
    if (i >= n) return kUtf8Incomplete;
    const unsigned char b = byte(i);
    if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return kUtf8Invalid;
    code = (code << 6) | (b & 0x3F);
  }
  if (code <= 0xFFFF) {
    unit = static_cast<char16_t>(code);
    return static_cast<long>(length);
  }
  // U+1F697 leaves 0xF697 here: 0x3D gives the high surrogate D83D, 0x297 the low DE97.
  code -= 0x10000;
  unit = static_cast<char16_t>(0xD800 + (code >> 10));
  pending = 0xDC00 + (code & 0x3FF);
  // All four bytes were checked, but the last is left for the call that hands out `pending`.
  return 3;
}

}  // namespace varnix::platform
