// Whole singleplayer starts on a virtual desktop: the stand-in game shows its
// window, the launcher follows it through its phases and its own window steps
// aside as the settings say. Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fake_game_lua.hpp"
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

// Asks the launcher anew on each call, so it can serve as a condition for eventually.
std::string phaseOf(test::LauncherProcess& launcher) {
  return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString();
}

// Combines spawn, vehicle, time, weather and gravity, so one start exercises both the command line
// and the start script.
constexpr const char* kFullStart =
    R"({"level":"italy","spawn":"spawn_02","model":"pickup","config":"d25_crew","time":480,"weather":"rain","env":{"gravity":5}})";

// Reads the file afresh each time, because the game may still be adding calls while a check polls.
std::vector<Json> luaCalls(const fs::path& file, std::string_view call) {
  return test::readFakeGameRecord(file).of(call);
}

TEST(DesktopLaunch, StartRunsAndEndsWithTheGamesWindow) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  test::touch(install.data() / "settings.json",
              R"({"windowMode":"windowed","extraArgs":"-foo \"a b\"","afterLaunch":"keep"})");
  // The delay leaves time to see the "starting" phase before the window appears; the game then
  // closes by itself, which the end of the test waits for.
  auto launcher = install.start(
      {{"FAKE_GAME_MODE", "close"}, {"FAKE_GAME_CLOSE_AFTER_S", "4"}, {"FAKE_GAME_DELAY_MS", "1500"}});
  launcher.get("/api/levels");
  // The whole answer is compared, so before a first start there must be no level or model field
  // either.
  EXPECT_EQ(test::jsonBody(launcher.get("/api/gamestate")).dump(),
            R"({"phase":"idle","mode":"","started":0,"window":false})");

  auto r = launcher.post("/api/launch", kFullStart);
  ASSERT_EQ(r.status, 200) << r.body;
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_EQ(state["phase"].asString(), "starting");
  EXPECT_GT(state["started"].asInt().value_or(0), 0);
  // The default of true makes a missing field fail here instead of passing as false.
  EXPECT_FALSE(state["window"].asBool(true));

  const Args args = test::LaunchInstall::args(install.startRecord());
  // Positions 0 to 3 are level and vehicle, 4 and 5 the start script, 6 to 8 the window mode and
  // extra arguments, 9 and 10 the in-game script. The two script texts are not compared.
  ASSERT_EQ(args.size(), 11u) << Json(std::vector<Json>(args.begin(), args.end())).dump();
  EXPECT_EQ(Args(args.begin(), args.begin() + 5), (Args{"-level", "Italy", "-vehicleConfig", "pickup/d25_crew.pc", "-lua"}));
  // The extra arguments are split with quotes respected: -foo "a b" gives two arguments, not
  // three.
  EXPECT_EQ(Args(args.begin() + 6, args.begin() + 9), (Args{"-windowed", "-foo", "a b"}));
  EXPECT_EQ(args[9], "-lua") << "the in-game script last";

  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; })) << launcher.log();
  state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_TRUE(state["window"].asBool());

  // Inside the game the start script spawned the vehicle and set the environment.
  const fs::path calls = install.dir() / "fake_game_lua.jsonl";
  // Polled, since the script works inside the game and may finish after the window is seen. The
  // size check keeps a call with fewer arguments from being read past its end.
  EXPECT_TRUE(test::eventually([&] {
    for (const Json& c : luaCalls(calls, "fake.vehicleSpawned")) {
      const auto& a = c["args"].items();
      if (a.size() >= 2 && a[0].asString() == "pickup" && a[1].asString() == "/vehicles/pickup/d25_crew.pc") {
        return true;
      }
    }
    return false;
  })) << readFile(calls).value_or("no Lua record");
  EXPECT_TRUE(test::eventually([&] {
    // The request's gravity of 5 must reach the game as -5, pointing down.
    for (const Json& c : luaCalls(calls, "core_environment.setGravity")) {
      if (!c["args"].items().empty() && c["args"].items()[0].asDouble() == -5) return true;
    }
    return false;
  })) << readFile(calls).value_or("no Lua record");
  // Only the call itself is checked here, not the time it sets.
  EXPECT_TRUE(test::eventually([&] { return !luaCalls(calls, "core_environment.setTimeOfDay").empty(); }))
      << readFile(calls).value_or("no Lua record");
  // Kept to show that the refused second start does not replace the running game's record.
  const int64_t started = state["started"].asInt().value_or(0);

  auto second = launcher.post("/api/launch", R"({"level":"gridmap_v2"})");
  EXPECT_EQ(second.status, 400);
  EXPECT_EQ(test::jsonBody(second)["error"].asString(), "Das Spiel läuft bereits.");
  EXPECT_EQ(test::jsonBody(launcher.get("/api/gamestate"))["started"].asInt().value_or(0), started);

  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "exited"; }, 20s)) << launcher.log();
  state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_FALSE(state["window"].asBool(true));
  // Level and mode stay readable after the game has ended.
  EXPECT_EQ(state["level"].asString(), "Italy");
  EXPECT_EQ(state["mode"].asString(), "sp");
}

