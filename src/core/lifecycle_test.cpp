#include "core/lifecycle.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(args[19], "--ozone-platform=x11");
  EXPECT_EQ(browserArgs("u", "p", {0, 1080})[2], "--window-size=1480,900");
}

}  // namespace
}  // namespace varnix
