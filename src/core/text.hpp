// Small text helpers shared by every module.
#pragma once

#include <string>
#include <string_view>

namespace varnix {

// Lower-cases A–Z only: file names, keys and protocol words compare the same
// whatever the process's locale, and UTF-8 bytes pass through unchanged.
std::string lowerAscii(std::string_view s);

}  // namespace varnix
