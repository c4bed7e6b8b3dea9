#pragma once
// A path as UTF-8 text, for libraries that take file names as UTF-8 (libzip
// on every system). path::string() gives whatever the C++ library takes for
// narrow text, which on Windows need not be UTF-8.
#include <filesystem>
#include <string>
#include <string_view>

namespace varnix {

inline std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path named by UTF-8 text.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace varnix
