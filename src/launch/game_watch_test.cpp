// The watch of a started game, with a scripted desktop: each look at the
// desktop takes the next window state from a script, so every tick is known.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <thread>

#include "core/files.hpp"
#include "core/subsystems.hpp"
#include "launch/game_tracking.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls every 2 ms and asks once more after the limit, so a condition that turns true during the
// last sleep still counts.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 10s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return condition();
}

// Shared between the test thread and the watch threads: the mutex covers the script and the look
// count, the counters are atomic. windowPid is plain, so it has to be set before a watch starts.
struct ScriptedDesktop {
  std::mutex mu;
  std::deque<bool> windows;  // the next looks; false once used up
  int looks = 0;
  uint32_t windowPid = 0;
  std::atomic<bool> windowProcessAlive{true};
  std::atomic<int> fronts{0}, hides{0}, toGame{0}, quits{0};

  bool look() {
    std::lock_guard lock(mu);
    // Looks past the end of the script are counted too, which lets the tests state exactly at
    // which look a game ended.
    ++looks;
    if (windows.empty()) return false;
    bool w = windows.front();
    windows.pop_front();
    return w;
  }
  int lookCount() {
    std::lock_guard lock(mu);
    return looks;
  }
};

// Replaces the process-wide timing, desktop, seams and current record for one test. The saved
// copies are taken when the fixture is constructed, before SetUp overwrites the originals.
class GameWatch : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScriptedDesktop desk;
  GameTiming savedTiming = gameTiming();
  GameDesktop savedDesktop = gameDesktop();
  Subsystems savedSeams = subsystems();

  void SetUp() override {
    fs::create_directories(dir / "user");
    ::setenv("VRNX_USERPATH", (dir / "user").c_str(), 1);
    // Starts from the program's defaults, so doneTicks stays 10 and the busy limit stays at 240 s.
    // At 10 ms a tick, 400 ms is about 40 ticks, so an ended process reaches its done ticks well
    // before the windowless limit.
    GameTiming t;
    t.tick = 10ms;
    t.windowlessLimit = 400ms;
    t.afterLaunchPause = 1ms;
    t.perfRestorePause = 1ms;
    t.careerBackupPause = 1ms;
    t.exitPoll = 1ms;
    t.exitPause = 1ms;
    t.mpFirstPause = 1ms;
    t.mpPoll = 5ms;
    gameTiming() = t;
    GameDesktop d;
    // The functions capture this fixture and are called from detached threads, which is why
    // TearDown waits before it puts the saved ones back.
    d.windowVisible = [this] { return desk.look(); };
    d.windowProcess = [this] { return desk.windowPid; };
    d.processAlive = [this](platform::Pid) { return desk.windowProcessAlive.load(); };
    d.showLauncherFront = [this] { ++desk.fronts; };
    d.hideLauncher = [this] { ++desk.hides; };
    d.hideLauncherToGame = [this] { ++desk.toGame; };
    d.setHighPriority = [](platform::Pid) {};
    d.requestQuit = [this] { ++desk.quits; };
    gameDesktop() = d;
    // A new idle record keeps the phase of an earlier test from making this one look busy or from
    // blocking an adoption.
    std::lock_guard lock(gameTracker().mu);
    gameTracker().current = std::make_shared<GameState>();
  }

  void TearDown() override {
    // Every watch of this test lets go before the next test changes the desktop.
    auto& t = gameTracker();
    std::unique_lock lock(t.mu);
    // A fresh record that was never started is not marked released, so "idle" also has to end the
    // wait.
    t.changed.wait_for(lock, 10s, [&] { return t.current->released || t.current->Phase == "idle"; });
    lock.unlock();
    // A watch calls gameEnded after letting go of its record, and that starts another detached
    // thread. The pause gives these time to finish, and covers about three ticks for a watch whose
    // record was replaced.
    std::this_thread::sleep_for(30ms);
    gameDesktop() = savedDesktop;
    gameTiming() = savedTiming;
    subsystems() = savedSeams;
    ::unsetenv("VRNX_USERPATH");
  }

  void script(std::initializer_list<bool> looks) {
    std::lock_guard lock(desk.mu);
    desk.windows.assign(looks);
  }

  // The first element is the program and the rest are its arguments, so the list must not be
  // empty.
  static platform::SpawnOptions program(std::vector<std::string> args) {
    platform::SpawnOptions o;
    o.program = args.front();
    o.args.assign(args.begin() + 1, args.end());
    return o;
  }

  // Released is the last change a watch makes to its record, so phase and window flag are final
  // once this is true. Calls to the desktop may still follow, hence the eventually checks on the
  // counters.
  static bool over() {
    std::lock_guard lock(gameTracker().mu);
    return gameTracker().current->released;
  }
};

