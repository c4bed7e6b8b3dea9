// What a web page the user visits, or another program on the machine, can
// try against the running launcher, and what the launcher answers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "raw_http.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LauncherProcess;
using test::RawConnection;

int portOf(const LauncherProcess& l) { return std::stoi(l.url().substr(l.url().rfind(':') + 1)); }

bool pingAnswers(const LauncherProcess& l) {
  auto r = httpRequest({.url = l.url() + "api/ping", .timeout = 5s});
  return r && r->status == 200 && r->body == "ok";
}

long residentKiB(platform::Pid pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

class LocalAttacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    auto made = fake::makeFakeInstall({.root = dir_->path() / "install"});
    ASSERT_TRUE(made) << made.error();
    install_ = new fake::FakeInstall(*made);
    const fs::path ui = install_->gameFolder / "ui";
    fs::create_directories(ui / "fonts");
    writeFileDirect(ui / "secret.lua", "secret script");
    writeFileDirect(ui / "x.exe", "program");
    writeFileDirect(ui / "fonts" / "x.woff2", "font");
    fs::create_symlink(ui / "secret.lua", ui / "script.png");
    fs::create_symlink(ui / "fonts" / "x.woff2", ui / "fonts" / "alias.woff2");
  }
  static void TearDownTestSuite() {
    delete install_;
    delete dir_;
  }
  LauncherProcess start(const std::string& dataName) {
    return LauncherProcess(dir_->path() / dataName,
                           {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                            .env = {{"VRNX_GAMEPATH", install_->gameFolder.string()},
                                    {"VRNX_USERPATH", install_->userFolder.string()}}});
  }
  static test::TempDir* dir_;
  static fake::FakeInstall* install_;
};
test::TempDir* LocalAttacks::dir_ = nullptr;
fake::FakeInstall* LocalAttacks::install_ = nullptr;

// Pages carry anti-framing headers; every answer says its type is meant.
TEST_F(LocalAttacks, PagesRefuseFramesAndNoAnswerIsSniffed) {
  auto launcher = start("data-frames");
  for (const char* path : {"/", "/js/app.js", "/api/status", "/api/nosuchthing", "/game/ui/fonts/x.woff2"}) {
    auto r = launcher.get(path);
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(r.header("Content-Security-Policy"), "frame-ancestors 'none'") << path;
    EXPECT_EQ(r.header("X-Frame-Options"), "DENY") << path;
  }
  EXPECT_EQ(launcher.get("/api/status", {{"Host", "evil.example"}}).header("X-Content-Type-Options"), "nosniff");
}

// Address literals in Host pass only when they are loopback addresses: an
// image tag on "http://0.0.0.0:PORT/api/quit" sends no Origin at all.
TEST_F(LocalAttacks, OnlyLoopbackAddressLiteralsInHost) {
  auto launcher = start("data-hosts");
  const std::string port = std::to_string(portOf(launcher));
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"0.0.0.0:" + port, 403},   {"0.0.0.0", 403},           {"[::]:" + port, 403},     {"[::]", 403},
      {"192.168.1.5:" + port, 403}, {"10.0.0.1", 403},        {"[::ffff:0.0.0.0]", 403}, {"[fe80::1]:" + port, 403},
      {"127.0.0.1:" + port, 200}, {"127.8.9.10:" + port, 200}, {"[::1]:" + port, 200},  {"localhost:" + port, 200},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/api/clearcache", "/api/rescan", "/", "/api/ping"}) {
      EXPECT_EQ(launcher.get(path, {{"Host", c.host}}).status, c.status) << c.host << " " << path;
    }
  }
  EXPECT_EQ(launcher.post("/api/quit", "", {{"Host", "0.0.0.0:" + port}}).status, 403);
  EXPECT_FALSE(launcher.waitExit(1s).has_value()) << "a quit through 0.0.0.0 must not end the launcher";
}

// A NUL or other control character in a decoded path is 404 everywhere, and
// a link inside the game folder is judged by what it leads to.
TEST_F(LocalAttacks, ControlCharactersAndLinksInPaths) {
  auto launcher = start("data-paths");
  launcher.get("/api/levels");  // the game folder is known once the catalogue is loaded
  struct Case {
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"/game/ui/secret.lua%00.png", 404},
      {"/game/ui/x.exe%00.png", 404},
      {"/game/ui/secret.lua%0a.png", 404},
      {"/game/ui/secret.lua%7f.png", 404},
      {"/game/ui/script.png", 404},
      {"/game/ui/fonts/alias.woff2", 200},
      {"/game/ui/fonts/x.woff2", 200},
      {"/index.html%00.png", 404},
      {"/js/app.js%00", 404},
      {"/js/app.js", 200},
      {"/api/levelimg%00?id=x", 404},
      {"/api/ping%00", 404},
  };
  for (const auto& c : cases) {
    for (const auto& origin : std::vector<std::pair<std::string, std::string>>{{}, {"Origin", "null"}}) {
      std::vector<std::pair<std::string, std::string>> headers;
      if (!origin.first.empty()) headers.push_back(origin);
      auto r = launcher.get(c.path, headers);
      // With Origin "null" the guard may refuse an /api/ path (403) before it is looked at.
      if (origin.first.empty() || c.status == 200) {
        EXPECT_EQ(r.status, c.status) << c.path << " " << origin.second;
      } else {
        EXPECT_NE(r.status, 200) << c.path << " " << origin.second;
      }
      EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.path;
      EXPECT_EQ(r.body.find("program"), std::string::npos) << c.path;
    }
  }
}

