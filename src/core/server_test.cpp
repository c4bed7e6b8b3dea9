/*
 * Exercises the HTTP server over real loopback sockets: address parsing, blocked handlers, request
 * bodies, the connection cap and the head deadline. The server tests bind port 0, so the system
 * picks a free port, and build their requests from the address that bind returns. Plain requests
 * go through httpRequest; the cap and deadline tests use raw connections, because they must keep
 * sockets open, send a head in pieces and notice when the server closes. Handlers that block share
 * a mutex, a condition variable and a flag with the test body, which sets the flag before it
 * collects their answers.
 */
#include "core/server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/http_client.hpp"
#include "core/router.hpp"
#include "raw_http.hpp"

namespace varnix {
namespace {

TEST(ListenAddress, ParsingAndLoopback) {
  auto a = parseListenAddress("127.0.0.1:8080");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, 8080);
  auto b = parseListenAddress("[::1]:0");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->host, "::1");
  // An IPv6 address without brackets is refused because its last colon could belong to the
  // address. 99999 is above the highest port, 65535, and "8o" ends in a letter, so a number
  // followed by rubbish must not pass as port 8.
  for (const char* bad : {"127.0.0.1", "::1:80", "[::1]", "host:", "host:99999", "host:8o"}) {
    EXPECT_FALSE(parseListenAddress(bad)) << bad;
  }
  for (const char* host : {"127.0.0.1", "127.8.9.10", "::1", "localhost", "LocalHost"}) {
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  }
  for (const char* host : {"", "0.0.0.0", "::", "192.168.1.5", "10.0.0.1", "example.com", "128.0.0.1"}) {
    EXPECT_FALSE(isLoopbackHost(host)) << host;
  }
}