constexpr bool W = true;
constexpr bool N = false;

TEST_F(GameWatch, OneMissingLookDoesNotEndTheGameTwoDo) {
  // The first look finds nothing and the second sets "running". The gap at look four counts one
  // missing look, which look five resets to zero; looks six and seven then count one and two, and
  // the game is over.
  script({N, W, W, N, W, N, N});
  // The process outlives the script, so the end comes from the windows alone. windowPid is 0 here,
  // which the watch treats as alive.
  ASSERT_TRUE(startTracked(program({"/bin/sleep", "5"}), "sp", [](GameState& g) { g.Level = "italy"; }));
  EXPECT_EQ(getGameState().Phase, "starting");
  ASSERT_TRUE(eventually(over));
  const GameState g = getGameState();
  EXPECT_EQ(g.Phase, "exited");
  EXPECT_FALSE(g.Window);
  EXPECT_EQ(g.Level, "italy");
  EXPECT_EQ(desk.lookCount(), 7) << "the game ends on the second missing look in a row, not on the first";
  EXPECT_EQ(desk.hides.load(), 1) << "afterLaunch minimize, once";
  EXPECT_TRUE(eventually([&] { return desk.fronts.load() == 1; })) << "the launcher comes back at the end";
}

// The five empty looks stay below the ten done ticks, so the watch is still there when the window
// appears. The first visible look clears the done count, and the two empty looks at the end close
// the game at look ten.
TEST_F(GameWatch, HandOverStillReachesRunning) {
  // The started process ends at once; the window comes later from another one.
  script({N, N, N, N, N, W, W, W, N, N});
  ASSERT_TRUE(startTracked(program({"/bin/true"}), "sp", nullptr));
  ASSERT_TRUE(eventually([] { return getGameState().Phase == "running"; }));
  ASSERT_TRUE(eventually(over));
  EXPECT_EQ(getGameState().Phase, "exited");
  EXPECT_EQ(desk.lookCount(), 10);
}

TEST_F(GameWatch, EndedProcessWithoutWindowExitsAfterTheDoneTicks) {
  // The script is empty, so no look finds a window. The count rises with each tick after the
  // process has ended, and the third ends the start long before the 400 ms limit.
  gameTiming().doneTicks = 3;
  ASSERT_TRUE(startTracked(program({"/bin/true"}), "sp", nullptr));
  ASSERT_TRUE(eventually(over));
  const GameState g = getGameState();
  EXPECT_EQ(g.Phase, "exited");
  EXPECT_FALSE(g.Window);
  // The launcher comes forward right after the record is let go.
  EXPECT_TRUE(eventually([&] { return desk.fronts.load() == 1; }));
  EXPECT_EQ(desk.hides.load(), 0);
}

TEST_F(GameWatch, AWindowlessRunningProcessIsGivenUp) {
  // The process runs for 3 s, so procDone stays false and the done count stays at zero. Only the
  // windowless limit can end this watch.
  ASSERT_TRUE(startTracked(program({"/bin/sleep", "3"}), "sp", nullptr));
  ASSERT_TRUE(eventually(over));
  EXPECT_EQ(getGameState().Phase, "idle") << "still running, but no window within the limit";
  EXPECT_TRUE(eventually([&] { return desk.fronts.load() == 1; }));
}

TEST_F(GameWatch, TheWindowsProcessEndingEndsTheGame) {
  // A nonzero process id makes the watch ask processAlive on each tick. It is read at the first
  // visible look, so it must be in place before the start.
  desk.windowPid = 4242;
  script({W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W});
  ASSERT_TRUE(startTracked(program({"/bin/sleep", "5"}), "sp", nullptr));
  ASSERT_TRUE(eventually([] { return getGameState().Phase == "running"; }));
  // The script still holds visible looks at this point. The dead process alone ends the game at
  // the next tick, without two missing looks.
  desk.windowProcessAlive = false;
  ASSERT_TRUE(eventually(over));
  EXPECT_EQ(getGameState().Phase, "exited");
}

