/*
 * Tests the shared answer writers and the static file handler by calling them directly, without a
 * server. Answers are checked on status, headers and body, with compressed bodies unpacked first.
 * The static file tests go through fetch, which builds a request, runs the handler and returns the
 * answer; one handler serves the built-in pages, the other a temporary folder filled beforehand.
 */
#include "core/http.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/static_files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

TEST(Answers, WriteJSONIsAlwaysGzipped) {
  Response res;
  writeJSON(res, Json(true));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.headers.get("Content-Encoding"), "gzip");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  EXPECT_EQ(test::gunzip(res.body), "true\n");

  Json map = Json::object();
  map.set("z", "<b>&");
  map.set("a", 1);
  writeJSON(res, map.sortKeys());
  EXPECT_EQ(test::gunzip(res.body), "{\"a\":1,\"z\":\"\\u003cb\\u003e\\u0026\"}\n");
}

TEST(Answers, JsonErr) {
  Response res;
  jsonErr(res, 409, "Das Spiel läuft bereits.");
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.body, "{\"error\":\"Das Spiel läuft bereits.\",\"ok\":false}\n");
  EXPECT_FALSE(res.headers.has("Content-Encoding"));
  EXPECT_FALSE(res.headers.has("Cache-Control"));
}

Response fetch(const Handler& h, const std::string& path, const std::string& range = "") {
  Request req;
  req.path = path;
  // An empty range leaves the header out altogether, so that the handler sees a plain request and
  // not one with an empty Range field.
  if (!range.empty()) req.headers.set("Range", range);
  Response res;
  h(req, res);
  return res;
}

TEST(StaticFiles, EmbeddedPages) {
  const Handler h = staticFiles({});
  Response index = fetch(h, "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.headers.get("Cache-Control"), "no-cache");
  EXPECT_EQ(index.headers.get("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(index.body.find("<title>Varnix.drive</title>"), std::string::npos);

  // Registered without a charset, yet the answer is expected to carry one; the font type in the
  // next test is expected without.
  registerContentType(".js", "text/javascript");
  EXPECT_EQ(fetch(h, "/js/app.js").headers.get("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(fetch(h, "/css/app.css").headers.get("Content-Type"), "text/css; charset=utf-8");

  struct Case {
    const char* path;
    int status;
    const char* location;
  };
  const Case cases[] = {
      {"/index.html", 301, "./"},
      {"/css", 301, "css/"},
      {"/css/app.css/", 301, "../app.css"},
      {"/api/nosuchroute", 404, ""},
      {"/../../etc/passwd", 404, ""},
      {"/css/../index.html", 301, "./"},
      {"/css/../js/app.js", 200, ""},
  };
  for (const auto& c : cases) {
    Response res = fetch(h, c.path);
    EXPECT_EQ(res.status, c.status) << c.path;
    // HeaderList::get gives an empty string for an absent field, so an empty location in the table
    // means that no redirect is expected.
    EXPECT_EQ(res.headers.get("Location"), c.location) << c.path;
    if (c.status == 404) {
      EXPECT_EQ(res.body, "404 page not found\n");
    }
  }
}

TEST(StaticFiles, DevFolderAndRanges) {
  test::TempDir dir;
  ASSERT_TRUE(writeFileDirect(dir / "index.html", "<html>dev</html>"));
  ASSERT_TRUE(writeFileDirect(dir / "data.bin", "0123456789"));
  ASSERT_TRUE(writeFileDirect(dir / "font.ttf", "ttf"));
  registerContentType(".ttf", "font/ttf");
  const Handler h = staticFiles(dir.path());
  EXPECT_EQ(fetch(h, "/").body, "<html>dev</html>");
  EXPECT_EQ(fetch(h, "/font.ttf").headers.get("Content-Type"), "font/ttf");

  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  };
  const Case cases[] = {
      {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-2", 206, "89", "bytes 8-9/10"},
      {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
      {"bytes=10-12", 416, "invalid range: failed to overlap\n", "bytes */10"},
      {"bytes=4-2", 416, "invalid range: failed to overlap\n", "bytes */10"},
      {"items=0-1", 416, "invalid range: failed to overlap\n", "bytes */10"},
      {"bytes=0-9,0-9", 200, "0123456789", ""},  // more than the file: sent whole
  };
  // data.bin holds 10 bytes, so the last offset is 9: bytes=5-100 is cut to 5-9, bytes=-2 means
  // the last two, 8-9, and a start of 10 overlaps nothing and gives 416.
  for (const auto& c : cases) {
    Response res = fetch(h, "/data.bin", c.range);
    EXPECT_EQ(res.status, c.status) << c.range;
    EXPECT_EQ(res.body, c.body) << c.range;
    EXPECT_EQ(res.headers.get("Content-Range"), c.contentRange) << c.range;
  }
  // These two ranges ask for 4 of the 10 bytes and come as separate parts; the table's 0-9 twice
  // would be 20 bytes and gets the whole file instead.
  Response multi = fetch(h, "/data.bin", "bytes=0-1,8-9");
  EXPECT_EQ(multi.status, 206);
  EXPECT_TRUE(multi.headers.get("Content-Type").starts_with("multipart/byteranges; boundary="));
  EXPECT_NE(multi.body.find("Content-Range: bytes 0-1/10\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n01\r\n"),
            std::string::npos);
  EXPECT_NE(multi.body.find("Content-Range: bytes 8-9/10\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n89\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace varnix
