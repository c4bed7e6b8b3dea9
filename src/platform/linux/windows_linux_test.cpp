// Windows on a real X server. Run under tests/with-desktop.sh (Xvfb and
// openbox); without DISPLAY the desktop tests skip themselves.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/pause_window.hpp"
#include "platform/platform.hpp"
#include "platform/window_rules.hpp"

namespace varnix::platform {
namespace {

using namespace std::chrono_literals;

// The window manager handles requests in its own time, so a check right after one would be a race.
// The predicate is asked every 30 ms and at least once, even with no time allowed.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(30ms);
  }
  return true;
}

// Written the way xprop prints window ids, in lower case without padding: 255 becomes "0xff".
// isActive compares this text.
std::string hex(WindowId w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w));
  return buf;
}

// What xprop reports, as an outside witness of the window manager's view.
std::string xprop(const std::vector<std::string>& args) {
  auto child = spawn({.program = "xprop", .args = args, .captureOutput = true});
  if (!child) return {};
  // Reading to the end comes before waiting, as xprop could otherwise block on a full pipe and
  // never exit.
  std::string out = readAllAndClose(child->outputFd);
  waitChild(child->pid);
  return out;
}
std::string windowState(WindowId w) { return xprop({"-id", hex(w), "_NET_WM_STATE"}); }
// What the window manager says of itself and the focus, for failure messages.
std::string wmReport() {
  std::string root = xprop({"-root", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"});
  // The check window was asked for last, so the last "# " stands before its id. With "# " at 10
  // and the line end at 20, the 20 - 10 - 2 = 8 characters from 12 on are the id, such as
  // "0x40000a".
  const auto at = root.rfind("# ");
  const std::string check = at == std::string::npos ? "" : root.substr(at + 2, root.find('\n', at) - at - 2);
  return root + (check.empty() ? "" : xprop({"-id", check, "_NET_WM_NAME"}));
}
// The "# " in front and the line end behind make the match a whole id; otherwise 0x40 would also
// be found in 0x400001.
bool isActive(WindowId w) { return xprop({"-root", "_NET_ACTIVE_WINDOW"}).find("# " + hex(w) + "\n") != std::string::npos; }

// A window made by the stand-in game, with the title and class of our choosing.
class TestWindow {
 public:
  // Returns once a listed window carries the new process's id, or after five seconds. If the start
  // fails or no window comes, id() stays 0, which is why the tests assert on it before going on.
  TestWindow(const std::string& title, const std::string& className, const std::string& mode = "window") {
    auto child = spawn({.program = FAKE_GAME_BINARY,
                        .extraEnv = {{"FAKE_GAME_MODE", mode},
                                     {"FAKE_GAME_TITLE", title},
                                     {"FAKE_GAME_CLASS", className},
                                     {"FAKE_GAME_LOG", "/dev/null"}},
                        .discardOutput = true});
    if (!child) return;
    pid_ = child->pid;
    if (mode == "handover") return;  // the window belongs to another process
    eventually([&] {
      for (const auto& w : listWindows()) {
        if (w.pid == pid_) id_ = w.hwnd;
      }
      return id_ != 0;
    });
  }
  ~TestWindow() {
    // Zero means that nothing was started or that exited() has already collected the process.
    if (pid_ > 0) {
      killProcess(pid_);
      waitChild(pid_);
    }
  }
  WindowId id() const { return id_; }
  Pid pid() const { return pid_; }
  // The exit status once the process ends by itself.
  std::optional<int> exited(std::chrono::milliseconds within) {
    auto status = waitChild(pid_, within);
    // Once waited for, the number may be given to another process, so the destructor must no
    // longer kill it. pid() answers 0 from here on.
    if (status) pid_ = 0;
    return status;
  }

 private:
  Pid pid_ = 0;
  WindowId id_ = 0;
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // A skip in SetUp also keeps the test body from running.
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under tests/with-desktop.sh";
  }
};

TEST_F(Desktop, GameWindowIsRecognisedOthersWithTheNameAreNot) {
  TestWindow game("BeamNG.drive - 0.32.5.0 - RELEASE - Vulkan", "BeamNG.drive.x64");
  // The title begins like the game's, so only the window class can tell the two apart; "XTerm" is
  // among the excluded classes.
  TestWindow terminal("BeamNG.drive - xterm", "XTerm");
  ASSERT_NE(game.id(), 0u);
  ASSERT_NE(terminal.id(), 0u);

  auto games = gameWindows();
  EXPECT_TRUE(containsWindow(games, game.id()));
  EXPECT_FALSE(containsWindow(games, terminal.id()));
  EXPECT_TRUE(gameWindowVisible());
  EXPECT_EQ(gameProcessID(), static_cast<uint32_t>(game.pid()));

  const auto listed = listWindows();
  auto it = std::find_if(listed.begin(), listed.end(), [&](const winInfo& w) { return w.hwnd == game.id(); });
  ASSERT_NE(it, listed.end());
  EXPECT_EQ(it->title, "BeamNG.drive - 0.32.5.0 - RELEASE - Vulkan");
  EXPECT_EQ(it->className, "BeamNG.drive.x64");
}

TEST_F(Desktop, LauncherWindowHiddenAndShownAgain) {
  TestWindow launcher("Varnix.drive", "Chromium");
  // Firefox puts its own name behind the page title. Such a window is expected among the
  // launcher's shown windows but not in the "all" variant.
  TestWindow firefox("Varnix.drive - Mozilla Firefox", "firefox-esr");
  ASSERT_NE(launcher.id(), 0u);
  ASSERT_NE(firefox.id(), 0u);
  EXPECT_TRUE(containsWindow(launcherWindows(), launcher.id()));
  EXPECT_TRUE(containsWindow(launcherWindows(), firefox.id()));
  EXPECT_TRUE(containsWindow(launcherWindowsAll(), launcher.id()));
  EXPECT_FALSE(containsWindow(launcherWindowsAll(), firefox.id()));

  hideLauncher();
  ASSERT_TRUE(eventually([&] { return !containsWindow(launcherWindows(), launcher.id()); }));
  EXPECT_FALSE(windowVisible(launcher.id()));
  // Hidden, yet found by the "all" variant...
  EXPECT_TRUE(containsWindow(launcherWindowsAll(), launcher.id()));
  // A withdrawn window has left the client list, which is all that listWindows reads under a
  // window manager. listAllWindows still meets it as an unmapped child of the root.
  EXPECT_FALSE(containsWindow(listWindows(), launcher.id()));
  EXPECT_TRUE(containsWindow(listAllWindows(), launcher.id()));

  // ...so that coming to the front brings it back, maximised and active.
  showLauncherFront();
  ASSERT_TRUE(eventually([&] { return containsWindow(launcherWindows(), launcher.id()); }));
  // The two directions are separate state entries, and both must be there for a fully maximised
  // window.
  EXPECT_TRUE(eventually([&] {
    auto state = windowState(launcher.id());
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  })) << windowState(launcher.id());
  EXPECT_TRUE(eventually([&] { return isActive(launcher.id()); })) << wmReport();
}

TEST_F(Desktop, FrontMinimiseMaximiseAndTopmostAsTheWindowManagerSeesThem) {
  TestWindow game("BeamNG - test", "BeamNG.drive.x64");
  TestWindow other("Some editor", "Gedit");
  ASSERT_NE(game.id(), 0u);
  ASSERT_NE(other.id(), 0u);

  // The focus goes elsewhere first, so that the game becoming active further down is a real change
  // and not left over from its start.
  forceForeground(other.id(), false);
  ASSERT_TRUE(eventually([&] { return isActive(other.id()); })) << wmReport();
  EXPECT_FALSE(gameIsForeground());

  minimizeWindow(game.id());
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }));
  EXPECT_TRUE(windowMinimized(game.id()));
  // A minimised game is still running: still listed, still visible for the watch.
  EXPECT_TRUE(containsWindow(gameWindows(), game.id()));
  EXPECT_TRUE(gameWindowVisible());

  // One call has to undo the minimising, set the topmost state and move the focus; the checks
  // below wait for each, as they may arrive in any order.
  forceForeground(game.id(), true);
  EXPECT_TRUE(eventually([&] { return isActive(game.id()); })) << wmReport();
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("_NET_WM_STATE_HIDDEN") == std::string::npos; }));
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("_NET_WM_STATE_ABOVE") != std::string::npos; }));
  EXPECT_TRUE(gameIsForeground());
  EXPECT_EQ(foregroundWindow(), game.id());

  setWindowTopmost(game.id(), false);
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("_NET_WM_STATE_ABOVE") == std::string::npos; }));

  maximizeWindow(game.id());
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("MAXIMIZED_HORZ") != std::string::npos; }));
  EXPECT_TRUE(eventually([&] {
    auto area = windowClientRect(game.id());
    // This can only come true on a screen wider than 1280 pixels.
    return area && area->R - area->L > 1280;  // grown beyond its own 1280 × 720
  }));
  // The window is neither minimised nor withdrawn, so restoreWindow takes its other branch and
  // removes the two maximised entries.
  restoreWindow(game.id());
  EXPECT_TRUE(eventually([&] { return windowState(game.id()).find("MAXIMIZED_HORZ") == std::string::npos; }));
  // The state changes before the new size arrives: wait for the old size.
  EXPECT_TRUE(eventually([&] {
    auto area = windowClientRect(game.id());
    return area && area->R - area->L == 1280 && area->B - area->T == 720;
  }));
  auto outer = windowRect(game.id());
  auto area = windowClientRect(game.id());
  ASSERT_TRUE(outer && area);
  // The frame can only push the edges outwards: a client at 100, 100 with 1 pixel of frame on the
  // left and 20 on top has its outer corner at 99, 80. Without a frame the corners are equal.
  EXPECT_LE(outer->L, area->L);
  EXPECT_LE(outer->T, area->T);
}