// The launcher's window beside the game: the fake browser shows it.
struct WindowedLauncher {
  // Held by reference, so the installation must be declared before this object and outlive it.
  test::LaunchInstall& install;
  test::LauncherProcess launcher;
  // Stays 0 when no launcher window turns up in time; the test asserts on that before using it.
  platform::WindowId window = 0;

  // Puts the fake browser in a folder of its own as "chromium" and places that folder first in
  // PATH, so the launcher finds it before an installed one.
  static std::map<std::string, std::string> env(test::LaunchInstall& install, std::map<std::string, std::string> more) {
    fs::create_directories(install.dir() / "bin");
    // A failed copy does not throw; it shows up later as a missing window.
    std::error_code ec;
    fs::copy_file(FAKE_BROWSER_BINARY, install.dir() / "bin" / "chromium", fs::copy_options::skip_existing, ec);
    more["PATH"] = (install.dir() / "bin").string() + ":/usr/bin:/bin";
    more["FAKE_BROWSER_WINDOW_TITLE"] = "Varnix.drive";
    return more;
  }
  // The empty argument list replaces the fixture's default -nobrowser, without which no browser
  // window would open.
  WindowedLauncher(test::LaunchInstall& i, std::map<std::string, std::string> more)
      : install(i), launcher(i.start(env(i, std::move(more)), {})) {
    test::eventually([&] {
      auto found = platform::launcherWindows();
      if (found.empty()) return false;
      window = found.front().hwnd;
      return true;
    });
    launcher.get("/api/ping");
  }
  // A closed window counts as not shown, just like a hidden one.
  bool shown() const { return platform::windowExists(window) && platform::windowVisible(window); }
};

