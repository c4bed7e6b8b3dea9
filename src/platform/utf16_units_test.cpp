#include "platform/utf16_units.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varnix::platform {
namespace {

// The units of a whole text, or the first failure.
std::u16string decode(const std::string& text, long* failure = nullptr) {
  std::u16string out;
  uint32_t pending = 0;
  size_t at = 0;
  while (at < text.size()) {
    char16_t unit = 0;
    const long taken = nextUtf16Unit(text.data() + at, text.size() - at, pending, unit);
    if (taken <= 0) {
      if (failure) *failure = taken;
      return out;
    }
    out += unit;
    at += static_cast<size_t>(taken);
  }
  return out;
}

TEST(Utf16Units, DecodesWhatUtf8Allows) {
  EXPECT_EQ(decode("Spiele"), u"Spiele");
  EXPECT_EQ(decode("M\xC3\xBCller \xD0\x81\xD0\xB6 \xE6\x9D\xB1"), u"Müller Ёж 東");
  EXPECT_EQ(decode("\xF0\x9F\x9A\x97!"), u"\U0001F697!");  // two units, the second from the fourth byte
  EXPECT_EQ(decode("\xEF\xBF\xBF\xF4\x8F\xBF\xBF"), u"\uFFFF\U0010FFFF");
}

TEST(Utf16Units, RefusesWhatUtf8Forbids) {
  const std::vector<std::pair<std::string, long>> cases = {
      {"\xFC", kUtf8Invalid},              // a Latin-1 byte
      {"\xC0\xAF", kUtf8Invalid},          // overlong "/"
      {"\xE0\x80\xAF", kUtf8Invalid},      // overlong, three bytes
      {"\xED\xA0\x80", kUtf8Invalid},      // a surrogate
      {"\xF4\x90\x80\x80", kUtf8Invalid},  // above U+10FFFF
      {"\xC3\x41", kUtf8Invalid},          // a missing continuation
      {"\x80", kUtf8Invalid},              // a continuation first
      {"\xC3", kUtf8Incomplete},
      {"\xF0\x9F\x9A", kUtf8Incomplete},
  };
  for (const auto& [text, want] : cases) {
    long failure = 1;
    decode(text, &failure);
    EXPECT_EQ(failure, want) << testing::PrintToString(text);
  }
  uint32_t pending = 0;
  char16_t unit = 1;
  EXPECT_EQ(nextUtf16Unit("", 1, pending, unit), 0);
  EXPECT_EQ(unit, 0);
}

// Paths made from text read as UTF-8 on every system (on Windows the C
// library's own reading would take the bytes for the ANSI code page).
TEST(Utf16Units, PathsFromTextAreUtf8) {
  const std::string text = "C:/Users/J\xC3\xBCrgen/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B";
  const std::filesystem::path path(text);
  EXPECT_EQ(path, std::filesystem::path(u8"C:/Users/Jürgen/Игры"));
  EXPECT_EQ(path.string(), text);
  EXPECT_EQ((std::filesystem::path("a") / "\xC3\xA4").filename(), std::filesystem::path(u8"ä"));
}

}  // namespace
}  // namespace varnix::platform