TEST_F(Desktop, CloseRequestClosesTheWindow) {
  TestWindow game("BeamNG.drive - closing", "BeamNG.drive.x64");
  ASSERT_NE(game.id(), 0u);
  closeWindow(game.id());
  // Nothing here kills the process, so it must end by itself on the close request. Still running
  // after five seconds gives nullopt, which does not equal 0.
  EXPECT_EQ(game.exited(5s), 0);
  EXPECT_TRUE(eventually([&] { return !windowExists(game.id()); }));
  EXPECT_FALSE(containsWindow(gameWindows(), game.id()));
}

TEST_F(Desktop, CloseLauncherWindowsClosesOnlyTheLauncher) {
  TestWindow launcher("Varnix.drive", "Chromium");
  TestWindow game("BeamNG.drive - stays", "BeamNG.drive.x64");
  ASSERT_NE(launcher.id(), 0u);
  closeLauncherWindows();
  EXPECT_EQ(launcher.exited(5s), 0);
  // The launcher has already ended by now, so the request has been carried out and the game was
  // passed over.
  EXPECT_TRUE(windowExists(game.id()));
}

TEST_F(Desktop, LauncherStepsAsideForTheGameAndComesOverIt) {
  TestWindow launcher("Varnix.drive", "Chromium");
  TestWindow game("BeamNG.drive - 0.32", "BeamNG.drive.x64");
  ASSERT_NE(launcher.id(), 0u);
  ASSERT_NE(game.id(), 0u);

  showLauncherOverGame();
  EXPECT_TRUE(eventually([&] { return isActive(launcher.id()); })) << wmReport();
  // Being active is not enough to stay over a game; the launcher must be in the topmost state as
  // well.
  EXPECT_TRUE(eventually([&] { return windowState(launcher.id()).find("_NET_WM_STATE_ABOVE") != std::string::npos; }));

  hideLauncherToGame();
  // Hiding withdraws the launcher's window, so it counts neither as managed nor as viewable.
  EXPECT_TRUE(eventually([&] { return !windowVisible(launcher.id()); }));
  EXPECT_TRUE(eventually([&] { return isActive(game.id()); })) << wmReport();
  EXPECT_TRUE(eventually([] { return gameIsForeground(); }));
}

