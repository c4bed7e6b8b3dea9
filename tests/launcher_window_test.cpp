// The launcher with a browser window on a real (virtual) desktop: the window
// is maximised after start, comes to the front on /api/focus and is closed at
// shutdown. Runs under tests/with-desktop.sh; skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string xprop(const std::vector<std::string>& args) {
  auto child = platform::spawn({.program = "xprop", .args = args, .captureOutput = true});
  if (!child) return {};
  std::string out = platform::readAllAndClose(child->outputFd);
  platform::waitChild(child->pid);
  return out;
}

std::string hex(platform::WindowId w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w));
  return buf;
}

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

TEST(DesktopLauncher, WindowIsMaximisedFocusedAndClosed) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::copy_file(FAKE_BROWSER_BINARY, dir / "bin" / "chromium");
  test::LauncherProcess launcher(dir / "data", {.args = {"-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                                .env = {{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"},
                                                        {"FAKE_BROWSER_WINDOW_TITLE", "Varnix.drive"}}});
  platform::WindowId window = 0;
  ASSERT_TRUE(eventually([&] {
    auto found = platform::launcherWindows();
    if (found.empty()) return false;
    window = found.front().hwnd;
    return true;
  }));
  EXPECT_TRUE(eventually([&] { return xprop({"-id", hex(window), "_NET_WM_STATE"}).find("MAXIMIZED_VERT") != std::string::npos; }))
      << "maximised after start";

  // Asked again while it is not minimised: on a busy machine the window
  // manager may not have taken the window over when the first request comes.
  ASSERT_TRUE(eventually([&] {
    if (platform::windowMinimized(window)) return true;
    platform::minimizeWindow(window);
    return false;
  }));
  launcher.get("/api/ping");
  EXPECT_EQ(launcher.post("/api/focus", "").body, "ok");
  EXPECT_TRUE(eventually([&] { return !platform::windowMinimized(window) && platform::foregroundWindow() == window; }))
      << "brought back to the front";

  launcher.post("/api/quit", "");
  EXPECT_EQ(launcher.waitExit(5s), 0);
  EXPECT_TRUE(eventually([&] { return !platform::windowExists(window); })) << "the window is closed at shutdown";
}

}  // namespace
}  // namespace varnix
