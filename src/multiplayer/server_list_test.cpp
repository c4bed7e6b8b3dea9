// The server list against the stand-in backend over real HTTPS on loopback.
#include "multiplayer/server_list.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "core/http_client.hpp"
#include "core/json.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::WebStandin;

// The two lists share no address or name, so comparing a returned body as text is enough to tell
// which fetch produced it.
const std::string kList = R"([{"ip":"1.2.3.4","port":30814,"sname":"A"}])";
// The quoted port and the empty object are deliberate irregularities: the tests expect this text
// back byte for byte, so single entries are neither rejected nor rewritten.
const std::string kOther = R"([{"ip":"5.6.7.8","port":"30815","sname":"B"},{}])";

class ServerListTest : public ::testing::Test {
 protected:
  TempDir site;
  std::unique_ptr<WebStandin> web;
  // A copy, taken before the test body can change the live settings; TearDown assigns it back
  // through the reference.
  ServerListTiming saved = serverListTiming();

  void SetUp() override {
    test::touch(site / "servers-info", kList);
    // Has to exist before the backend variable is set, because its URL is known only then.
    web = std::make_unique<WebStandin>(site.path());
    ::setenv("VRNX_BEAMMP_BACKEND", web->url().c_str(), 1);
    ::unsetenv("VRNX_SERVERS_FILE");
    clearServerCache();
  }
  void TearDown() override {
    serverListTiming() = saved;
    clearServerCache();
    ::unsetenv("VRNX_BEAMMP_BACKEND");
    ::unsetenv("VRNX_SERVERS_FILE");
  }
  void answer(const std::string& route) const { web->setRoutes(R"({"/servers-info": )" + route + "}"); }
  size_t asked() const { return web->requests().size(); }
  // Folds both outcomes into one string, so a failed fetch shows its error text in the comparison
  // instead of being dereferenced.
  static std::string bodyOf(const std::expected<ServerList, std::string>& r) { return r ? r->body : "error: " + r.error(); }
};

TEST_F(ServerListTest, CacheAndForce) {
  auto first = fetchServers(false);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->body, kList);
  EXPECT_EQ(first->staleSince, 0);
  // Changing the site behind the cache makes the next body show its source: kList is the cached
  // copy, kOther a new fetch.
  test::touch(site / "servers-info", kOther);
  EXPECT_EQ(bodyOf(fetchServers(false)), kList) << "within the cache time the backend is not asked";
  EXPECT_EQ(asked(), 1u);

  EXPECT_EQ(bodyOf(fetchServers(true)), kOther) << "force asks past the cache";
  EXPECT_EQ(asked(), 2u);

  // With a zero cache time a copy is too old at once. The cache holds kOther here, so getting
  // kList without force proves a third request.
  serverListTiming().cacheFor = 0ms;
  test::touch(site / "servers-info", kList);
  EXPECT_EQ(bodyOf(fetchServers(false)), kList) << "an old copy is fetched again";
  EXPECT_EQ(asked(), 3u);

  const auto request = Json::parse(web->requests().front());
  ASSERT_TRUE(request);
  EXPECT_EQ((*request)["path"].asString(), "/servers-info");
  EXPECT_EQ((*request)["headers"]["User-Agent"].asString(), "Varnix-Launcher/1.6.3");
  // Checks a newly built object, since the live settings were changed above. The body limit is 32
  // << 20, or 33,554,432 bytes.
  EXPECT_EQ(ServerListTiming{}.cacheFor, 15s);
  EXPECT_EQ(ServerListTiming{}.timeout, 20s);
  EXPECT_EQ(ServerListTiming{}.maxBody, 32 << 20);
}