TEST_F(GameWatch, ASecondStartIsRefusedWhileStarting) {
  // A process that ended at once would set procDone and lift the busy state, so this one has to
  // keep running.
  ASSERT_TRUE(startTracked(program({"/bin/sleep", "3"}), "sp", [](GameState& g) { g.Model = "first"; }));
  const GameState first = getGameState();
  auto second = startTracked(program({"/bin/true"}), "mp", [](GameState& g) { g.Model = "second"; });
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Das Spiel läuft bereits.");
  const GameState now = getGameState();
  EXPECT_EQ(now.Model, "first");
  // An unchanged start time shows that the refusal came before the current record was touched.
  EXPECT_EQ(now.Started, first.Started);

  // Past the busy limit a start is taken although the first watch still runs.
  gameTiming().busyLimit = 0ms;
  ASSERT_TRUE(startTracked(program({"/bin/true"}), "mp", [](GameState& g) { g.Model = "third"; }));
  EXPECT_EQ(getGameState().Model, "third");
  EXPECT_EQ(getGameState().Mode, "mp");
}

TEST_F(GameWatch, AFailedProcessStartIsAnError) {
  // No watch is started when the spawn fails. The error goes both to the caller and into the
  // record, where the phase "error" does not count as busy.
  auto started = startTracked(program({(dir / "missing-game").string()}), "sp", nullptr);
  ASSERT_FALSE(started);
  const GameState g = getGameState();
  EXPECT_EQ(g.Phase, "error");
  EXPECT_EQ(g.Error, started.error());
  EXPECT_NE(g.Error.find("missing-game"), std::string::npos);
  EXPECT_FALSE(gameBusy());
}

TEST_F(GameWatch, CareerBackupWaitsForTheLastWindow) {
  // The process ends at once and hands over; the backup may only run once
  // the game's window is gone.
  std::atomic<int> backups{0};
  std::string phaseAtBackup;
  std::mutex m;
  // Runs on a detached thread after the tracker's lock has been released; otherwise getGameState
  // would block here. The counter rises last, so the phase is already stored when the test sees
  // it.
  subsystems().backupCareer = [&](const std::string& profile) {
    std::lock_guard lock(m);
    phaseAtBackup = getGameState().Phase;
    EXPECT_EQ(profile, "Meine Karriere");
    ++backups;
  };
  script({N, N, W, W, W, W, W, W, N, N});
  // The profile name travels in Server. With an empty Server or with MPJoin set, no backup would
  // follow.
  ASSERT_TRUE(startTracked(program({"/bin/true"}), "career", [](GameState& g) { g.Server = "Meine Karriere"; }));
  ASSERT_TRUE(eventually([&] { return backups == 1; }));
  // Taking the mutex waits for the callback to leave before the string is read.
  std::lock_guard lock(m);
  EXPECT_EQ(phaseAtBackup, "exited") << "not while the window was up, although the process had ended";
}

TEST_F(GameWatch, AdoptionFollowsARunningGameWithoutAfterLaunchAction) {
  script({W, W, W, N, N});
  adoptRunningGame();
  // Adoption sets the phase and the window flag itself, so both hold before the watch has taken
  // its first look.
  GameState g = getGameState();
  EXPECT_EQ(g.Phase, "running");
  EXPECT_TRUE(g.Window);
  EXPECT_GT(g.Started, 0);
  adoptRunningGame();  // only from "idle"
  // A second adoption would have stored a new record, and with it a second watch using up the
  // script.
  EXPECT_EQ(getGameState().Started, g.Started);
  ASSERT_TRUE(eventually(over));
  EXPECT_EQ(getGameState().Phase, "exited");
  // An adopted record counts as handled from the beginning, so the launcher window is not hidden.
  EXPECT_EQ(desk.hides.load(), 0);
  EXPECT_EQ(desk.lookCount(), 5);
}

TEST_F(GameWatch, AnAdoptedGameGoneBeforeTheFirstLookEnds) {
  // An adopted window counts as seen, so two missing looks are enough: the first tick counts one,
  // the second ends the game.
  script({N, N});
  adoptRunningGame();
  ASSERT_TRUE(eventually(over));
  EXPECT_EQ(getGameState().Phase, "exited") << "not left \"running\" until the windowless limit";
  EXPECT_EQ(desk.lookCount(), 2);
}