// Many handlers that block must not hold up quick requests.
TEST(HttpServer, BlockedHandlersDoNotDelayOthers) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> blocked{0};
  Router router;
  router.add("/block", [&](const Request&, Response& res) {
    // Counted before the wait, so the test can tell that the handler has been entered and is
    // holding its thread.
    ++blocked;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    res.body = "released";
  });
  router.add("/ping", [](const Request&, Response& res) { res.body = "ok"; });
  HttpServer server([&](const Request& req, Response& res) { router(req, res); });
  auto bound = server.bind({"127.0.0.1", 0});
  ASSERT_TRUE(bound) << bound.error();
  server.start();
  const std::string base = "http://" + *bound;

  constexpr int kBlocked = 64;
  std::vector<std::future<std::string>> waiting;
  for (int i = 0; i < kBlocked; ++i) {
    // The async policy forces a thread per request; a deferred call would not run before get(),
    // and the count would stay below 64. The 60 s timeout outlasts the waiting (up to 5 s) and the
    // 20 pings (up to 2 s each).
    waiting.push_back(std::async(std::launch::async, [&] {
      auto r = httpRequest({.url = base + "/block", .timeout = std::chrono::seconds(60)});
      return r ? r->body : r.error();
    }));
  }
  for (int i = 0; i < 500 && blocked < kBlocked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(blocked, kBlocked);
  for (int i = 0; i < 20; ++i) {
    auto ping = httpRequest({.url = base + "/ping", .timeout = std::chrono::seconds(2)});
    ASSERT_TRUE(ping) << ping.error();
    EXPECT_EQ(ping->body, "ok");
  }
  {
    // Setting the flag under the mutex keeps a handler from missing the notification between
    // testing the flag and going to sleep.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  for (auto& w : waiting) EXPECT_EQ(w.get(), "released");
  server.stop();
}

TEST(HttpServer, BodiesMethodsAndLimits) {
  HttpServer server([](const Request& req, Response& res) {
    res.headers.set("Content-Type", "text/plain");
    res.body = req.method + " " + req.path + " " + req.param("q") + " " + std::to_string(req.body.size());
  });
  auto bound = server.bind({"127.0.0.1", 0});
  ASSERT_TRUE(bound);
  server.start();
  const std::string base = "http://" + *bound;
  struct Case {
    const char* method;
    const char* body;
  };
  for (const Case& c : {Case{"GET", ""}, Case{"OPTIONS", ""}, Case{"POST", "abc"}, Case{"PUT", "abc"},
                        Case{"DELETE", "abc"}, Case{"PATCH", "abc"}}) {
    // The path and the query arrive decoded, and %26 does not split the parameter: the POST case
    // answers "POST /api/x y a&b 3", the GET case ends in 0.
    auto r = httpRequest({.method = c.method, .url = base + "/api/x%20y?q=a%26b", .body = c.body});
    ASSERT_TRUE(r) << c.method << r.error();
    EXPECT_EQ(r->body, std::string(c.method) + " /api/x y a&b " + std::to_string(std::string(c.body).size()));
  }
  auto big = httpRequest({.method = "POST", .url = base + "/api/settings", .body = std::string(kMaxRequestBody + 1, 'x')});
  if (big) {
    EXPECT_EQ(big->status, 413);  // the server may also close before the whole body is sent
  }
  // The refused body must cost only its own connection; the server goes on answering.
  auto after = httpRequest({.url = base + "/still"});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  server.stop();
}

using namespace std::chrono_literals;

int portOf(const std::string& bound) { return std::stoi(bound.substr(bound.rfind(':') + 1)); }

// Beyond the cap the connection idle for longest gives way, the heartbeat's
// last; when every connection is busy, a new one is refused.
TEST(HttpServer, ConnectionCap) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> blocked{0};
  Router router;
  router.add("/api/ping", [](const Request&, Response& res) { res.body = "ok"; });
  router.add("/x", [](const Request&, Response& res) { res.body = "x"; });
  router.add("/block", [&](const Request&, Response& res) {
    ++blocked;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    res.body = "released";
  });
  HttpServer server([&](const Request& req, Response& res) { router(req, res); }, {.maxConnections = 4});
  auto bound = server.bind({"127.0.0.1", 0});
  ASSERT_TRUE(bound);
  server.start();
  const int port = portOf(*bound);
  const std::string ping = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string x = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  // This connection finishes its ping before the others open, so it has been idle longest; that it
  // survives below shows that idle time alone does not decide.
  test::RawConnection heartbeat(port);
  ASSERT_TRUE(heartbeat.send(ping));
  ASSERT_EQ(heartbeat.readAnswer(5s).body, "ok");
  std::vector<std::unique_ptr<test::RawConnection>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<test::RawConnection>(port));
    // Waits until the server has counted this connection before opening the next, which fixes
    // their order of age: 2 open after the first, 4 after the third.
    for (int k = 0; k < 200 && server.openConnections() < static_cast<size_t>(2 + i); ++k) std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(server.openConnections(), 4u);
  // Three newcomers, which stay open: the three idle ones go, oldest first;
  // the heartbeat's stays.
  std::vector<std::unique_ptr<test::RawConnection>> newcomers;
  for (int i = 0; i < 3; ++i) {
    newcomers.push_back(std::make_unique<test::RawConnection>(port));
    test::RawConnection& newcomer = *newcomers.back();
    ASSERT_TRUE(newcomer.send(x));
    EXPECT_EQ(newcomer.readAnswer(5s).body, "x") << i;
    EXPECT_TRUE(idle[static_cast<size_t>(i)]->waitClosed(5s)) << i;
    // The last round has no later idle connection to look at.
    if (i < 2) EXPECT_FALSE(idle[static_cast<size_t>(i) + 1]->closedByPeer()) << "only the oldest gives way";
  }
  ASSERT_TRUE(heartbeat.send(ping));
  EXPECT_EQ(heartbeat.readAnswer(5s).body, "ok") << "the heartbeat's connection is kept";

  // Every connection busy: a newcomer is refused, the busy ones finish.
  std::vector<std::unique_ptr<test::RawConnection>> busy;
  for (int i = 0; i < 4; ++i) {
    busy.push_back(std::make_unique<test::RawConnection>(port));
    ASSERT_TRUE(busy.back()->send("GET /block HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // The next connection opens only once this handler is running. Until then the connection could
    // still count as idle and be the one to give way.
    for (int k = 0; k < 400 && blocked < i + 1; ++k) std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(blocked, 4) << "the heartbeat's idle connection gave way last";
  for (auto& n : newcomers) EXPECT_TRUE(n->waitClosed(5s));
  EXPECT_TRUE(heartbeat.waitClosed(5s));
  test::RawConnection refused(port);
  // The result is ignored, since the server may have closed the connection before the send.
  refused.send(x);
  EXPECT_TRUE(refused.waitClosed(5s));
  EXPECT_EQ(refused.received(), "");
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  for (auto& b : busy) EXPECT_EQ(b->readAnswer(5s).body, "released");
  server.stop();
  // stop() waits for the connection threads, so the count must already be zero here.
  EXPECT_EQ(server.openConnections(), 0u);
}

// The head has to arrive whole within its time, however it is spread out.
TEST(HttpServer, WholeHeadDeadline) {
  // Shortened from the default 10 s to keep the test quick.
  HttpServer server([](const Request&, Response& res) { res.body = "ok"; }, {.headTime = 1500ms});
  auto bound = server.bind({"127.0.0.1", 0});
  ASSERT_TRUE(bound);
  server.start();
  test::RawConnection slow(portOf(*bound));
  slow.send("GET / HTTP/1.1\r\n");
  bool closed = false;
  // The lines could go on for 10 s, well past the 1.5 s deadline, and 40 fields stay under the
  // default limit of 100, so only the deadline can end the connection.
  for (int i = 0; i < 40 && !closed; ++i) {
    slow.send("X-Line: " + std::to_string(i) + "\r\n");  // every 250 ms: no single read waits long
    closed = slow.waitClosed(250ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(slow.received(), "");
  test::RawConnection quick(portOf(*bound));
  quick.send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(quick.readAnswer(5s).body, "ok");
  server.stop();
}

}  // namespace
}  // namespace varnix