TEST_F(Desktop, MaximizeLauncherSoonWaitsForTheWindow) {
  // The call is made on its own thread because the window it is to maximise does not exist yet; it
  // appears only after the pause below.
  std::thread task(maximizeLauncherSoon);
  std::this_thread::sleep_for(400ms);
  TestWindow launcher("Varnix.drive", "Chromium");
  ASSERT_NE(launcher.id(), 0u);
  task.join();
  // The call returning means that the request was sent; the window manager may still need a moment
  // to act on it.
  EXPECT_TRUE(eventually([&] { return windowState(launcher.id()).find("MAXIMIZED_VERT") != std::string::npos; }));
}

TEST_F(Desktop, ClosePauseWindowFindsALeftoverByTitle) {
  // No pause window has been set up through these functions, so each answers false. The leftover
  // below can therefore only be found by how it looks from outside.
  EXPECT_FALSE(pauseWindowReady());
  EXPECT_FALSE(showPauseWindow());
  EXPECT_FALSE(hidePauseWindow());
  TestWindow pause("Varnix Pause", "Chromium");
  // The title is the same and only the class differs: this window has to survive both calls.
  TestWindow similar("Varnix Pause", "firefox");
  ASSERT_NE(pause.id(), 0u);
  hideWindow(pause.id());  // a hidden one is found as well
  ASSERT_TRUE(eventually([&] { return !windowVisible(pause.id()); }));
  closePauseWindow();
  EXPECT_EQ(pause.exited(5s), 0);
  EXPECT_TRUE(windowExists(similar.id()));
  closePauseWindow();  // nothing left: nothing happens
  EXPECT_TRUE(windowExists(similar.id()));
}

