/*
 * Checks the codes in both directions: fixed pairs pin down the format itself, random pairs show
 * that decoding undoes encoding, and tables cover what is refused. The fixed pairs matter because
 * a changed alphabet or bit order could still pass the round trip.
 */
#include "multiplayer/invite_code.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnix {
namespace {

struct Example {
  const char* address;
  const char* code;
};
// All four are encoded with port 30814, so the codes share the ending Y2Y. The symbol before it
// holds the last four address bits and the port's top bit, 0: for .20 that is 4 * 2 = 8, for .5 it
// is 10, written A.
constexpr Example kExamples[] = {
    {"192.168.1.20", "BMP-60N00-H8Y2Y"},
    {"10.0.0.5", "BMP-0A000-0AY2Y"},
    {"127.0.0.1", "BMP-3Z000-02Y2Y"},
    {"203.0.113.7", "BMP-6B01R-GEY2Y"},
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(InviteCode, WorkedExamplesBothWaysInEveryWrittenForm) {
  for (const auto& [address, code] : kExamples) {
    EXPECT_EQ(encodeInvite(address, 30814), code) << address;
    EXPECT_EQ(encodeInvite(std::string("::ffff:") + address, 30814), code) << "IPv4-mapped " << address;
    std::string noDashes = code, blanks = code, withO = code;
    std::erase(noDashes, '-');
    std::replace(blanks.begin(), blanks.end(), '-', ' ');
    // Starts behind BMP, so the prefix stays as it is; decoding has to read O as 0.
    std::replace(withO.begin() + 3, withO.end(), '0', 'O');
    for (const std::string& typed : {std::string(code), lower(code), noDashes, blanks, withO, "  " + lower(withO) + "\t"}) {
      auto decoded = decodeInvite(typed);
      // Stops here on failure, because the next line reads the value.
      ASSERT_TRUE(decoded) << typed << ": " << decoded.error();
      EXPECT_EQ(*decoded, (InviteTarget{address, 30814})) << typed;
    }
  }
}

TEST(InviteCode, EveryAddressAndPortSurvivesTheRoundTrip) {
  // A fixed seed gives the same cases on each run of a build, so a failure can be repeated.
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<uint32_t> anyAddress;
  std::uniform_int_distribution<int> anyPort(1, 65535);
  auto dotted = [](uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
  };
  // The limits first: the lowest and highest address and port, and an address with just its top
  // bit set, which would show a lost or sign-extended bit.
  std::vector<std::pair<uint32_t, int>> cases = {{0, 1}, {0xffffffffu, 65535}, {0x7f000001u, 30814}, {0x80000000u, 1}};
  for (int i = 0; i < 20000; ++i) cases.emplace_back(anyAddress(random), anyPort(random));
  for (const auto& [ip, port] : cases) {
    const std::string address = dotted(ip);
    const std::string code = encodeInvite(address, port);
    // 3 letters, 2 dashes and 10 symbols.
    ASSERT_EQ(code.size(), 15u) << address;
    ASSERT_TRUE(code[4] >= '0' && code[4] <= '7') << "the top two bits are always 0: " << code;
    auto back = decodeInvite(code);
    ASSERT_TRUE(back) << code;
    ASSERT_EQ(*back, (InviteTarget{address, port})) << code;
  }
}

TEST(InviteCode, WhatCannotBeEncodedGivesEmptyText) {
  // Ports just outside 1 to 65535 on both sides, IPv6 without the mapped prefix, a name, and an
  // address with three parts.
  for (const auto& [address, port] : std::vector<std::pair<std::string, int>>{
           {"2001:db8::1", 30814}, {"", 30814}, {"192.168.1.20", 0}, {"192.168.1.20", 65536}, {"192.168.1.20", -1},
           {"example.org", 30814}, {"192.168.1", 30814}, {"::1", 30814}}) {
    EXPECT_EQ(encodeInvite(address, port), "") << address << " " << port;
  }
}

TEST(InviteCode, InputsAndTheirAnswers) {
  const std::string incomplete = "Der Code ist unvollständig (Format: BMP-XXXXX-XXXXX).";
  const std::string expected = "Ungültiger Code. Erwartet: BMP-XXXXX-XXXXX oder IP:Port.";
  struct Case {
    std::string input;
    std::string host;  // empty: an error
    int port = 0;
    std::string error;
  };
  // The H8000 row clears the port and keeps the address: its three zeros are 15 bits, and the low
  // bit of 8 is the port's sixteenth.
  const Case cases[] = {
      {"BMP-60N00-H8Y2", "", 0, incomplete},           // nine symbols
      {"BMP-60N00-H8Y2YY", "", 0, incomplete},         // eleven
      {"BMP-60N00-H8Y2U", "", 0, incomplete},          // U is no symbol: nine remain
      {"BMP-60N0U0-H8Y2Y", "192.168.1.20", 30814, ""},  // a stray U is skipped
      {"BMP", "", 0, incomplete},
      {"BMP-60N00-H8000", "", 0, "Ungültiger Code."},  // port bits 0
      {"192.168.1.20", "192.168.1.20", 30814, ""},
      {"192.168.1.20:30999", "192.168.1.20", 30999, ""},
      {"192.168.1.20:0", "", 0, expected},
      {"192.168.1.20:70000", "", 0, expected},
      {"192.168.1.20:abc", "", 0, expected},
      {"192.168.1.20:0030999", "192.168.1.20", 30999, ""},
      {"192.168.1.20:30999x", "192.168.1.20", 30999, ""},  // the leading number counts
      {"bmp.example.org:30815", "bmp.example.org", 30815, ""},  // BMP with a dot is an address
      {"BMP-60N00.H8Y2Y", "BMP-60N00.H8Y2Y", 30814, ""},  // a host name, not resolved here
      {"[2001:db8::1]:30814", "2001:db8::1", 30814, ""},
      {"2001:db8::1", "2001:db8::1", 30814, ""},  // several colons: all host
      {"", "", 0, expected},
      {":30814", "", 0, expected},
      {"a b:30814", "", 0, expected},
      {"1.2.3.4';os.exit()--", "", 0, expected},
      {"x\"y", "", 0, expected},
      {"a/b", "", 0, expected},
      {"a\\b", "", 0, expected},
      {"  server.example:30814  ", "server.example", 30814, ""},
  };
  for (const auto& c : cases) {
    auto got = decodeInvite(c.input);
    // An empty host marks a row that must fail with exactly this message; the texts differ by
    // cause, so the row also shows which check refused it.
    if (c.host.empty()) {
      ASSERT_FALSE(got) << c.input << " gave " << got->host << ":" << got->port;
      EXPECT_EQ(got.error(), c.error) << c.input;
    } else {
      ASSERT_TRUE(got) << c.input << ": " << got.error();
      EXPECT_EQ(*got, (InviteTarget{c.host, c.port})) << c.input;
    }
  }
}

}  // namespace
}  // namespace varnix
