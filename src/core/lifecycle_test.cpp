#include "core/lifecycle.hpp"

#include <gtest/gtest.h>

#include "platform/platform.hpp"

namespace varnix {
namespace {

TEST(Watchdog, Verdicts) {
  using V = WatchdogVerdict;
  const int64_t t = 1'700'000'000'000;  // ms
  struct Case {
    int64_t now, lastPingSec, byeAt;
    const char* phase;
    V want;
  };
  const Case cases[] = {
      {t, t / 1000, 0, "idle", V::KeepRunning},
      {t + 20'000, t / 1000, 0, "idle", V::KeepRunning},
      {t + 20'001, t / 1000, 0, "idle", V::NoHeartbeat},
      {t + 21'000, t / 1000, 0, "starting", V::KeepRunning},
      {t + 45'000, t / 1000, 0, "running", V::KeepRunning},
      {t + 45'001, t / 1000, 0, "running", V::NoHeartbeat},
      {t + 21'000, t / 1000, 0, "exited", V::NoHeartbeat},
      // A goodbye ends the launcher 1.5 s later unless a ping came after it.
      {t + 6000 + 1500, t / 1000, t + 6000, "idle", V::KeepRunning},
      {t + 6000 + 1501, t / 1000, t + 6000, "idle", V::WindowClosed},
      {t + 6000 + 1501, t / 1000, t + 6000, "running", V::WindowClosed},
      {t + 6000 + 1501, t / 1000 + 6, t + 6000, "idle", V::KeepRunning},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(watchdogCheck(c.now, c.lastPingSec, c.byeAt, c.phase), c.want)
        << "now+" << c.now - t << " ping=" << c.lastPingSec << " bye=" << c.byeAt << " " << c.phase;
  }
  // Another copy of the page alive: its goodbye does not end the launcher;
  // the heartbeat limit still does.
  EXPECT_EQ(watchdogCheck(t + 6000 + 1501, t / 1000, t + 6000, "idle", true), V::KeepRunning);
  EXPECT_EQ(watchdogCheck(t + 20'001, t / 1000, t + 6000, "idle", true), V::NoHeartbeat);
}

TEST(Watchdog, PagesAliveBesideTheOneThatSaidGoodbye) {
  const int64_t t = 1'800'000'000'000;
  notePagePing("window", t);
  notePagePing("popup", t + 1000);
  notePageBye("popup");
  EXPECT_TRUE(anotherPageAlive(t + 3000)) << "the window pinged 3 s ago";
  EXPECT_TRUE(anotherPageAlive(t + kPageAliveMs));
  EXPECT_FALSE(anotherPageAlive(t + kPageAliveMs + 1)) << "the window has not pinged for a whole interval";
  // The window closes shortly after a popup's last ping: it ends once that
  // ping is a whole interval old.
  notePagePing("popup", t + 8500);
  notePagePing("window", t + 9000);
  notePageBye("window");
  EXPECT_TRUE(anotherPageAlive(t + 9000)) << "the popup's ping is still young";
  EXPECT_FALSE(anotherPageAlive(t + 8500 + kPageAliveMs + 1)) << "the popup is gone";
  // A flood of ids keeps the table small and the newest ids in it.
  for (int i = 0; i < 1000; ++i) notePagePing("flood" + std::to_string(i), t + 10'000);
  notePageBye("flood999");
  EXPECT_TRUE(anotherPageAlive(t + 10'000));
}

TEST(BrowserWindow, Arguments) {
  auto args = browserArgs("http://127.0.0.1:47821/", "/data/webview", {1920, 1080});
  ASSERT_GE(args.size(), 19u);
  EXPECT_EQ(args[0], "--app=http://127.0.0.1:47821/");
  EXPECT_EQ(args[1], "--user-data-dir=/data/webview");
  EXPECT_EQ(args[2], "--window-size=1920,1080");
  EXPECT_EQ(args[3], "--window-position=0,0");
  EXPECT_EQ(args[4], "--start-maximized");
  EXPECT_EQ(args[18], "--ignore-gpu-blocklist");
  // Then what this system's browser needs (X11 on Linux, nothing on Windows).
  EXPECT_EQ(std::vector<std::string>(args.begin() + 19, args.end()), platform::browserPlatformArgs());
  EXPECT_EQ(browserArgs("u", "p", {0, 1080})[2], "--window-size=1480,900");
}

}  // namespace
}  // namespace varnix