TEST_F(Desktop, HandedOverWindowIsFound) {
  // In this mode the constructor does not wait for a window and id() stays 0, so the test looks
  // through the game functions instead.
  TestWindow starter("BeamNG.drive - handed over", "BeamNG.drive.x64", "handover");
  EXPECT_TRUE(eventually([] { return gameWindowVisible(); }));
  const uint32_t owner = gameProcessID();
  EXPECT_NE(owner, 0u);
  EXPECT_NE(owner, static_cast<uint32_t>(starter.pid()));  // the child shows it
  // The destructor knows only the starter's process. The one that owns the window has to be ended
  // here, or its window would still be found by later tests.
  killProcess(owner);
  EXPECT_TRUE(eventually([] { return !gameWindowVisible(); }));
}

// Without a display every window operation finds nothing and does nothing.
TEST(NoDisplay, WindowOperationsAnswerNoWindow) {
  const char* display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv need not stay valid once the variable is removed.
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  EXPECT_TRUE(listWindows().empty());
  EXPECT_TRUE(listAllWindows().empty());
  EXPECT_FALSE(gameWindowVisible());
  EXPECT_FALSE(gameIsForeground());
  EXPECT_EQ(gameProcessID(), 0u);
  EXPECT_EQ(foregroundWindow(), 0u);
  EXPECT_FALSE(windowExists(12345));
  EXPECT_FALSE(windowRect(12345));
  EXPECT_EQ(screenSize().width, 0);
  showLauncherFront();
  showLauncherOverGame();
  hideLauncher();
  hideLauncherToGame();
  closeLauncherWindows();
  forceForeground(12345, true);
  closePauseWindow();
  EXPECT_FALSE(pauseWindowReady());
  EXPECT_FALSE(setWindowProps(12345, {{"9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3", 5, "Varnix.drive.Launcher"}}));
  // The tests share one process, so desktop tests that run later need the variable back. If it was
  // unset before, it stays unset.
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

// A window that is gone, or never was, is no fault.
TEST_F(Desktop, GoneWindowsAreHarmless) {
  // Not 0, because the window functions turn 0 away before they connect. This id gets as far as
  // the question whether the window exists.
  const WindowId bogus = 0x7fffff0;
  EXPECT_FALSE(windowExists(bogus));
  EXPECT_FALSE(windowVisible(bogus));
  EXPECT_FALSE(windowRect(bogus));
  // These calls return nothing to check; the test is that the process survives them. By default
  // Xlib ends the program on an error such as a bad window id.
  showWindow(bogus);
  hideWindow(bogus);
  maximizeWindow(bogus);
  minimizeWindow(bogus);
  restoreWindow(bogus);
  closeWindow(bogus);
  forceForeground(bogus, true);
  // The display still answers after all those calls, so the false results above did not come from
  // a missing connection.
  EXPECT_GT(screenSize().width, 0);
}

}  // namespace
}  // namespace varnix::platform
