#pragma once
// UTF-8 decoded into UTF-16 code units one at a time, the way the C library's
// mbrtowc hands out wide characters on a system whose wchar_t has 16 bits.
#include <cstddef>
#include <cstdint>

namespace varnix::platform {

// Results besides the number of bytes taken.
inline constexpr long kUtf8Invalid = -1;     // not UTF-8 (or a surrogate or above U+10FFFF)
inline constexpr long kUtf8Incomplete = -2;  // a valid start that needs more bytes

// Decodes the next unit of `s` (at most `n` bytes) into `unit`. Returns the
// bytes taken (0 for the NUL character) or one of the results above.
// A character beyond U+FFFF gives its high surrogate for its first three
// bytes and its low surrogate for the fourth; `pending` carries the low one
// between the two calls and is 0 otherwise.
long nextUtf16Unit(const char* s, size_t n, uint32_t& pending, char16_t& unit);

}  // namespace varnix::platform