TEST(DesktopLaunch, AfterLaunchActions) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  struct Case {
    std::string settings;
    std::string gameMode;
    bool hidden;      // the launcher window steps aside
    bool quitsAtOnce; // the launcher ends while the game runs
    bool quitsAfter;  // the launcher ends after the game
  };
  // "close" has two forms: with noInGameMenu the launcher quits while the game runs, without it
  // the launcher only hides and quits once the game is over. The last case therefore uses a game
  // that closes by itself.
  const Case cases[] = {
      {R"({"afterLaunch":"minimize"})", "window", true, false, false},
      {R"({"afterLaunch":"keep"})", "window", false, false, false},
      {R"({"afterLaunch":"close","noInGameMenu":true})", "window", true, true, false},
      {R"({"afterLaunch":"close"})", "close", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    test::LaunchInstall install;
    ASSERT_TRUE(install.error().empty()) << install.error();
    test::touch(install.data() / "settings.json", c.settings);
    WindowedLauncher w(install, {{"FAKE_GAME_MODE", c.gameMode}, {"FAKE_GAME_CLOSE_AFTER_S", "6"}});
    ASSERT_NE(w.window, 0u) << w.launcher.log();
    w.launcher.get("/api/levels");
    ASSERT_EQ(w.launcher.post("/api/launch", R"({"level":"gridmap_v2"})").status, 200);
    // Reading the record also registers the game with the fixture, which ends it even after the
    // launcher has gone.
    const Json record = install.startRecord();
    const auto gamePid = record["pid"].asInt().value_or(0);
    ASSERT_TRUE(test::eventually([&] { return phaseOf(w.launcher) == "running"; })) << w.launcher.log();

    if (c.quitsAtOnce) {
      EXPECT_EQ(w.launcher.waitExit(10s), 0) << "quits 2 s after the window was first seen";
      EXPECT_TRUE(platform::processAlive(gamePid)) << "the game outlives the launcher";
      continue;
    }
    if (c.hidden) {
      EXPECT_TRUE(test::eventually([&] { return !w.shown(); }, 10s));
    } else {
      // There is no event to poll for when nothing should happen, so a fixed wait is needed.
      std::this_thread::sleep_for(4s);  // past the moment the window would step aside
      EXPECT_TRUE(w.shown());
    }
    w.launcher.get("/api/ping");
    if (c.quitsAfter) {
      EXPECT_FALSE(w.launcher.waitExit(1s)) << "stays while the game runs";
      // Waiting for the game's window to go first keeps the exit limit below from including the
      // game's own running time.
      ASSERT_TRUE(test::eventually([&] { return !platform::gameWindowVisible(); }, 15s));
      EXPECT_EQ(w.launcher.waitExit(20s), 0) << "and quits after it";
    } else {
      install.killGames();
      ASSERT_TRUE(test::eventually([&] { return phaseOf(w.launcher) == "exited"; }));
      EXPECT_TRUE(test::eventually([&] { return w.shown(); })) << "back in front after the game";
      // This launcher would otherwise keep running, so it is told to quit before the next case.
      w.launcher.post("/api/quit", "");
      w.launcher.waitExit(5s);
    }
  }
}

TEST(DesktopLaunch, AGameLeftRunningIsTakenOver) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  auto game = platform::spawn({.program = install.made().gameFolder / "BinLinux" / "BeamNG.drive.x64",
                               .workDir = install.made().gameFolder,
                               .extraEnv = {{"FAKE_GAME_LOG", install.record().string()},
                                            {"FAKE_GAME_MODE", "window"},
                                            {"FAKE_GAME_LUA", "0"}}});
  ASSERT_TRUE(game) << game.error();
  // The test started this game itself, so it must be registered by hand to be ended if an
  // assertion returns early.
  install.followGame(game->pid);
  // The window has to be up before the launcher starts, so that the launcher meets a game already
  // running.
  ASSERT_TRUE(test::eventually([] { return platform::gameWindowVisible(); }));
  const fs::path marker = install.made().userFolder / "mods" / "varnix" / "vrnx_launch.json";
  test::touch(marker, "{\"t\":" + std::to_string(std::time(nullptr)) + "}");

  auto launcher = install.start();
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; })) << launcher.log();
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_TRUE(state["window"].asBool());
  // The launcher did not start this game, so it reports no mode for it.
  EXPECT_EQ(state["mode"].asString(), "");
  EXPECT_NE(launcher.log().find("game started by an earlier launcher run is still running: following it"),
            std::string::npos);
  auto refused = launcher.post("/api/launch", R"({"level":"gridmap_v2"})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(test::jsonBody(refused)["error"].asString(), "Das Spiel läuft bereits.");

  platform::killProcess(game->pid);
  // The game is a child of the test; until it is waited for, its process entry remains after the
  // kill.
  platform::waitChild(game->pid);
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "exited"; }))
      << launcher.log() << test::jsonBody(launcher.get("/api/gamestate")).dump() << " window: " << platform::gameWindowVisible();
  EXPECT_FALSE(fs::exists(marker)) << "the launch marker goes with the game";
}

}  // namespace
}  // namespace varnix