// Every failure of the backend, once with an empty cache (the error) and once
// after a good list (that list, marked stale with the time of its fetch).
TEST_F(ServerListTest, FailuresWithEmptyAndFilledCache) {
  serverListTiming().cacheFor = 0ms;
  struct Case {
    std::string name;
    std::string route;  // empty: the backend is not there at all
    std::string error;  // empty: any transport error
    // Long enough that the time limit doesn't decide the other cases; "slow" sets 1500 ms against
    // a delay of 8000 ms.
    std::chrono::milliseconds timeout = 60s;
  };
  const Case cases[] = {
      {"object", R"({"body": "{}", "contentType": "application/json"})", "ungültige Antwort vom BeamMP Backend"},
      {"html", R"({"body": "<html>down</html>", "contentType": "text/html"})", "ungültige Antwort vom BeamMP Backend"},
      {"status 500", R"({"status": 500, "body": "[]"})", "BeamMP Backend: HTTP 500"},
      {"status 404", R"({"status": 404, "body": "no"})", "BeamMP Backend: HTTP 404"},
      {"100 MB", R"({"bytes": 100000000})", std::string(kBodyTooLarge)},
      {"100 MB chunked", R"({"bytes": 100000000, "noLength": true})", std::string(kBodyTooLarge)},
      {"slow", R"({"body": "[]", "delayMs": 8000})", "", 1500ms},
      {"down", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serverListTiming().timeout = c.timeout;
    clearServerCache();
    // The "down" case has no route text, and pasting an empty string into the routes would give
    // broken JSON, so "{}" takes its place.
    answer(c.route.empty() ? "{}" : c.route);
    if (c.route.empty()) ::setenv("VRNX_BEAMMP_BACKEND", test::kNoService, 1);
    auto empty = fetchServers(false);
    ASSERT_FALSE(empty) << empty->body;
    // Transport errors have no fixed wording here, so those cases only require that some message
    // is present.
    if (!c.error.empty()) EXPECT_EQ(empty.error(), c.error);
    else EXPECT_FALSE(empty.error().empty());

    ::setenv("VRNX_BEAMMP_BACKEND", web->url().c_str(), 1);
    // Second half of the case: the backend works again for one fetch, which fills the cache that
    // the next failure falls back on.
    answer("{}");
    // Read before the fetch, so the recorded fetch time can't be earlier. Cutting it to whole
    // milliseconds keeps the lower bound true within the same millisecond.
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(bodyOf(fetchServers(false)), kList);
    answer(c.route.empty() ? "{}" : c.route);
    if (c.route.empty()) ::setenv("VRNX_BEAMMP_BACKEND", test::kNoService, 1);
    // Force rules out an answer straight from the cache, so the list can only come back as the
    // fallback after a failed request.
    auto stale = fetchServers(true);
    ASSERT_TRUE(stale) << stale.error();
    EXPECT_EQ(stale->body, kList);
    const int64_t fetched = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
    EXPECT_GE(stale->staleSince, fetched);
    EXPECT_LT(stale->staleSince, fetched + 10'000);
    ::setenv("VRNX_BEAMMP_BACKEND", web->url().c_str(), 1);
  }
}

TEST_F(ServerListTest, EmptyArrayIsAListAndReplacesTheOldOne) {
  serverListTiming().cacheFor = 0ms;
  ASSERT_EQ(bodyOf(fetchServers(false)), kList);
  // The blanks show that the body is checked as an array but handed on untouched.
  answer(R"({"body": " [ ] "})");
  auto empty = fetchServers(false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->body, " [ ] ") << "bytes as received";
  // Zero separates a newly fetched empty list from an old list returned after a failure.
  EXPECT_EQ(empty->staleSince, 0);
}

TEST_F(ServerListTest, LocalFileIsServedUnchangedAndItsErrorsAreNotHidden) {
  // Fills the cache first, so the later results show that the local file goes before both the
  // cache and the backend.
  ASSERT_EQ(bodyOf(fetchServers(false)), kList);
  test::touch(site / "local.txt", "not json at all");
  ::setenv("VRNX_SERVERS_FILE", (site / "local.txt").c_str(), 1);
  EXPECT_EQ(bodyOf(fetchServers(true)), "not json at all");
  ::setenv("VRNX_SERVERS_FILE", (site / "missing.json").c_str(), 1);
  EXPECT_FALSE(fetchServers(true)) << "a missing file is an error even with a filled cache";
  EXPECT_EQ(asked(), 1u) << "the backend is not asked while the file is set";
}

TEST_F(ServerListTest, EndpointHeadersAndErrors) {
  Request req;
  Response res;
  handleServers(req, res);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, kList);
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  EXPECT_FALSE(res.headers.has("X-Stale-Since")) << "a fresh list is not marked";

  // Only the exact "1" forces.
  answer(R"({"status": 503})");
  // The backend now answers 503, so a value wrongly taken as force would return the list with the
  // stale header. Its absence, and the unchanged request count, show that the cache answered.
  for (const char* value : {"true", "yes", "01", ""}) {
    Request r;
    r.params = {{"force", value}};
    Response out;
    handleServers(r, out);
    EXPECT_EQ(out.status, 200) << value;
    EXPECT_FALSE(out.headers.has("X-Stale-Since")) << value;
  }
  EXPECT_EQ(asked(), 1u);

  Request forced;
  forced.params = {{"force", "1"}};
  Response stale;
  // A failed refresh with a cached list is still status 200; only the header, a UTC time in whole
  // seconds, tells the page that the list is old.
  handleServers(forced, stale);
  EXPECT_EQ(stale.status, 200);
  EXPECT_EQ(stale.body, kList);
  EXPECT_TRUE(std::regex_match(stale.headers.get("X-Stale-Since"), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << stale.headers.get("X-Stale-Since");

  // Without the cached list the same forced request has no fallback, so the backend's error
  // reaches the caller as a 502 with a JSON body.
  clearServerCache();
  Response failed;
  handleServers(forced, failed);
  EXPECT_EQ(failed.status, 502);
  auto error = Json::parse(failed.body);
  ASSERT_TRUE(error) << failed.body;
  EXPECT_EQ((*error)["error"].asString(), "BeamMP Backend: HTTP 503");
  EXPECT_EQ((*error)["ok"], Json(false));
}

}  // namespace
}  // namespace varnix