// Every width of one picture: at most a dozen thumbnail files.
TEST_F(LocalAttacks, ThumbnailWidthsAreRoundedToAShortList) {
  auto launcher = start("data-thumbs");
  const fs::path thumbs = dir_->path() / "data-thumbs" / "cache" / "thumbs";
  for (int w = 32; w < 32 + 2000; ++w) {
    auto r = launcher.get("/api/levelimg?id=west_coast_usa&w=" + std::to_string(w), {{"Sec-Fetch-Site", "cross-site"}});
    ASSERT_EQ(r.status, 200) << w;
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(thumbs)) files += e.path().extension() == ".jpg";
  EXPECT_GT(files, 0u);
  EXPECT_LE(files, 12u);
  auto a = launcher.get("/api/levelimg?id=west_coast_usa&w=33");
  auto b = launcher.get("/api/levelimg?id=west_coast_usa&w=64");
  EXPECT_EQ(a.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(a.body, b.body) << "33 is made at 64";
}

// Clients that dribble their header lines are cut off when the whole head
// has not arrived within 10 s; meanwhile, and beyond the connection cap,
// pings keep answering.
TEST_F(LocalAttacks, SlowHeadersAreDroppedWhilePingsAnswer) {
  auto launcher = start("data-slow");
  const int port = portOf(launcher);
  // As many slow clients as a process may have files, beyond the server's cap.
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const rlim_t want = std::min<rlim_t>(lim.rlim_max, 2048);
  if (lim.rlim_cur < want) {
    lim.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  getrlimit(RLIMIT_NOFILE, &lim);
  const size_t count = lim.rlim_cur >= 1300 ? 1030 : 300;

  std::vector<RawConnection> slow;
  std::vector<bool> closed(count, false);
  for (size_t i = 0; i < count; ++i) {
    slow.emplace_back(port);
    ASSERT_TRUE(slow.back().connected()) << i;
    slow.back().send("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  const auto began = std::chrono::steady_clock::now();
  size_t pings = 0, answered = 0;
  size_t stillOpen = count;
  for (int round = 0; stillOpen > 0 && std::chrono::steady_clock::now() - began < 60s; ++round) {
    // One header line every 2 s from each slow client; pings in between.
    if (round % 4 == 0) {
      for (size_t i = 0; i < count; ++i) {
        if (!closed[i]) slow[i].send("X-Slow: " + std::to_string(round) + "\r\n");
      }
    }
    ++pings;
    answered += pingAnswers(launcher);
    stillOpen = 0;
    for (size_t i = 0; i < count; ++i) {
      if (!closed[i]) closed[i] = slow[i].closedByPeer();
      stillOpen += !closed[i];
    }
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(stillOpen, 0u) << "every slow client was cut off";
  EXPECT_EQ(answered, pings) << "pings answered while " << count << " slow clients waited";
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(slow[i].received().find(" 200 "), std::string::npos);
  EXPECT_TRUE(pingAnswers(launcher));
}

// Heads beyond 64 KiB or 100 fields are answered 431, also a flood of
// header lines, which leaves the launcher's memory as it was.
TEST_F(LocalAttacks, OversizedHeadsGet431) {
  auto launcher = start("data-heads");
  const int port = portOf(launcher);
  auto fields = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "X-F" + std::to_string(i) + ": v\r\n";
    return out;
  };
  struct Case {
    std::string head;
    int status;
  };
  const Case cases[] = {
      {"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields(99) + "\r\n", 200},
      {"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields(100) + "\r\n", 431},
      {"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {"GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields(40) + "X-Mid: " + std::string(7000, 'b') + "\r\n\r\n", 200},
      {"POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
  };
  for (const auto& c : cases) {
    RawConnection conn(port);
    ASSERT_TRUE(conn.send(c.head));
    EXPECT_EQ(conn.readAnswer(10s).status, c.status) << c.head.substr(0, 80);
  }

  const long before = residentKiB(launcher.pid());
  for (int flood = 0; flood < 3; ++flood) {
    RawConnection conn(port);
    ASSERT_TRUE(conn.send("GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::thread sender([&] {
      const std::string lines = fields(1000);
      for (int i = 0; i < 400 && conn.send(lines); ++i) {
      }
    });
    EXPECT_EQ(conn.readAnswer(20s).status, 431);
    sender.join();
  }
  const long after = residentKiB(launcher.pid());
  EXPECT_LT(after - before, 20 * 1024) << "resident memory grew from " << before << " to " << after << " KiB";
  EXPECT_TRUE(pingAnswers(launcher));
}

// A settings POST of many unknown keys is merged in linear time; bodies over
// 1 MiB are refused.
TEST_F(LocalAttacks, SettingsBodiesAreCappedAndMergedInLinearTime) {
  auto launcher = start("data-settings");
  std::string many = "{";
  for (int i = 0; i < 60000; ++i) many += "\"k" + std::to_string(i) + "\":1,";
  many += "\"language\":\"fr\"}";
  ASSERT_LT(many.size(), 1u << 20);
  auto r = httpRequest({.method = "POST", .url = launcher.url() + "api/settings", .body = many, .timeout = 20s});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  auto big = httpRequest({.method = "POST",
                          .url = launcher.url() + "api/settings",
                          .body = "{\"extraArgs\":\"" + std::string((1 << 20) + 1, 'x') + "\"}",
                          .timeout = 20s});
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->status, 413);
  auto now = Json::parse(test::gunzip(launcher.get("/api/settings").body));
  ASSERT_TRUE(now);
  EXPECT_EQ((*now)["language"].asString(), "fr");
  EXPECT_EQ((*now)["extraArgs"].asString(), "");
  EXPECT_FALSE(now->contains("k1"));
}

}  // namespace
}  // namespace varnix
