#include "core/server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/http_client.hpp"
#include "core/router.hpp"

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
    auto r = httpRequest({.method = c.method, .url = base + "/api/x%20y?q=a%26b", .body = c.body});
    ASSERT_TRUE(r) << c.method << r.error();
    EXPECT_EQ(r->body, std::string(c.method) + " /api/x y a&b " + std::to_string(std::string(c.body).size()));
  }
  auto big = httpRequest({.method = "POST", .url = base + "/api/settings", .body = std::string(kMaxRequestBody + 1, 'x')});
  if (big) {
    EXPECT_EQ(big->status, 413);  // the server may also close before the whole body is sent
  }
  auto after = httpRequest({.url = base + "/still"});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  server.stop();
}

}  // namespace
}  // namespace varnix
