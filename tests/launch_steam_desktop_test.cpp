// A whole singleplayer start of a game installed for Proton, on a virtual
// desktop: the stand-in Steam client starts the stand-in game detached, and
// the launcher follows the game by its window alone. Runs under
// tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/subsystems.hpp"
#include "launch/game_tracking.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

std::string phaseOf(test::LauncherProcess& launcher) {
  return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString();
}

// The parent process id of a process, from /proc; 0 when unknown.
platform::Pid parentOf(platform::Pid pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  // The command name stands in parentheses and may itself hold spaces or a closing parenthesis, so
  // the last one is searched. For "42 (a) b) S 7" the rest is "S 7", which gives state S and
  // parent 7. An unreadable file reads as empty text and yields 0.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  platform::Pid parent = 0;
  rest >> state >> parent;
  return parent;
}

TEST(DesktopSteamLaunch, AProtonGameIsStartedThroughSteamAndFollowedByItsWindow) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install(true, fake::InstallLayout::Proton);
  ASSERT_TRUE(install.error().empty()) << install.error();
  const fs::path bin = install.dir() / "bin";
  fs::create_directories(bin);
  fs::copy_file(FAKE_STEAM_BINARY, bin / "steam");
  fs::copy_file(FAKE_BROWSER_BINARY, bin / "chromium");
  const fs::path steamRecord = install.dir() / "steam.json";
  test::touch(install.data() / "settings.json", R"({"windowMode":"windowed","afterLaunch":"minimize"})");

  // Steam takes longer (15 s) than the ten ticks a started process that ended
  // gets to show a window: its own end must not end the start.
  auto launcher = install.start({{"VRNX_GAMEPATH", ""},
                                 {"VRNX_USERPATH", ""},
                                 {"PATH", bin.string() + ":/usr/bin:/bin"},
                                 {"FAKE_BROWSER_WINDOW_TITLE", "Varnix.drive"},
                                 {"FAKE_STEAM_LOG", steamRecord.string()},
                                 {"FAKE_STEAM_DELAY_MS", "15000"},
                                 {"FAKE_GAME_MODE", "close"},
                                 {"FAKE_GAME_CLOSE_AFTER_S", "6"},
                                 {"FAKE_GAME_LUA", "0"}},
                                {});
  // 0 means not found yet; the lambda stores the first launcher window it sees, and the later
  // checks follow this same window.
  platform::WindowId window = 0;
  ASSERT_TRUE(test::eventually([&] {
    auto found = platform::launcherWindows();
    if (!found.empty()) window = found.front().hwnd;
    return window != 0;
  }, 40s)) << launcher.log();
  // False for a hidden window and for a destroyed one; true again after the game only if this same
  // window is back.
  auto shown = [&] { return platform::windowExists(window) && platform::windowVisible(window); };
  launcher.get("/api/levels");
  EXPECT_EQ(test::jsonBody(launcher.get("/api/status"))["gameStart"].asString(), "steam");

  auto r = launcher.post("/api/launch", R"({"level":"italy","model":"pickup"})");
  ASSERT_EQ(r.status, 200) << r.body;
  Json steamCall;
  ASSERT_TRUE(test::eventually([&] {
    // The record may be absent or half written while it is polled. Both fail to parse, and
    // steamCall is set only from a complete record.
    auto parsed = Json::parse(readFile(steamRecord).value_or(""));
    if (parsed) steamCall = *parsed;
    return bool(parsed);
  }));
  const Args called = test::LaunchInstall::args(steamCall);
  // Stops the test before begin() + 4 could run past the end of a shorter list.
  ASSERT_GE(called.size(), 4u);
  // The level was posted as italy but reaches the command line as Italy; the comparison is
  // case-sensitive.
  EXPECT_EQ(Args(called.begin(), called.begin() + 4), (Args{"-applaunch", "284160", "-level", "Italy"}));

  // The Steam client has left long before the game's window comes: had its
  // end counted like a started game's, the start would be over after ten ticks.
  ASSERT_TRUE(test::eventually([&] { return !platform::processAlive(steamCall["pid"].asInt().value_or(0)); }));
  EXPECT_EQ(phaseOf(launcher), "starting");
  // Another level is asked for on purpose: the refusal depends on a start being under way, not on
  // the same request coming twice.
  auto second = launcher.post("/api/launch", R"({"level":"gridmap_v2"})");
  EXPECT_EQ(test::jsonBody(second)["error"].asString(), "Das Spiel läuft bereits.") << "still busy while Steam works";

  // The 40 s have to cover the 15 s Steam delay and the time the game needs to show its window.
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; }, 40s)) << launcher.log();
  const Json game = install.startRecord();
  const auto gamePid = game["pid"].asInt().value_or(0);
  // Steam's own two arguments, -applaunch and the app id, are dropped; the rest must reach the
  // game unchanged and in order.
  EXPECT_EQ(test::LaunchInstall::args(game), Args(called.begin() + 2, called.end()));
  EXPECT_NE(parentOf(gamePid), launcher.pid()) << "the game is not the launcher's child";
  // An assertion, because front() on an empty list is undefined behaviour.
  ASSERT_EQ(platform::gameWindows().size(), 1u);
  EXPECT_EQ(platform::gameWindows().front().className, "BeamNG.drive.exe");
  // Ties the process that wrote the start record to the one that owns the window.
  EXPECT_EQ(platform::gameProcessID(), static_cast<uint32_t>(gamePid));
  // Polled, since the phase can read running before the launcher has stepped aside.
  EXPECT_TRUE(test::eventually([&] { return !shown(); }, 10s)) << "afterLaunch minimize steps aside";

  // The game closes its window: the end of the game, once.
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "exited"; }, 20s)) << launcher.log();
  // The fallback true makes a missing field fail the check instead of passing as "no window".
  EXPECT_FALSE(test::jsonBody(launcher.get("/api/gamestate"))["window"].asBool(true));
  EXPECT_TRUE(test::eventually([&] { return shown(); })) << "the launcher comes back after the game";
  EXPECT_FALSE(fs::exists(install.made().userFolder / "mods" / "varnix" / "vrnx_launch.json"))
      << "the launch marker goes with the game";
  launcher.post("/api/quit", "");
  launcher.waitExit(5s);
}

