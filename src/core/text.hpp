// Small text helpers shared by every module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnix {

// Lower-cases A–Z only: file names, keys and protocol words compare the same
// whatever the process's locale, and UTF-8 bytes pass through unchanged.
std::string lowerAscii(std::string_view s);

// Without leading and trailing ASCII white space (space, \t, \n, \v, \f,
// \r), whatever the locale.
std::string_view trimAscii(std::string_view s);

// Appends the UTF-8 bytes of one code point (below 0x110000).
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace varnix
