/*
 * Checks the parts of the session code that need no running game: parsing an entered code, reading
 * the session text, and judging its age. The first two run tables of inputs, where an expected
 * error or an empty expected text marks the refused ones. The texts are passed in directly, so no
 * session file is touched.
 */
#include "launch/sessions.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(SessionCodes, ParseJoinCode) {
  struct Case {
    std::string text;
    std::string id, join;
    bool local;
    std::string error;
  };
  const Case cases[] = {
      {"  bng-123456789-1234  ", "123456789", "1234", false, ""},
      {"LAN-1234567", "1234567", "", true, ""},
      {"lan-1234567-99", "1234567", "99", true, ""},
      {"BNG-000123456-0042", "000123456", "0042", false, ""},  // leading zeros stay
      {"123456 7", "123456", "7", false, ""},
      {"BNG-12345-1", "", "", false, std::string(kBadJoinCode)},
      {"BNG-123456789", "", "", false, std::string(kMissingJoinCode)},
      {"", "", "", false, std::string(kBadJoinCode)},
      {"LAN-", "", "", true, std::string(kBadJoinCode)},
      {"BNG-1234567'..os.exit()..'-1", "1234567", "1", false, ""},  // only digits are taken
  };
  for (const auto& c : cases) {
    auto got = parseJoinCode(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
      // Refused rows end here, so their id, join and local columns are not compared; "LAN-" may
      // therefore say true without effect.
      continue;
    }
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(got->ID, c.id) << c.text;
    EXPECT_EQ(got->Join, c.join) << c.text;
    EXPECT_EQ(got->Local, c.local) << c.text;
  }
}

// Comparing the dumped record as a whole also pins the order of its members and the code derived
// from them.
TEST(SessionCodes, ReadSessionFile) {
  struct Case {
    std::string text;
    std::string json;  // "" for no session
  };
  const Case cases[] = {
      {R"({"id":"123456789","joinCode":"0042","isLocal":false,"t":1700000000})",
       R"({"id":"123456789","joinCode":"0042","isLocal":false,"t":1700000000,"code":"BNG-123456789-0042"})"},
      {R"({"id":"55","joinCode":"7","isLocal":true,"t":1.9})",
       R"({"id":"55","joinCode":"7","isLocal":true,"t":1,"code":"LAN-55"})"},
      // Numbers as plain decimals; "true" as text is not true; no join code: LAN.
      {R"({id = 123456789, isLocal = "true", t = "17"})",
       R"({"id":"123456789","joinCode":"","isLocal":false,"t":17,"code":"LAN-123456789"})"},
      {R"({"id":"","joinCode":"1"})", ""},
      {R"(["id"])", ""},
      {"garbage", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto s = readSessionText(c.text);
    EXPECT_EQ(s ? toJson(*s).dump() : "", c.json) << c.text;
  }
}

// The first two rows sit on either side of the limit: 61 seconds before the start is stale,
// exactly 60 is not, because the comparison is strict. A T of 0 stands for an unknown time.
TEST(SessionCodes, StaleOnlyWithBothTimesAndMoreThanAMinute) {
  const int64_t started = 1'700'000'000'000;  // ms
  const std::pair<int64_t, bool> cases[] = {
      {1'700'000'000 - 61, true},
      {1'700'000'000 - 60, false},
      {1'700'000'000 + 5, false},
      {0, false},
  };
  for (const auto& [t, stale] : cases) EXPECT_EQ(sessionStale({.ID = "1", .T = t}, started), stale) << t;
  // The other unknown: with no start time even a very old T is not stale.
  EXPECT_FALSE(sessionStale({.ID = "1", .T = 5}, 0));
}

}  // namespace
}  // namespace varnix
