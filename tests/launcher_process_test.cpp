// The launcher program as a whole: started as a process, talked to over HTTP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/server.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LauncherProcess;
using test::TempDir;

std::vector<std::string> nobrowserArgs() { return {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())}; }

// Demands a gzip answer and unpacks it before parsing. A body that does not parse is reported and
// becomes an empty Json, so the caller's lookups go on and fail their own checks.
Json jsonBody(const HttpClientResponse& r) {
  EXPECT_EQ(r.header("Content-Encoding"), "gzip");
  auto j = Json::parse(test::gunzip(r.body));
  EXPECT_TRUE(j) << r.body;
  return j ? *j : Json();
}

TEST(LauncherProcess, StatusSettingsAndQuit) {
  TempDir dir;
  LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
  Json status = jsonBody(launcher.get("/api/status"));
  EXPECT_EQ(status["appVersion"].asString(), "1.6.3");
  EXPECT_EQ(status["cacheDir"].asString(), (dir / "data" / "cache").string());
  for (const char* key : {"beammpFound", "beammpPath", "error", "gameFound", "gamePath", "levels", "loaded", "loading",
                          "userPath", "vehicles", "version"}) {
    EXPECT_TRUE(status.contains(key)) << key;
  }
  std::vector<std::string> keys;
  for (const auto& [k, v] : status.members()) keys.push_back(k);
  // Pins the keys of the answer to sorted order, not just their presence.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  Json settings = jsonBody(launcher.get("/api/settings"));
  // The data folder is new, so these are the defaults.
  EXPECT_EQ(settings["afterLaunch"].asString(), "minimize");
  EXPECT_EQ(settings["themeV"].asInt(), 2);

  // The fallback is the opposite of the expected value, so a missing field fails.
  EXPECT_FALSE(settings["hasAuthKey"].asBool(true));
  auto changed = launcher.post("/api/settings", R"({"language":"de","beammpAuthKey":"secret-key"})");
  EXPECT_EQ(jsonBody(changed)["language"].asString(), "de");
  // A stored key is never answered, to nobody: any local program can ask.
  for (const auto& answer : {changed, launcher.get("/api/settings"),
                             launcher.get("/api/settings", {{"Origin", launcher.url().substr(0, launcher.url().size() - 1)}}),
                             launcher.get("/api/settings", {{"Origin", "local://local"}})}) {
    Json j = jsonBody(answer);
    EXPECT_EQ(j["beammpAuthKey"].asString(), "");
    EXPECT_EQ(j["beammpAutoKey"].asString(), "");
    EXPECT_TRUE(j["hasAuthKey"].asBool());
    EXPECT_FALSE(j["hasAutoKey"].asBool(true));
    EXPECT_EQ(answer.body.find("secret-key"), std::string::npos);
  }
  auto fromGame = launcher.get("/api/settings", {{"Origin", "local://local"}});
  // The origin has to be echoed, or a browser would keep the answer from the page that asked.
  EXPECT_EQ(fromGame.header("Access-Control-Allow-Origin"), "local://local");
  // Posting another setting keeps the stored key; posting a key replaces it.
  launcher.post("/api/settings", R"({"uiScale":4})");
  // Searches the raw file text, so it also depends on the space the writer puts after the colon.
  EXPECT_NE(readFile(dir / "data" / "settings.json")->find("\"beammpAuthKey\": \"secret-key\""), std::string::npos);

  // One field of the wrong type refuses the whole post: the valid language next to it must not be
  // taken over, so it still reads de.
  auto wrongType = launcher.post("/api/settings", R"({"uiScale":"x","language":"fr"})");
  EXPECT_EQ(wrongType.status, 400);
  EXPECT_EQ(jsonBody(launcher.get("/api/settings"))["language"].asString(), "de");
  // Besides cut-off or non-object bodies this holds 1048576 opening brackets: nesting that deep
  // must be answered with 400, not exhaust the parser's stack.
  for (const std::string& bad : std::vector<std::string>{"", "{", "[1]", "\"text\"", std::string(1 << 20, '[')}) {
    EXPECT_EQ(launcher.post("/api/settings", bad).status, 400) << bad.substr(0, 10);
  }
  // 70 MiB of spaces is turned away for its size, with 413 rather than the 400 for bad JSON.
  EXPECT_EQ(launcher.post("/api/settings", std::string(70 << 20, ' ')).status, 413);

  struct stat st{};
  ASSERT_EQ(::stat((dir / "data" / "settings.json").c_str(), &st), 0);
  // The file holds keys, so only its owner may read or write it; the mask drops the file type bits
  // from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(launcher.log().find("secret-key"), std::string::npos) << "keys never reach the log";

  auto quit = launcher.post("/api/quit", "");
  EXPECT_EQ(quit.body, "ok");
  // The answer "ok" arrives first, then the process ends with status 0.
  EXPECT_EQ(launcher.waitExit(5s), 0);
  EXPECT_NE(launcher.log().find(" bye\n"), std::string::npos);
  auto logFile = readFile(dir / "data" / "launcher.log");
  ASSERT_TRUE(logFile);
  EXPECT_NE(logFile->find("listening on http://127.0.0.1:"), std::string::npos);
  EXPECT_TRUE(std::regex_search(*logFile, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listening on )")));
}

TEST(LauncherProcess, ForeignHostsAndOriginsAreRefused) {
  TempDir dir;
  LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
  // A foreign name can be made to resolve to the loopback address, but the request then still
  // carries that name as its Host.
  EXPECT_EQ(launcher.get("/api/status", {{"Host", "evil.example"}}).status, 403);
  EXPECT_EQ(launcher.post("/api/quit", "", {{"Origin", "https://evil.example"}}).status, 403);
  // Browsers send the origin "null" for sandboxed pages, for example, so it must count as foreign.
  EXPECT_EQ(launcher.post("/api/quit", "", {{"Origin", "null"}}).status, 403);
  EXPECT_EQ(launcher.get("/api/nosuchthing").status, 404);
  auto page = launcher.get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Cache-Control"), "no-cache");
  // waitExit gives no value while the process runs; with 0 ms it is a plain look, which shows that
  // the refused quit requests had no effect.
  EXPECT_FALSE(launcher.waitExit(0ms).has_value()) << "still serving";
}

TEST(LauncherProcess, OnlyLoopbackAddressesAreAccepted) {
  TempDir dir;
  // In turn: all interfaces, a LAN address, an empty host and a host name; each must end with
  // status 2 and be named in the log.
  for (const char* addr : {"0.0.0.0:0", "192.168.1.5:80", ":8080", "example.com:80"}) {
    // Such a launcher does not get as far as listening, so the constructor must not wait for it.
    LauncherProcess launcher(dir / "data", {.args = {"-nobrowser", "-addr", addr}, .waitForListening = false});
    EXPECT_EQ(launcher.waitExit(5s), 2) << addr;
    EXPECT_NE(launcher.log().find(addr), std::string::npos) << launcher.log();
  }
  LauncherProcess bad(dir / "data", {.args = {"-nosuchflag"}, .waitForListening = false});
  EXPECT_EQ(bad.waitExit(5s), 2);
  EXPECT_NE(bad.log().find("flag provided but not defined: -nosuchflag"), std::string::npos);
}

TEST(LauncherProcess, DamagedSettingsAndUnusableDataFolder) {
  TempDir dir;
  fs::create_directories(dir / "data");
  ASSERT_TRUE(writeFileDirect(dir / "data" / "settings.json", "{\"uiScale\": tru"));
  {
    LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
    // 3 is the default: nothing is taken from the cut-off file, whose bytes are kept under the
    // .broken name.
    EXPECT_EQ(jsonBody(launcher.get("/api/settings"))["uiScale"].asInt(), 3);
    EXPECT_EQ(*readFile(dir / "data" / "settings.json.broken"), "{\"uiScale\": tru");
  }
  // A damaged file holding a key: the message names the file and the place,
  // never its content.
  struct Damage {
    const char* text;
    const char* place;
  };
  for (const Damage& d : {Damage{"{\"beammpAuthKey\": \"SECRET-1\", \"uiScale\": SECRET-2}", "Ungültiges JSON bei Zeichen "},
                          Damage{"{\"beammpAuthKey\": \"SECRET-1\", \"uiScale\": 98765.4321}", "Falscher Typ für \"uiScale\""},
                          Damage{"{\"beammpAuthKey\": [\"SECRET-1\"]}", "Falscher Typ für \"beammpAuthKey\""}}) {
    ASSERT_TRUE(writeFileDirect(dir / "data" / "settings.json", d.text));
    LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
    const std::string log = launcher.log();
    EXPECT_NE(log.find((dir / "data" / "settings.json").string() + " is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find(d.place), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    // The rejected number must not be quoted either, only the name of its field.
    EXPECT_EQ(log.find("98765"), std::string::npos) << log;
  }
  // A data folder that cannot be made: the launcher runs with defaults and logs the failed saves.
  ASSERT_TRUE(writeFileDirect(dir / "file", "x"));
  // The path given as data folder is an ordinary file, so no directory can be created there.
  LauncherProcess launcher(dir / "file", {.args = nobrowserArgs()});
  EXPECT_EQ(launcher.post("/api/settings", R"({"language":"ru"})").status, 200);
  // The change lives on in memory although it could not be saved.
  EXPECT_EQ(jsonBody(launcher.get("/api/settings"))["language"].asString(), "ru");
  EXPECT_NE(launcher.log().find("settings: "), std::string::npos);
}

// Both cases need the default port, so they share one test.
TEST(LauncherProcess, HandOverAndPortFallBack) {
  TempDir dir;
  std::atomic<int> focusCalls{0};
  {
    // Something else answers on the default port, but not like a launcher.
    HttpServer other([&](const Request& req, Response& res) {
      // Counts the hand-over attempts. The launcher asks whatever holds the default port to come
      // to the front, and "hello" is not the answer of another launcher.
      if (req.path == "/api/focus") ++focusCalls;
      res.body = "hello";
    });
    // The test needs this very port, so it is skipped rather than failed when another program
    // holds it.
    if (!other.bind({"127.0.0.1", 47821})) GTEST_SKIP() << "port 47821 is in use on this machine";
    other.start();
    LauncherProcess launcher(dir / "a", {.args = {"-nobrowser"}});
    EXPECT_EQ(focusCalls, 1);
    EXPECT_NE(launcher.url(), "http://127.0.0.1:47821/") << "falls back to a free port";
    EXPECT_EQ(launcher.get("/api/ping").body, "ok");
    // Frees the default port, which the next launcher must be able to take.
    other.stop();
  }
  LauncherProcess first(dir / "a", {.args = {"-nobrowser"}});
  ASSERT_EQ(first.url(), "http://127.0.0.1:47821/");
  // It finds the first launcher on the default port, hands over and ends with 0 without ever
  // listening, even though its data folder is a different one.
  LauncherProcess second(dir / "b", {.args = {"-nobrowser"}, .waitForListening = false});
  EXPECT_EQ(second.waitExit(5s), 0) << second.log();
  EXPECT_EQ(second.log().find("listening"), std::string::npos);
  // With an address of its own no hand-over is tried.
  LauncherProcess third(dir / "c", {.args = nobrowserArgs()});
  EXPECT_FALSE(third.waitExit(300ms).has_value());
}

// Kills the launcher at random moments while it saves: settings.json always parses.
TEST(LauncherProcess, SettingsSurviveKillDuringSaves) {
  TempDir dir;
  // The fixed seed gives the same series of pauses in each run; where a kill lands within a save
  // still varies.
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    // All rounds share one data folder, so each launcher starts from the file the previous kill
    // left behind.
    LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (int i = 0; !stop; ++i) {
        std::string favs;
        // 200 entries make each save larger, and the changing lastPage makes each one different.
        for (int k = 0; k < 200; ++k) favs += (k ? "," : "") + ("\"10.0.0." + std::to_string(i % 250) + ":" + std::to_string(k) + "\"");
        (void)httpRequest({.method = "POST", .url = launcher.url() + "api/settings",
                           .body = R"({"lastPage":"p)" + std::to_string(i) + R"(","favorites":[)" + favs + "]}",
                           .timeout = 2s});
      }
    });
    // Between 50 and 299 ms, so some kills come early and others amid many saves.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 250));
    ::kill(static_cast<pid_t>(launcher.pid()), SIGKILL);
    launcher.waitExit(5s);
    // The writer is stopped only after the kill, so saves are under way at that moment. Its
    // requests then fail or run into their 2 s timeout, and it must be joined before the launcher
    // it refers to is destroyed.
    stop = true;
    writer.join();
    auto text = readFile(dir / "data" / "settings.json");
    if (!text) continue;  // killed before the first save
    auto parsed = Json::parse(*text);
    ASSERT_TRUE(parsed) << "round " << round << ": " << parsed.error();
    // A .broken file would mean that this round's launcher had found damaged settings when it
    // started.
    EXPECT_FALSE(fs::exists(dir / "data" / "settings.json.broken"));
  }
}

