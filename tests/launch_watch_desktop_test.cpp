// The watch of a start against the stand-in game's real window, with short
// ticks and limits. Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "launch/game_tracking.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DesktopGameWatch : public ::testing::Test {
 protected:
  test::TempDir dir;
  GameTiming savedTiming = gameTiming();
  GameDesktop savedDesktop = gameDesktop();

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
    fs::create_directories(dir / "user");
    ::setenv("VRNX_USERPATH", (dir / "user").c_str(), 1);
    GameTiming t;
    t.tick = 200ms;
    // Ten ticks of 200 ms give an ended process 2 s to show a window; a process that still runs
    // without one has the 3 s below.
    t.doneTicks = 10;
    t.windowlessLimit = 3s;
    t.afterLaunchPause = 10ms;
    t.exitPoll = 10ms;
    t.exitPause = 10ms;
    gameTiming() = t;
    gameDesktop().showLauncherFront = [] {};
    gameDesktop().hideLauncher = [] {};
    gameDesktop().requestQuit = [] {};
    std::lock_guard lock(gameTracker().mu);
    gameTracker().current = std::make_shared<GameState>();
  }
  void TearDown() override {
    // At most 50 rounds of 100 ms, 5 s in all. The window's owner is looked up anew each round,
    // since after a handover it is not gamePid.
    for (int i = 0; i < 50 && platform::gameWindowVisible(); ++i) {
      if (auto pid = platform::gameProcessID()) platform::killProcess(pid);
      std::this_thread::sleep_for(100ms);
    }
    if (gamePid) platform::killProcess(gamePid);
    auto& t = gameTracker();
    std::unique_lock lock(t.mu);
    // wait_for gives up the lock while it waits, so the watch can change the state; the wait ends
    // after 10 s at the latest.
    t.changed.wait_for(lock, 10s, [&] { return t.current->released || t.current->Phase == "idle"; });
    lock.unlock();
    std::this_thread::sleep_for(300ms);
    gameDesktop() = savedDesktop;
    gameTiming() = savedTiming;
    ::unsetenv("VRNX_USERPATH");
  }

  // env is taken by value because the common settings are added to it; for these three keys they
  // replace what the caller passed.
  void start(const std::string& mode, std::map<std::string, std::string> env = {}) {
    env["FAKE_GAME_MODE"] = mode;
    env["FAKE_GAME_LOG"] = (dir / "start.json").string();
    env["FAKE_GAME_LUA"] = "0";
    ASSERT_TRUE(startTracked({.program = FAKE_GAME_BINARY, .extraEnv = env}, "sp", nullptr));
    test::eventually([&] {
      auto text = readFile(dir / "start.json");
      if (!text) return false;
      auto j = Json::parse(*text);
      if (!j) return false;
      gamePid = (*j)["pid"].asInt().value_or(0);
      return true;
    });
  }
  static std::string phase() { return getGameState().Phase; }

  // 0 until a record was read; TearDown then has no process of its own to kill.
  platform::Pid gamePid = 0;
};

TEST_F(DesktopGameWatch, StartingRunningExited) {
  start("close", {{"FAKE_GAME_CLOSE_AFTER_S", "2"}, {"FAKE_GAME_DELAY_MS", "600"}});
  EXPECT_EQ(phase(), "starting");
  ASSERT_TRUE(test::eventually([] { return phase() == "running"; }));
  EXPECT_TRUE(getGameState().Window);
  ASSERT_TRUE(test::eventually([] { return phase() == "exited"; }));
  EXPECT_FALSE(getGameState().Window);
}

TEST_F(DesktopGameWatch, AHandedOverGameStillReachesRunning) {
  start("handover", {{"FAKE_GAME_DELAY_MS", "800"}});
  ASSERT_TRUE(test::eventually([] { return phase() == "running"; }));
  ASSERT_FALSE(platform::processAlive(gamePid)) << "the started process is gone";
  // The window belongs to another process than the started one, so killing this owner is what must
  // bring the phase to exited.
  const auto windowPid = platform::gameProcessID();
  ASSERT_NE(windowPid, 0u);
  platform::killProcess(windowPid);
  ASSERT_TRUE(test::eventually([] { return phase() == "exited"; }));
}

TEST_F(DesktopGameWatch, AGameThatNeverShowsAWindowIsGivenUp) {
  start("nowindow");
  // Waits for any phase other than starting, so a wrong outcome shows its name in the next check
  // instead of a timeout.
  ASSERT_TRUE(test::eventually([] { return phase() != "starting"; }));
  EXPECT_EQ(phase(), "idle") << "no window within the limit while the process still runs";
  EXPECT_TRUE(platform::processAlive(gamePid));
  EXPECT_FALSE(gameBusy());
}

TEST_F(DesktopGameWatch, AGameThatLeavesWithoutWindowExits) {
  start("exit");
  ASSERT_TRUE(test::eventually([] { return phase() != "starting"; }));
  // The process is gone here, which counts as exited; a living one without a window ends as idle.
  EXPECT_EQ(phase(), "exited");
  EXPECT_FALSE(getGameState().Window);
}

}  // namespace
}  // namespace varnix
