/*
 * Checks the guard's host test on its own and then the handlers chained around a final handler
 * that sets status 200. A request is built from a table row, sent through the chain in memory, and
 * judged by status and headers. No socket is involved, so a 200 means the request got through and
 * a 403 that the guard stopped it.
 */
#include "core/guard.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(Guard, HostAllowed) {
  struct Case {
    const char* host;
    bool allowed;
  };
  // A port is split off only at a single colon or behind a closing bracket. So [::1]:47821 is cut
  // to [::1] and then to ::1, while the bare ::1 has several colons and is kept whole. Names such
  // as 127.0.0.1.nip.io are neither localhost nor an address literal and fail.
  const Case cases[] = {
      {"", true},
      {"localhost:47821", true},
      {"LOCALHOST", true},
      {"127.0.0.1:47821", true},
      {"[::1]:47821", true},
      {"::1", true},
      {"127.0.0.1", true},
      {"127.255.0.9:80", true},
      // Address literals only when they are loopback addresses: a page's
      // image tag can name 0.0.0.0 or a network address and send no Origin.
      {"192.168.1.5:47821", false},
      {"0.0.0.0:47821", false},
      {"0.0.0.0", false},
      {"[::]:47821", false},
      {"::", false},
      {"[::ffff:127.0.0.1]", false},
      {"10.0.0.1", false},
      {"evil.example:47821", false},
      {"localhost.evil.example", false},
      {"127.0.0.1.nip.io", false},
      {"[::1", true},  // one bracket is removed from each side, whatever is left must be an address
      {"[localhost]", true},
      {"[0.0.0.0]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hostAllowed(c.host), c.allowed) << c.host;
}

struct GuardCase {
  const char* method;
  const char* path;
  const char* origin;  // nullptr: no Origin header
  const char* fetchSite;
  const char* host;
  int status;  // 200 passed, 403 refused
};

// Null fields leave their header out altogether, which the guard treats differently from a header
// that is present. The Host header is set in each case.
Response run(const Handler& h, const GuardCase& c) {
  Request req;
  req.method = c.method;
  req.path = c.path;
  req.headers.set("Host", c.host);
  if (c.origin) req.headers.set("Origin", c.origin);
  if (c.fetchSite) req.headers.set("Sec-Fetch-Site", c.fetchSite);
  Response res;
  h(req, res);
  return res;
}

TEST(Guard, Table) {
  // The CORS layer is outermost, so it sees a request before the guard does and its headers also
  // land on refused answers.
  const Handler chain = withCORS(localGuard([](const Request&, Response& res) { res.status = 200; }));
  // A row passes by one of several ways: a path outside the API, a same-origin request, a game
  // origin reading a listed path, or a picture read with no Origin or a null one. The Host test
  // comes before all of these, which is why even the path / is refused for a foreign host. With
  // neither Origin nor Sec-Fetch-Site, a request counts as same-origin, so the plain POST to
  // /api/launch passes.
  const GuardCase cases[] = {
      // The launcher's own page and programs reach everything.
      {"POST", "/api/settings", "http://127.0.0.1:47821", "same-origin", "127.0.0.1:47821", 200},
      {"POST", "/api/launch", nullptr, nullptr, "127.0.0.1:47821", 200},
      {"POST", "/api/launch", nullptr, "none", "127.0.0.1:47821", 200},
      // A DNS name in Host is refused even for the launcher's own page (DNS rebinding).
      {"GET", "/", nullptr, nullptr, "evil.example:47821", 403},
      {"GET", "/api/status", "http://evil.example:47821", nullptr, "evil.example:47821", 403},
      // Origin must match Host byte for byte.
      {"GET", "/api/status", "http://localhost:47821", nullptr, "127.0.0.1:47821", 403},
      {"GET", "/api/vehimg", "http://localhost:47821", nullptr, "127.0.0.1:47821", 403},
      // The game's pages: read-only access to their paths.
      {"GET", "/api/settings", "local://local", nullptr, "127.0.0.1:47821", 200},
      {"HEAD", "/api/gamestate", "local://local", nullptr, "127.0.0.1:47821", 200},
      {"POST", "/api/settings", "local://local", nullptr, "127.0.0.1:47821", 403},
      {"GET", "/api/launch", "local://local", nullptr, "127.0.0.1:47821", 403},
      // "null" is sent by sandboxed frames of any site: pictures only.
      {"GET", "/api/settings", "null", nullptr, "127.0.0.1:47821", 403},
      {"GET", "/api/gamestate", "null", nullptr, "127.0.0.1:47821", 403},
      {"GET", "/api/vehimg", "null", nullptr, "127.0.0.1:47821", 200},
      {"POST", "/api/vehimg", "null", nullptr, "127.0.0.1:47821", 403},
      // Image tags of other pages: no Origin, cross-site fetch.
      {"GET", "/api/vehimg", nullptr, "cross-site", "127.0.0.1:47821", 200},
      {"GET", "/api/minimapimg", nullptr, "cross-site", "127.0.0.1:47821", 200},
      {"GET", "/api/settings", nullptr, "cross-site", "127.0.0.1:47821", 403},
      {"POST", "/api/quit", nullptr, "cross-site", "127.0.0.1:47821", 403},
      {"POST", "/api/quit", "https://evil.example", "cross-site", "127.0.0.1:47821", 403},
      // Pages and game files are not API paths.
      {"GET", "/index.html", "https://evil.example", "cross-site", "127.0.0.1:47821", 200},
  };
  for (const auto& c : cases) {
    Response res = run(chain, c);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.path << " origin=" << (c.origin ? c.origin : "-")
                                    << " site=" << (c.fetchSite ? c.fetchSite : "-") << " host=" << c.host;
    if (c.status == 403) {
      EXPECT_EQ(res.body, "forbidden\n");
    }
  }
}

TEST(Guard, EveryAnswerRefusesFramingAndSniffing) {
  // Page protection must be the outermost layer. It adds its headers after the inner handlers
  // return, so it also reaches answers that never came to the innermost one.
  const Handler chain = withPageProtection(withCORS(localGuard([](const Request&, Response& res) { res.status = 200; })));
  // The three rows end at different depths: the first reaches the final handler, the second stops
  // in the guard, and the third is answered by the CORS layer.
  for (const GuardCase& c : {GuardCase{"GET", "/", nullptr, nullptr, "127.0.0.1:47821", 200},
                             GuardCase{"GET", "/api/status", nullptr, nullptr, "evil.example", 403},
                             GuardCase{"OPTIONS", "/api/settings", "null", nullptr, "127.0.0.1:47821", 204}}) {
    Response res = run(chain, c);
    EXPECT_EQ(res.status, c.status) << c.path;
    EXPECT_EQ(res.headers.get("Content-Security-Policy"), "frame-ancestors 'none'") << c.path;
    EXPECT_EQ(res.headers.get("X-Frame-Options"), "DENY") << c.path;
    EXPECT_EQ(res.headers.get("X-Content-Type-Options"), "nosniff") << c.path;
  }
}

TEST(Guard, CrossOriginHeaders) {
  bool reached = false;
  // The flag is set only by the final handler, so it shows whether a preflight was passed on.
  const Handler chain = withCORS(localGuard([&](const Request&, Response& res) {
    reached = true;
    res.status = 200;
  }));
  for (const char* origin : {"null", "local://local"}) {
    // The paths are one the game may not read, one it may, and one outside the API. The preflight
    // answer is the same for each, because the CORS layer looks at the origin and method but not
    // at the path.
    for (const char* path : {"/api/launch", "/api/settings", "/whatever"}) {
      reached = false;
      // The status in the row is not read by run, so the 0 is only a filler.
      Response res = run(chain, {"OPTIONS", path, origin, nullptr, "127.0.0.1:47821", 0});
      EXPECT_EQ(res.status, 204) << origin << path;
      EXPECT_FALSE(reached) << "a preflight never reaches the guard";
      EXPECT_EQ(res.headers.get("Access-Control-Allow-Origin"), origin);
      EXPECT_EQ(res.headers.get("Access-Control-Allow-Methods"), "GET, OPTIONS");
      EXPECT_EQ(res.headers.get("Access-Control-Allow-Headers"), "Content-Type");
      EXPECT_EQ(res.headers.get("Vary"), "Origin");
    }
  }
  // An ordinary read by the game goes through both layers, and its answer carries the origin back.
  Response get = run(chain, {"GET", "/api/settings", "local://local", nullptr, "127.0.0.1:47821", 0});
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.headers.get("Access-Control-Allow-Origin"), "local://local");
  // For another web origin the CORS layer adds nothing, so a browser would not let that page read
  // the answer.
  Response foreign = run(chain, {"GET", "/api/settings", "https://evil.example", nullptr, "127.0.0.1:47821", 0});
  EXPECT_FALSE(foreign.headers.has("Access-Control-Allow-Origin"));
}

}  // namespace
}  // namespace varnix