// A browser stand-in on PATH in place of Chromium.
class WithBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "bin");
    fs::copy_file(FAKE_BROWSER_BINARY, dir_ / "bin" / "chromium");
  }
  // A lifetime of -1 is used where the browser has to outlast the test. The empty DISPLAY hides
  // any real desktop, so the window size does not depend on the machine.
  LauncherProcess start(long browserLifetimeMs) {
    return LauncherProcess(dir_ / "data", {.args = {"-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                           .env = {{"PATH", (dir_ / "bin").string() + ":/usr/bin:/bin"},
                                                   {"FAKE_BROWSER_LOG", (dir_ / "browser.log").string()},
                                                   {"FAKE_BROWSER_CHILD_PID", (dir_ / "child.pid").string()},
                                                   {"FAKE_BROWSER_LIFETIME_MS", std::to_string(browserLifetimeMs)},
                                                   {"DISPLAY", ""}}});
  }
  // Waits up to 2 s for the child's pid file, which comes after the arguments, then reads one
  // argument per line up to the "--" that closes the first call.
  std::vector<std::string> browserArgs() {
    std::vector<std::string> args;
    for (int i = 0; i < 200 && !fs::exists(dir_ / "child.pid"); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(dir_ / "browser.log");
    for (std::string line; std::getline(in, line) && line != "--";) args.push_back(line);
    return args;
  }
  // The stand-in browser writes its child's id once the child runs; on a
  // busy machine that can come a moment after the arguments.
  platform::Pid browserChild() {
    for (int i = 0; i < 250; ++i) {
      std::ifstream in(dir_ / "child.pid");
      platform::Pid pid = 0;
      // A file that exists but is still empty gives no number and is read again, up to 250 times
      // 20 ms, 5 s in all.
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  TempDir dir_;
};

TEST_F(WithBrowser, OpensAppWindowAndEndsItsTreeOnQuit) {
  LauncherProcess launcher = start(-1);
  auto args = browserArgs();
  // Guards the index accesses below.
  ASSERT_GE(args.size(), 19u);
  EXPECT_EQ(args[0], "--app=" + launcher.url());
  EXPECT_EQ(args[1], "--user-data-dir=" + (dir_ / "data" / "webview").string());
  EXPECT_EQ(args[2], "--window-size=1480,900") << "no display: the fall-back size";
  const platform::Pid child = browserChild();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(platform::processAlive(child));
  launcher.post("/api/quit", "");
  EXPECT_EQ(launcher.waitExit(5s), 0);
  // Allows 2 s, since the child may end a moment after the launcher.
  for (int i = 0; i < 100 && platform::processAlive(child); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(platform::processAlive(child)) << "the browser's own children end too";
}

// SIGKILL leaves the launcher no chance to clean up, so the browser and its child must end without
// any help from it.
TEST_F(WithBrowser, KilledLauncherTakesItsBrowserAlong) {
  LauncherProcess launcher = start(-1);
  // Called only for its waiting; the arguments are not used.
  browserArgs();
  const platform::Pid child = browserChild();
  ASSERT_GT(child, 0);
  ::kill(static_cast<pid_t>(launcher.pid()), SIGKILL);
  launcher.waitExit(5s);
  for (int i = 0; i < 100 && platform::processAlive(child); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(platform::processAlive(child));
}

TEST_F(WithBrowser, GoodbyeWithoutPingEndsTheLauncher) {
  LauncherProcess launcher = start(-1);
  launcher.get("/api/ping");
  launcher.post("/api/bye", "");
  // A reload: goodbye, then a ping. The launcher stays.
  launcher.get("/api/ping");
  // 4 s without an end show that the ping after the goodbye cancelled it.
  EXPECT_FALSE(launcher.waitExit(4s).has_value());
  std::this_thread::sleep_for(1s);  // the goodbye must come in a later second than the last ping
  launcher.post("/api/bye", "");
  const auto bye = std::chrono::steady_clock::now();
  EXPECT_EQ(launcher.waitExit(6s), 0);
  const auto took = std::chrono::steady_clock::now() - bye;
  // The launcher must not leave at once: this pause is what gives a reloading page the time to
  // ping again.
  EXPECT_GT(took, 1400ms);
  EXPECT_NE(launcher.log().find("window closed (bye)"), std::string::npos);
}

// Copies of the page that a foreign site opened say goodbye with ids of
// their own: while the window still pings, their goodbye ends nothing; the
// goodbye of the last live page does.
TEST_F(WithBrowser, GoodbyeOfAnotherCopyWhileTheWindowLives) {
  LauncherProcess launcher = start(-1);
  std::atomic<bool> windowAlive{true};
  std::thread window([&] {
    while (windowAlive) {
      launcher.get("/api/ping?page=window");
      // Sleeps in steps of 100 ms, so the thread notices windowAlive turning false quickly and
      // join does not take a whole 5 s.
      for (int i = 0; i < 50 && windowAlive; ++i) std::this_thread::sleep_for(100ms);  // every 5 s, as the page does
    }
  });
  launcher.get("/api/ping?page=popup");
  std::this_thread::sleep_for(1s);
  for (const char* bye : {"/api/bye?page=popup", "/api/bye?page=frame", "/api/bye"}) {
    launcher.post(bye, "");
    // 5 s are longer than a goodbye takes to end the launcher, so surviving them means this
    // goodbye was not acted on.
    EXPECT_FALSE(launcher.waitExit(5s).has_value()) << bye << " ended the launcher while its window lives";
  }
  windowAlive = false;
  // Joined before the last goodbye, as a later ping would keep the launcher alive.
  window.join();
  std::this_thread::sleep_for(1s);  // the goodbye must come in a later second than the last ping
  launcher.post("/api/bye?page=window", "");
  EXPECT_EQ(launcher.waitExit(15s), 0) << "the window's own goodbye ends it";
  EXPECT_NE(launcher.log().find("window closed (bye)"), std::string::npos);
}

TEST_F(WithBrowser, BrowserThatExitsSoonIsNotTheWindow) {
  // The browser ends after 3 s while the pings go on for about 6 s, so the launcher is watched for
  // some 3 s past the browser's end.
  LauncherProcess launcher = start(3000);
  for (int i = 0; i < 6; ++i) {
    launcher.get("/api/ping");
    std::this_thread::sleep_for(1s);
  }
  EXPECT_FALSE(launcher.waitExit(0ms).has_value()) << "a browser that lived 3 s does not end the launcher";
}

TEST_F(WithBrowser, ClosedWindowEndsTheLauncher) {
  // With 10 s the browser has lived long enough to count as the window. The pings go on until the
  // end, so a missing heartbeat cannot be the cause.
  LauncherProcess launcher = start(10000);
  for (int i = 0; i < 14 && !launcher.waitExit(0ms); ++i) {
    launcher.get("/api/ping");
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(launcher.waitExit(3s), 0);
  // The line break right after "closed" tells this end apart from "window closed (bye)".
  EXPECT_NE(launcher.log().find("window closed\n"), std::string::npos);
}

TEST_F(WithBrowser, NoHeartbeatEndsTheLauncher) {
  LauncherProcess launcher = start(-1);
  // No ping is ever sent: the launcher must still run after 18 s and be gone at most 8 s later.
  EXPECT_FALSE(launcher.waitExit(18s).has_value());
  EXPECT_EQ(launcher.waitExit(8s), 0);
  EXPECT_NE(launcher.log().find("no heartbeat, exiting"), std::string::npos);
}

TEST(LauncherProcess, WithoutBrowserFlagNeverEndsByItself) {
  TempDir dir;
  LauncherProcess launcher(dir / "data", {.args = nobrowserArgs()});
  // 23 s without a single ping; with no window to watch, the missing heartbeat must not end it.
  EXPECT_FALSE(launcher.waitExit(23s).has_value());
}

}  // namespace
}  // namespace varnix
