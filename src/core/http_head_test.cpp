/*
 * Tests the three steps on a request head: finding its end, judging it and writing the refusal.
 * The verdict cases run through one table against limits small enough to hit, comparing the status
 * and, for accepted heads, the text handed on. Expected texts are compared byte for byte, so a
 * changed line break or field order fails the test.
 */
#include "core/http_head.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(HttpHead, EndOfHead) {
  EXPECT_EQ(headEnd("GET / HTTP/1.1\r\nHost: x\r\n"), std::string_view::npos);
  // The request line has 14 bytes and the two line breaks 4, so the head ends at 18 and the bytes
  // after it do not count.
  EXPECT_EQ(headEnd("GET / HTTP/1.1\r\n\r\nrest"), 18u);
  EXPECT_EQ(headEnd("GET / HTTP/1.1\n\n"), std::string_view::npos) << "bare line feeds end nothing";
}

TEST(HttpHead, Verdicts) {
  // Three fields pass and a fourth gives 431; the field of 200 letters makes a head of 223 bytes,
  // so it fails on size with a single field.
  const HeadLimits limits{.maxBytes = 200, .maxFields = 3};
  struct Case {
    std::string head;
    int status;
    std::string normalised;  // "" = unchanged
  };
  const Case cases[] = {
      // No body announced: handed on with an empty one.
      {"POST /a HTTP/1.1\r\nHost: x\r\n\r\n", 0, "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"},
      {"GET / HTTP/1.1\r\n\r\n", 0, "GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
      {"DELETE /a HTTP/1.0\r\n\r\n", 0, "DELETE /a HTTP/1.0\r\nContent-Length: 0\r\n\r\n"},
      // A body announced either way: unchanged.
      {"PUT /a HTTP/1.1\r\ncontent-length: 5\r\n\r\n", 0, ""},
      {"PUT /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 0, ""},
      {"PUT /a HTTP/1.1\r\nTransfer-Encoding:  Chunked \r\n\r\n", 0, ""},
      // Refused.
      {"PUT /a HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400, ""},
      {"PUT /a HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501, ""},
      {"DELETE /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, ""},
      {"GET /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, ""},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", 0, "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nContent-Length: 0\r\n\r\n"},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", 431, ""},
      {"GET / HTTP/1.1\r\nA: " + std::string(200, 'a') + "\r\n\r\n", 431, ""},
  };
  for (const auto& c : cases) {
    const HeadVerdict v = judgeHead(c.head, limits);
    EXPECT_EQ(v.status, c.status) << c.head;
    if (c.status == 0) {
      EXPECT_EQ(v.normalised, c.normalised.empty() ? c.head : c.normalised) << c.head;
    }
  }
}

TEST(HttpHead, ClosingAnswer) {
  EXPECT_EQ(closingAnswer(431, "Request Header Fields Too Large", "zu groß"),
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "X-Content-Type-Options: nosniff\r\nContent-Length: 9\r\nConnection: close\r\n\r\nzu groß\n");
}

}  // namespace
}  // namespace varnix