// Calls waitMPReady directly, without a watch, so the wait is the sole user of the scripted looks.
TEST_F(GameWatch, MultiplayerJoinWait) {
  const fs::path stage = dir / "user" / "mods" / "varnix" / "vrnx_mp.json";
  fs::create_directories(stage.parent_path());
  struct Case {
    const char* name;
    std::string stageFile;
    int dismiss;  // sent after the wait began
    bool windowGone;
    bool want;
  };
  const Case cases[] = {
      {"ready", R"({"stage":"ready","msg":""})", 0, false, true},
      {"switch", R"({"stage":"joining"})", 1, false, true},
      {"stay", R"({"stage":"error","msg":"x"})", 2, false, false},
      {"window gone", R"({"stage":"joining"})", 0, true, true},
  };
  for (const auto& c : cases) {
    test::touch(stage, c.stageFile);
    {
      std::lock_guard lock(desk.mu);
      // 200 looks at 5 ms each last about a second, far longer than a case should take. A vanished
      // window is scripted as 200 false looks, so the check for leftover looks works there as
      // well.
      desk.windows.assign(200, !c.windowGone);
    }
    desk.fronts = 0;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = waitMPReady() ? 1 : 0; });
    if (c.dismiss) {
      // The wait clears any earlier answer when it begins, so one sent too early would be lost.
      std::this_thread::sleep_for(20ms);
      setMPDismiss(c.dismiss);
    }
    waiter.join();
    EXPECT_EQ(result.load(), c.want ? 1 : 0) << c.name;
    EXPECT_EQ(desk.fronts.load(), 1) << c.name << ": the progress view is shown over the game";
    std::lock_guard lock(desk.mu);
    EXPECT_FALSE(desk.windows.empty()) << c.name << ": ended by its own cause, not by the scripted window running out";
  }
}

// A start through Steam (the Windows build in a Steam library): the Steam
// client leaves at once, so only the window tells the game's life.
TEST_F(GameWatch, AStartThroughSteamFollowsTheWindowAlone) {
  // Copied into a string, because the pointer from getenv may not survive the setenv calls below.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::create_directories(dir / "bin");
  // Only the path is built; no such file is created. The steamapps layout is what should send the
  // start through the Steam client.
  const fs::path exe = dir / "Lib" / "steamapps" / "common" / "BeamNG.drive" / "BeamNG.drive.exe";
  gameTiming().windowlessLimit = 30s;  // a failed Steam start must end the start by itself
  struct Case {
    const char* name;
    const char* steam;  // what the Steam client does
    std::string phase;  // where the start ends
  };
  for (const Case& c : {Case{"the game comes", "/bin/true", "exited"}, Case{"steam fails", "/bin/false", "error"}}) {
    SCOPED_TRACE(c.name);
    // The chosen system program is copied under the name steam, and PATH is narrowed to that
    // folder for the start, so a real client elsewhere on PATH is not found.
    fs::copy_file(c.steam, dir / "bin" / "steam", fs::copy_options::overwrite_existing);
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    std::atomic<int> backups{0};
    subsystems().backupCareer = [&](const std::string&) { ++backups; };
    // If the client's end were taken for the game's, the start would be over after ten done ticks.
    // Fifteen empty looks pass that point; with three visible and two missing looks the total is
    // 20.
    std::vector<bool> looks(15, N);  // longer than the ticks an ended process gets
    if (c.phase == "exited") looks.insert(looks.end(), {W, W, W, N, N});
    {
      std::lock_guard lock(desk.mu);
      desk.looks = 0;
      desk.windows.assign(looks.begin(), looks.end());
    }
    auto started = startTracked({.program = exe, .args = {"-level", "italy"}}, "career",
                                [](GameState& g) { g.Server = "Karriere"; });
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(started) << started.error();
    // A failing Steam client may already have ended the start by now.
    if (c.phase == "exited") EXPECT_TRUE(gameBusy());
    // In the failing case the thread that waits for the client sets "error" and releases the
    // record, and the watch returns at its next tick.
    ASSERT_TRUE(eventually(over));
    const GameState g = getGameState();
    EXPECT_EQ(g.Phase, c.phase);
    EXPECT_FALSE(gameBusy());
    if (c.phase == "exited") {
      EXPECT_EQ(desk.lookCount(), 20) << "the Steam client's end did not end the start";
      EXPECT_EQ(desk.hides.load(), 1) << "the after-launch action";
    } else {
      EXPECT_EQ(g.Error, "Steam konnte das Spiel nicht starten (Status 1). Bitte Steam starten und den Start wiederholen.");
    }
    // The backup follows the release of the record, whichever phase it ended in, so the failed
    // start gets one too. Waiting here also keeps the counter alive until the callback, which
    // holds a reference to it, has run.
    EXPECT_TRUE(eventually([&] { return backups.load() == 1; })) << "the end-of-game work, once";
  }
}


}  // namespace
}  // namespace varnix