// The same start inside this process, with short ticks: the end-of-game work
// (here a career backup) runs once, after the window is gone, although the
// started program (Steam) ended long before.
TEST(DesktopSteamLaunch, TheEndOfGameWorkRunsOnceAfterTheWindow) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::TempDir dir;
  // The game lies in a Steam library layout and has only the Windows build, so the start has to go
  // through Steam.
  const fs::path game = dir / "Library" / "steamapps" / "common" / "BeamNG.drive";
  fs::create_directories(game);
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "user");
  fs::copy_file(FAKE_GAME_BINARY, game / "BeamNG.drive.exe");
  fs::copy_file(FAKE_STEAM_BINARY, dir / "bin" / "steam");
  // Copied into a string before the setenv below, which may invalidate the pointer getenv
  // returned.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("VRNX_USERPATH", (dir / "user").c_str(), 1);
  // Timing, desktop hooks and subsystems are process-wide, so they are copied here and assigned
  // back at the end; otherwise later tests in this program would run with these values.
  const GameTiming savedTiming = gameTiming();
  const GameDesktop savedDesktop = gameDesktop();
  const Subsystems savedSeams = subsystems();
  GameTiming t;
  // Five ticks of 200 ms make 1 s, well under the 2500 ms Steam delay. If Steam's end counted like
  // a game's, the start would be over before the window comes and the running phase would not be
  // reached.
  t.tick = 200ms;
  t.doneTicks = 5;
  t.afterLaunchPause = 10ms;
  t.careerBackupPause = 10ms;
  t.exitPoll = 10ms;
  t.exitPause = 10ms;
  gameTiming() = t;
  // Atomic because the hook may run on another thread than the checks. The hooks hold references
  // to hides, m and backups, so they must be replaced before these locals go out of scope.
  std::atomic<int> hides{0};
  gameDesktop().showLauncherFront = [] {};
  gameDesktop().hideLauncher = [&] { ++hides; };
  gameDesktop().requestQuit = [] {};
  std::mutex m;
  std::vector<std::string> backups;  // the phase and window state at each backup
  subsystems().backupCareer = [&](const std::string& profile) {
    std::lock_guard lock(m);
    // An entry written too early would read like "Karriere running window", the expected one is
    // "Karriere exited"; one string thus shows profile, phase and window together.
    backups.push_back(profile + " " + getGameState().Phase + (platform::gameWindowVisible() ? " window" : ""));
  };
  {
    std::lock_guard lock(gameTracker().mu);
    // A fresh state, set under the tracker's lock, keeps the phase of an earlier start out of this
    // one.
    gameTracker().current = std::make_shared<GameState>();
  }

  const fs::path record = dir / "start.json";
  // The arguments are handed over without Steam's prefix, which the Steam record must show added.
  // The callback sets Server to "Karriere", and that comes back as the profile of the backup.
  ASSERT_TRUE(startTracked({.program = game / "BeamNG.drive.exe",
                            .args = {"-level", "italy"},
                            .workDir = game,
                            .extraEnv = {{"FAKE_STEAM_LOG", (dir / "steam.json").string()},
                                         {"FAKE_STEAM_GAME", (game / "BeamNG.drive.exe").string()},
                                         {"FAKE_STEAM_DELAY_MS", "2500"},
                                         {"FAKE_GAME_LOG", record.string()},
                                         {"FAKE_GAME_MODE", "close"},
                                         {"FAKE_GAME_CLOSE_AFTER_S", "2"},
                                         {"FAKE_GAME_LUA", "0"}}},
                           "career", [](GameState& g) { g.Server = "Karriere"; }));
  Json steamCall;
  ASSERT_TRUE(test::eventually([&] {
    auto parsed = Json::parse(readFile(dir / "steam.json").value_or(""));
    if (parsed) steamCall = *parsed;
    return bool(parsed);
  }));
  EXPECT_EQ(test::LaunchInstall::args(steamCall), (Args{"-applaunch", "284160", "-level", "italy"}));
  EXPECT_EQ(getGameState().Phase, "starting");
  ASSERT_TRUE(test::eventually([] { return getGameState().Phase == "running"; }));
  EXPECT_TRUE(test::eventually([&] { return hides.load() == 1; })) << "the after-launch action";
  ASSERT_TRUE(test::eventually([] { return getGameState().Phase == "exited"; }));
  // The exited phase can be seen before the backup has run, so the list is polled too, under the
  // mutex its writer takes.
  ASSERT_TRUE(test::eventually([&] {
    std::lock_guard lock(m);
    return !backups.empty();
  }));
  std::this_thread::sleep_for(1s);  // room for a second run that must not come
  {
    std::lock_guard lock(m);
    // Comparing the whole list checks the number of runs and the state at that moment in one go.
    EXPECT_EQ(backups, (std::vector<std::string>{"Karriere exited"}));
  }
  EXPECT_EQ(hides.load(), 1);

  // A closed window does not prove that the process has ended, so the recorded one is killed.
  // Without a record there is no pid and nothing is killed.
  if (auto pid = Json::parse(readFile(record).value_or("")).value_or(Json())["pid"].asInt()) platform::killProcess(*pid);
  gameDesktop() = savedDesktop;
  gameTiming() = savedTiming;
  subsystems() = savedSeams;
  ::setenv("PATH", savedPath.c_str(), 1);
  ::unsetenv("VRNX_USERPATH");
}

}  // namespace
}  // namespace varnix
