/*
 * Runs the HTTP client and the download function against a local web server that serves a
 * temporary folder and scripted routes. The client tests cover certificate trust and the body cap.
 * The download tests check the returned message, the target's content, the progress values and
 * what remains in the folder.
 */
#include "core/download.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/http_client.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WebStandin;

std::string sha256Hex(const std::string& data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  std::string out;
  for (unsigned char c : d) out += fmt::format("{:02x}", c);
  return out;
}

// Directory iteration has no fixed order, so the names are sorted to make the comparison stable.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HttpClientTls, TrustsTheExtraAuthorityOnlyWhenToldTo) {
  TempDir site;
  test::touch(site / "hello.txt", "hello");
  WebStandin web(site.path());
  auto ok = httpRequest({.url = web.url() + "hello.txt"});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "hello");

  ::unsetenv("VRNX_CA_FILE");
  // The address and file are the same as in the first request; only the environment variable has
  // changed, so the refusal must come from it.
  auto refused = httpRequest({.url = web.url() + "hello.txt"});
  EXPECT_FALSE(refused) << "an unknown authority must not be trusted";
}

TEST(HttpClientTls, BodiesBeyondTheCapFailInsteadOfGrowing) {
  TempDir site;
  WebStandin web(site.path());
  // Both bodies have 3000000 bytes against a cap of 1048576. The second one announces no length,
  // so the cap can only be kept by counting what arrives.
  web.setRoutes(R"({"/big": {"bytes": 3000000}, "/chunked": {"bytes": 3000000, "noLength": true}})");
  for (const char* path : {"big", "chunked"}) {
    auto r = httpRequest({.url = web.url() + path, .maxBody = 1 << 20});
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), kBodyTooLarge) << path;
  }
  auto streamed = int64_t{0};
  // A cap of 0 means none, so the same chunked body now passes whole through the callback.
  auto r = httpRequest({.url = web.url() + "chunked", .maxBody = 0, .onBody = [&](std::string_view chunk) {
                          streamed += static_cast<int64_t>(chunk.size());
                          return true;
                        }});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(streamed, 3000000);
  EXPECT_TRUE(r->body.empty()) << "a streamed body is not also kept";
}

TEST(Download, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  TempDir site;
  TempDir out;
  const std::string payload(700000, 'p');
  test::touch(site / "file.bin", payload);
  WebStandin web(site.path());
  // The doubled braces are fmt escapes and come out as single ones in the JSON.
  web.setRoutes(fmt::format(R"({{
    "/missing": {{"status": 404, "body": "no"}},
    "/truncated": {{"file": "file.bin", "truncate": 1000}},
    "/toplain": {{"redirect": "http://127.0.0.1:9/file.bin"}},
    "/nolength": {{"file": "file.bin", "noLength": true}}
  }})"));
  struct Case {
    std::string path;
    DownloadOptions options;
    std::string error;  // a part of the message; empty: success
  };
  // The plain redirect expects a protocol error, which shows that the scheme was refused rather
  // than that the connection failed. The size row sets 1000 bytes against a payload of 700000, and
  // the two checksum rows fetch the same file, so only the expected hash differs.
  const std::vector<Case> cases = {
      {"missing", {}, "Download fehlgeschlagen (HTTP 404)"},
      {"truncated", {}, "partial"},
      {"toplain", {.httpsOnly = true}, "protocol"},
      {"file.bin", {.maxBytes = 1000}, "Download zu groß"},
      {"file.bin", {.sha256 = sha256Hex("other")}, "Prüfsumme"},
      {"file.bin", {.sha256 = sha256Hex(payload)}, ""},
      {"nolength", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const fs::path target = out / "target.bin";
    // Each round starts from an old target, so a failure can be seen to leave it alone and a
    // success to replace it.
    test::touch(target, "old");
    std::vector<double> seen;
    auto r = download(web.url() + c.path, target, [&](double f) { seen.push_back(f); }, c.options);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(readFile(target).value_or(""), payload);
      if (c.path == "nolength") {
        EXPECT_TRUE(seen.empty()) << "no length, no fraction";
      } else {
        ASSERT_FALSE(seen.empty());
        EXPECT_DOUBLE_EQ(seen.back(), 1.0);
      }
    } else {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
      EXPECT_EQ(readFile(target).value_or(""), "old");
    }
    // This holds after success and failure alike: the part file was either moved or deleted.
    EXPECT_EQ(leftovers(out.path()), std::vector<std::string>{"target.bin"});
  }
}

TEST(Download, SendsTheLaunchersUserAgent) {
  TempDir site;
  TempDir out;
  test::touch(site / "a.txt", "a");
  WebStandin web(site.path());
  // The null callback also covers the way without progress reports.
  ASSERT_TRUE(download(web.url() + "a.txt", out / "a.txt", nullptr));
  auto log = web.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(R"("User-Agent":"Varnix-Launcher/1.6.3")"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace varnix
