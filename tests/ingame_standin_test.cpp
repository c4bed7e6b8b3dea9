// The in-game script inside the stand-in game (LuaJIT with stub game
// functions), talking to the launcher's side of the bridge through real files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/files.hpp"
#include "core/lifecycle.hpp"
#include "fake_game_lua.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ingame_api.hpp"
#include "ingame/ingame_script.hpp"
#include "ingame/ingame_state.hpp"
#include "launch/game_state.hpp"
#include "launch/lua_builders.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::argOf;
using test::FakeGameRun;

const std::vector<std::string> kLevel = {"-level", "gridmap_v2/info.json"};

std::vector<Json> readRecord(const fs::path& file) { return test::readFakeGameRecord(file).calls; }

// Index of the first line at or after `from` with this call (and, when given,
// a first argument containing `text`); -1 when none.
int findCall(const std::vector<Json>& calls, std::string_view call, std::string_view text = "", size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i]["call"].asString() != call) continue;
    // The search runs over the argument's JSON dump, not its plain text. A quote in the page code
    // therefore appears as backslash and quote, and callers must search for it in that form.
    if (!text.empty() && argOf(calls[i], 0).dump().find(text) == std::string::npos) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// Counts both showing and hiding the launcher window. It is atomic because window operations run
// in tasks, outside the test's thread.
std::atomic<int> windowMoves{0};

// The bridge of one start: a user folder the launcher side uses, prepared as
// before a game start.
class IngameBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = dir_.path() / "user";
    fs::create_directories(user_);
    ::setenv("VRNX_USERPATH", user_.c_str(), 1);
    // ingameWindowOps returns a reference to state shared by the whole process, so the old
    // functions are kept here and put back in TearDown.
    savedOps_ = ingameWindowOps();
    auto& ops = ingameWindowOps();
    // The replacements keep the tests away from real windows. The game never counts as being in
    // front, the pause window is never ready, and moves of the launcher window are only counted.
    ops.gameIsForeground = [] { return false; };
    ops.showPauseWindow = [] { return false; };
    ops.hidePauseWindow = [] { return false; };
    ops.pauseWindowReady = [] { return false; };
    ops.showLauncherOverGame = [] { ++windowMoves; };
    ops.hideLauncherToGame = [] { ++windowMoves; };
    ops.openDefault = [](const std::string&) {};
    // Must come after the environment variable and the replaced functions, since it writes into
    // the user folder.
    ingamePrepare();
  }
  void TearDown() override {
    // pid_ is set only by startLive. The process has to end before the temporary folder it works
    // in is removed.
    if (pid_) {
      platform::killProcess(pid_);
      platform::waitChild(pid_, std::chrono::seconds(5));
    }
    // The tracker outlives the test, so a phase left at "running" would carry over into the next
    // one.
    setPhase("idle");
    ingameWindowOps() = savedOps_;
    ::unsetenv("VRNX_USERPATH");
  }
  static void setPhase(const std::string& phase) {
    std::lock_guard lock(gameTracker().mu);
    gameTracker().current->Phase = phase;
  }
  // A file in the folder that scripts inside the game address as /mods/varnix/.
  fs::path bridge(const char* name) const { return user_ / "mods" / "varnix" / name; }

  FakeGameRun runToEnd(std::vector<std::string> args, double seconds, std::map<std::string, std::string> env = {}) {
    // Replaces any value the caller passed for this variable, so the seconds argument decides.
    env["FAKE_GAME_LUA_SECONDS"] = std::to_string(seconds);
    return test::runFakeGameLua({.dir = dir_.path() / "game", .userFolder = user_, .args = std::move(args), .env = env});
  }

  // The stand-in running on its own, about ten times faster than real time.
  void startLive() {
    std::map<std::string, std::string> env = {
        {"FAKE_GAME_MODE", "nowindow"},
        {"FAKE_GAME_LOG", (dir_.path() / "start.json").string()},
        {"FAKE_GAME_LUA_LOG", record_.string()},
        {"FAKE_GAME_USERPATH", user_.string()},
        {"FAKE_GAME_TICK_MS", "10"},
    };
    auto child = platform::spawn({.program = FAKE_GAME_BINARY, .args = kLevel, .workDir = dir_.path(), .extraEnv = env});
    // On failure this leaves only startLive, not the calling test. pid_ then stays 0 and TearDown
    // has nothing to kill.
    ASSERT_TRUE(child) << child.error();
    pid_ = child->pid;
    setPhase("running");
  }

  // Runs the launcher's loop until the condition holds (at most 30 s).
  bool loopUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
      // tick_ is a member, so the count goes on rising from one loopUntil to the next. The tick
      // comes before the check, so at least one runs even when the condition already holds.
      ingameTick(++tick_);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void send(const std::string& cmd, const std::string& args) {
    // Takes the same path as a launcher command: commandArgs checks and limits the values, and its
    // result is sent, not the raw text. The args must be valid JSON, because the parse result is
    // used without a check.
    auto checked = commandArgs(cmd, *Json::parse(args), false);
    ASSERT_TRUE(checked) << cmd << ": " << checked.error();
    ASSERT_TRUE(ingameSend(cmd, *checked));
  }

  // Must stay declared before record_, whose initializer uses it; members are initialized in the
  // order of their declaration.
  test::TempDir dir_;
  fs::path user_;
  fs::path record_ = dir_.path() / "live.jsonl";
  platform::Pid pid_ = 0;
  int64_t tick_ = 0;
  IngameWindowOps savedOps_;
};

TEST_F(IngameBridge, MenuCommandsAndStatusWithTheRunningGame) {
  startLive();
  // No command is sent before the launcher's side has heard from the script, which shows that the
  // script's loop is running.
  ASSERT_TRUE(loopUntil([] { return getIngameState().Active; })) << "the game's status events arrive";

  send("menu", "{}");
  ASSERT_TRUE(loopUntil([] { return getIngameState().MenuOpen; }));
  EXPECT_EQ(getIngameState().MenuSeq, 1);
  EXPECT_TRUE(overlayActive()) << "the menu is shown inside the game's UI";

  auto calls = readRecord(record_);
  // This index is the starting point of later searches, so that they find only what happened after
  // the menu paused the game.
  const int paused = findCall(calls, "simTimeAuthority.pause", "true");
  ASSERT_GE(paused, 0);
  EXPECT_GE(findCall(calls, "be.executeJS", "varnixPause"), 0);
  EXPECT_GE(findCall(calls, "be.executeJS", "visibility='visible'"), 0);
  // The status written right after the menu event carries its name and
  // number. The game writes it on a later tick: the record is read until then.
  int menuWrite = -1, statusWrite = -1;
  loopUntil([&] {
    calls = readRecord(record_);
    menuWrite = findCall(calls, "writeFile", "vrnx_evt.json", paused);
    // The search starts one line after the menu event, or it would find the same write again. Both
    // writes go to one file, where the second replaces the first; only the record keeps both.
    statusWrite = menuWrite < 0 ? -1 : findCall(calls, "writeFile", "vrnx_evt.json", menuWrite + 1);
    return statusWrite >= 0;
  });
  ASSERT_GE(menuWrite, 0);
  auto evt = Json::parse(argOf(calls[menuWrite], 1).asString());
  ASSERT_TRUE(evt);
  EXPECT_EQ((*evt)["evt"].asString(), "menu");
  ASSERT_GE(statusWrite, 0);
  auto status = Json::parse(argOf(calls[statusWrite], 1).asString());
  ASSERT_TRUE(status);
  // Because the status repeats the event's name and number, a launcher that reads the file only
  // after this write still learns of the menu.
  EXPECT_EQ((*status)["evt"].asString(), "menu");
  EXPECT_EQ((*status)["seq"].dump(), (*evt)["seq"].dump());
  EXPECT_EQ((*status)["data"]["level"].asString(), "gridmap_v2");

  send("resume", "{}");
  ASSERT_TRUE(loopUntil([] { return !getIngameState().MenuOpen; }));
  // A count read at once could be zero only because a task had not run yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // window operations run in tasks
  EXPECT_EQ(windowMoves.load(), 0) << "the menu was shown inside the game: no window moves";
  calls = readRecord(record_);
  EXPECT_GE(findCall(calls, "simTimeAuthority.pause", "false", paused), 0);

  // Three commands within one game tick: all run, in order.
  const size_t before = calls.size();
  // No loop runs between the three sends, so the later ones are written before the game has to
  // have read the first. Commands still waiting must be kept for it, not overwritten.
  send("set", R"({"key":"uiUnits","value":"imperial"})");
  send("set", R"({"key":"fpsLimit","value":90})");
  send("speed", R"({"value":0.5})");
  // Waits for the effect of the last command. Since they run in order, the other two are in the
  // record by then.
  ASSERT_TRUE(loopUntil([&] { return findCall(readRecord(record_), "simTimeAuthority.set", "", before) >= 0; }));
  calls = readRecord(record_);
  const int a = findCall(calls, "settings.setValue", "uiUnits", before);
  const int b = findCall(calls, "settings.setValue", "fpsLimit", before);
  const int c = findCall(calls, "simTimeAuthority.set", "", before);
  // With a found and a < b < c, the checks below also prove that b and c were found, since a
  // missing call gives -1.
  ASSERT_GE(a, 0);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(argOf(calls[a], 1).asString(), "imperial");
  EXPECT_EQ(argOf(calls[c], 0).asDouble(), 0.5);

  // Environment and time of day, clamped on the launcher's side.
  send("env", R"({"gravity":80,"wind":0.5,"time":720,"play":false})");
  ASSERT_TRUE(loopUntil([&] { return findCall(readRecord(record_), "core_environment.setGravity", "", before) >= 0; }));
  calls = readRecord(record_);
  // 80 goes in and -50 comes out: the size is limited to 50 and the sign is turned for the game.
  EXPECT_EQ(argOf(calls[findCall(calls, "core_environment.setGravity", "", before)], 0).asDouble(), -50);
  const int tod = findCall(calls, "core_environment.setTimeOfDay", "", before);
  ASSERT_GE(tod, 0);
  // The launcher counts minutes from midnight, so 720 is noon, while the game's day starts its
  // count at noon.
  EXPECT_EQ(argOf(calls[tod], 0)["time"].asDouble(), 0) << "noon is the game's 0";
  // GoogleTest evaluates the message only when the check fails, so calls is never indexed with -1
  // here.
  EXPECT_TRUE(findCall(calls, "fake.error") < 0) << calls[findCall(calls, "fake.error")].dump();
}

TEST_F(IngameBridge, LoaderNeedsAFreshLaunchMarker) {
  struct Case {
    std::string name;
    int64_t markerAge;  // seconds; -1: no marker
    bool loads;
  };
  // The limit for a marker's age lies somewhere between these values: one from this second loads
  // the script, one 100 seconds old does not.
  const Case cases[] = {{"fresh", 0, true}, {"stale", 100, false}, {"missing", -1, false}};
  for (const auto& c : cases) {
    ingamePrepare();
    if (c.markerAge < 0) {
      clearLaunchMarker();
    } else {
      // The marker holds Unix time in seconds, so the milliseconds are divided by 1000 before the
      // age is taken off.
      const int64_t t = nowUnixMillis() / 1000 - c.markerAge;
      ASSERT_TRUE(writeFileDirect(bridge("vrnx_launch.json"), "{\"t\":" + std::to_string(t) + "}"));
    }
    // The loader file is present in all three cases, so the marker alone decides whether it runs
    // the script.
    ASSERT_TRUE(fs::exists(user_ / "scripts" / "varnix_drive" / "modScript.lua"));
    FakeGameRun run = runToEnd(kLevel, 4);
    // The script starts its loop as one job, so one call to create means that it was loaded and
    // none means that it was not.
    EXPECT_EQ(run.of("core_jobsystem.create").size(), c.loads ? 1u : 0u) << c.name;
    EXPECT_EQ(run.of("be.executeJS").empty(), !c.loads) << c.name;
    EXPECT_TRUE(run.of("fake.error").empty()) << c.name << run.recordText.substr(0, 2000);
  }
}

TEST_F(IngameBridge, TwoCopiesMakeOneLoop) {
  // One copy comes through the loader, which SetUp prepared, and the other through -lua. Whichever
  // runs second must find the first and return.
  FakeGameRun run = runToEnd({"-level", "gridmap_v2/info.json", "-lua", luaArg(ingameLua())}, 4);
  EXPECT_EQ(run.of("core_jobsystem.create").size(), 1u);
  EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText.substr(0, 2000);
}

TEST_F(IngameBridge, ACopyTooEarlyForTheJobSystemLetsALaterOneTry) {
  clearLaunchMarker();  // the loader stays out of it
  const std::string script = ingameLua();
  // Keeps the real create in a global and puts a function that raises an error in its place. The
  // arguments run in order: break, script, mend, script.
  const std::string breakJobs =
      "VRNX_jobs = core_jobsystem.create; core_jobsystem.create = function() error('not yet') end";
  const std::string mendJobs = "core_jobsystem.create = VRNX_jobs";
  FakeGameRun run = runToEnd({"-lua", luaArgInline(breakJobs), "-lua", luaArg(script), "-lua",
                              luaArgInline(mendJobs), "-lua", luaArg(script)},
                             3);
  // The failing replacement records nothing, so the one call comes from the second copy. The first
  // must therefore not leave the mark that makes later copies return at once.
  EXPECT_EQ(run.of("core_jobsystem.create").size(), 1u);
  bool logged = false;
  // The message is the third argument of the game's log function.
  for (const Json& l : run.of("log")) logged |= argOf(l, 2).asString() == "menu: job system not available";
  EXPECT_TRUE(logged);
}

TEST_F(IngameBridge, EscapeOpensOurMenuOnlyInALevel) {
  // Two toggles and then the route: in a level these open the menu, close it and open it again,
  // which gives the pauses true, false, true.
  const std::string escape =
      "fake.after(4, function() ui_menuManager.toggleMenu() end) "
      "fake.after(6, function() ui_menuManager.toggleMenu() end) "
      "fake.after(8, function() ui_router.navigate('menu') end)";
  struct Case {
    std::string name;
    bool level;
  };
  for (const Case& c : {Case{"in a level", true}, Case{"main menu", false}}) {
    std::vector<std::string> args = c.level ? kLevel : std::vector<std::string>{};
    args.push_back("-lua");
    args.push_back(luaArgInline(escape));
    // Each start needs a fresh launch marker; the one from the previous run may be too old by now.
    ingamePrepare();
    FakeGameRun run = runToEnd(args, 10);
    auto pauses = run.of("simTimeAuthority.pause");
    if (c.level) {
      // The record shows calls that reach the game's own function. None in a level means that the
      // script handled both toggles itself.
      EXPECT_TRUE(run.of("ui_menuManager.toggleMenu").empty()) << c.name;
      ASSERT_EQ(pauses.size(), 3u) << c.name << run.recordText.substr(0, 3000);
      EXPECT_TRUE(argOf(pauses[0], 0).asBool());
      EXPECT_FALSE(argOf(pauses[1], 0).asBool());
      EXPECT_TRUE(argOf(pauses[2], 0).asBool()) << "the game's route 'menu' opens ours";
      EXPECT_EQ(run.of("ui_router.navigate").size(), 0u) << "the route was taken over";
    } else {
      // Without a level the script must hand both toggles and the route on to the game, or its
      // main menu would stop working.
      EXPECT_EQ(run.of("ui_menuManager.toggleMenu").size(), 2u) << c.name;
      EXPECT_TRUE(pauses.empty()) << c.name;
      EXPECT_EQ(run.lastArg("ui_router.navigate", 0).asString(), "menu");
    }
  }
}

TEST_F(IngameBridge, GameScreenFromTheMenuReturnsToDriving) {
  // Opens the menu, goes from it to photo mode and then asks for the game's pause route, as the
  // game does when such a screen is left.
  const std::string script =
      "fake.after(4, function() VRNX_cmd('menu', '{}') end) "
      "fake.after(5, function() VRNX_cmd('photomode', '{}') end) "
      "fake.after(9, function() ui_router.navigate('pause') end)";
  FakeGameRun run = runToEnd({"-level", "gridmap_v2/info.json", "-lua", luaArgInline(script)}, 11);
  auto navs = run.of("ui_router.navigate");
  // Exactly two: the requested "pause" must not reach the router as well, or the game's own pause
  // screen would appear.
  ASSERT_EQ(navs.size(), 2u) << run.recordText.substr(0, 3000);
  EXPECT_EQ(argOf(navs[0], 0).asString(), "pause.photomode");
  EXPECT_EQ(argOf(navs[1], 0).asString(), "play") << "the game's pause route is replaced by driving";
  // The menu closed keeping the pause; the look of the launcher was switched on.
  auto pauses = run.of("simTimeAuthority.pause");
  ASSERT_GE(pauses.size(), 1u);
  EXPECT_TRUE(argOf(pauses[0], 0).asBool());
  // If only the first pause was recorded, the expression gives true and the check fails, so a
  // later call that ends the pause is required.
  EXPECT_EQ(pauses.size() > 1 ? argOf(pauses.back(), 0).asBool() : true, false) << "driving again";
  int theme = findCall(run.calls, "be.executeJS", "varnix-theme\\\",true");
  EXPECT_GE(theme, 0);
}

TEST_F(IngameBridge, DamagedCommandFilesAreSkipped) {
  // The "launcher" here is a script inside the game writing the command file.
  const std::string script = R"(
    local function put(t, text) fake.after(t, function() writeFile('/mods/varnix/vrnx_cmd.json', text) end) end
    put(3, '{"seq":5,"cmd":"hu')
    put(3.5, '\1\2 garbage')
    put(4, '{"seq":"6","cmd":"hud"}')
    put(4.5, '{"seq":7,"cmd":"hud","args":"x","q":[5,{"seq":"x"},{"seq":7,"cmd":"hud","args":[]}]}')
    put(5, '{"seq":8,"cmd":"speed","args":{"value":"fast"},"q":[{"seq":7,"cmd":"hud"},{"seq":8,"cmd":"set","args":{"key":"notAKey","value":1}}]}')
    fake.after(5.5, function() VRNX_cmd('set', '{"key":"fpsLimit","value":30') end)
    fake.after(6, function() VRNX_cmd('set', '{"key":"fpsLimit","value":45}') end)
  )";
  // The files hold a cut-off text, control bytes, a number given as a string, a list with broken
  // entries beside a good number 7, and a number 8 with a bad value and an unknown key. Only the
  // hud command with number 7 is fit to run, and its repeat in the last file must not run again.
  // Of the two direct calls the first lacks its closing brace, so only the value 45 arrives.
  FakeGameRun run = runToEnd({"-level", "gridmap_v2/info.json", "-lua", luaArgInline(script)}, 8);
  EXPECT_EQ(run.of("guihooks.trigger").size(), 1u) << "hud ran once";
  auto sets = run.of("settings.setValue");
  ASSERT_EQ(sets.size(), 1u) << run.recordText.substr(0, 3000);
  EXPECT_EQ(argOf(sets[0], 0).asString(), "fpsLimit");
  EXPECT_EQ(argOf(sets[0], 1).asDouble(), 45);
  EXPECT_TRUE(run.of("simTimeAuthority.set").empty());
  EXPECT_TRUE(run.of("fake.error").empty());
  // The loop kept going: status events after the damaged files.
  bool lateStatus = false;
  for (const Json& w : run.of("writeFile")) {
    // The last command comes at 6 seconds, so a write after 6.5 shows that the loop survived all
    // of them.
    lateStatus |= argOf(w, 0).asString().find("vrnx_evt.json") != std::string::npos && w["t"].asDouble() > 6.5;
  }
  EXPECT_TRUE(lateStatus);
}

TEST_F(IngameBridge, LoadingScreenFollowsTheStart) {
  // The launcher asks for the loading screen through this file. The script sets it to false
  // itself, which is checked after the run.
  ASSERT_TRUE(writeFileDirect(bridge("vrnx_loading.json"), R"({"on":true})"));
  // The level takes 3 seconds to load, and the run is long enough to see the screen appear, change
  // its text and fade.
  FakeGameRun run = runToEnd(kLevel, 12, {{"FAKE_GAME_LEVEL_LOAD_S", "3"}});
  EXPECT_EQ(readFile(bridge("vrnx_loading.json")).value_or(""), R"({"on":false})");
  const int frame = findCall(run.calls, "be.executeJS", "varnixLoading\\\";f.src");
  ASSERT_GE(frame, 0) << run.recordText.substr(0, 3000);
  const int map = findCall(run.calls, "be.executeJS", "text:\\\"map\\\"");
  const int ready = findCall(run.calls, "be.executeJS", "text:\\\"ready\\\"");
  const int gone = findCall(run.calls, "be.executeJS", "opacity=\\\"0\\\"");
  EXPECT_GE(map, 0);
  // A missing call gives -1, so these comparisons prove that the steps exist as well as their
  // order.
  EXPECT_GT(ready, map);
  EXPECT_GT(gone, ready);
  EXPECT_GT(run.calls[gone]["t"].asDouble(), 3) << "hidden only once the level is there";
}

}  // namespace
}  // namespace varnix

namespace varnix {
namespace {

// Text from outside (here a server name from the join script) reaches the
// game's page only as a JavaScript string literal that reads back the same.
TEST_F(IngameBridge, OutsideTextIsQuotedForThePage) {
  ASSERT_TRUE(writeFileDirect(bridge("vrnx_loading.json"), R"({"on":true})"));
  // Holds what could end or break a JavaScript string: both quotes, a closing script tag, a line
  // feed, a backslash and U+2028, a line separator. The literal is split before "end" because the
  // "e" would otherwise be read as part of the hex escape.
  const std::string text = "Server \"x\" '</script>\n\\ \xE2\x80\xA8" "end";
  // luaQuote gives no real line feed, so the second call makes one: Lua reads \010 as the byte
  // with decimal value 10.
  const std::string script = "fake.after(0.5, function() VRNX_loadingText(" + luaQuote(text) +
                             ") end) fake.after(0.6, function() VRNX_loadingText('\\010') end)";
  FakeGameRun run = runToEnd({"-lua", luaArgInline(script)}, 1);
  std::string literal;
  for (const Json& c : run.of("be.executeJS")) {
    const std::string code = argOf(c, 0).asString();
    const size_t at = code.find("text:");
    if (at == std::string::npos || code.find("Server") == std::string::npos) continue;
    // Skips the five characters of "text:" and stops before the end of the message call, which
    // leaves the literal with its quotes.
    literal = code.substr(at + 5, code.find("},\"*\")", at) - at - 5);
  }
  ASSERT_FALSE(literal.empty()) << run.recordText.substr(0, 3000);
  EXPECT_EQ(literal.find('\n'), std::string::npos);
  // An HTML parser ends a script at its closing tag even inside a string, so this pair must not
  // appear.
  EXPECT_EQ(literal.find("</"), std::string::npos);
  // Node parses the literal as JSON and prints the plain text. Only standard output is captured,
  // so warnings cannot mix with it.
  auto child = platform::spawn({.program = "node",
                                .args = {"-e", "process.stdout.write(JSON.parse(process.argv[1]))", literal},
                                .captureOutput = true,
                                .captureStdoutOnly = true});
  if (!child) GTEST_SKIP() << "no node to read the literal back";
  // Read before waiting: a child whose pipe is full would block and never end.
  const std::string back = platform::readAllAndClose(child->outputFd);
  platform::waitChild(child->pid);
  // luaQuote turns the line feed into a space on the way into Lua.
  std::string want = text;
  want[want.find('\n')] = ' ';
  EXPECT_EQ(back, want);
}

}  // namespace
}  // namespace varnix

namespace varnix {
namespace {

TEST_F(IngameBridge, VehicleCommandsAndConfigurationScreens) {
  // The second vehcfg call names a tab that does not exist and must still open the general
  // configuration screen.
  const std::string script =
      "fake.after(3, function() VRNX_cmd('spawnnew', '{\"model\":\"etk800\",\"config\":\"vehicles/etk800/base.pc\"}') end) "
      "fake.after(4, function() VRNX_cmd('vehcfg', '{\"tab\":\"appearance\"}') end) "
      "fake.after(5, function() VRNX_cmd('vehcfg', '{\"tab\":\"nonsense\"}') end)";
  struct Case {
    std::string name;
    std::string oldRoutes;
    std::vector<std::string> routes;
  };
  // The newer game has one combined screen, so both calls lead to the same route. The older one
  // has a paint screen of its own, and the unknown tab falls back to pause.vehicle.
  const Case cases[] = {
      {"newer game", "0", {"pause.vehicle.configurationcombined", "pause.vehicle.configurationcombined"}},
      {"older game", "1", {"pause.vehicle.paint", "pause.vehicle"}},
  };
  for (const auto& c : cases) {
    FakeGameRun run = runToEnd({"-level", "gridmap_v2/info.json", "-lua", luaArgInline(script)}, 6,
                               {{"FAKE_GAME_OLD_ROUTES", c.oldRoutes}});
    EXPECT_EQ(run.lastArg("core_vehicles.spawnNewVehicle", 0).asString(), "etk800") << c.name;
    EXPECT_EQ(run.lastArg("core_vehicles.spawnNewVehicle", 1)["config"].asString(), "vehicles/etk800/base.pc");
    EXPECT_EQ(run.of("be.enterVehicle").size(), 1u) << c.name;
    std::vector<std::string> routes;
    for (const Json& n : run.of("ui_router.navigate")) routes.push_back(argOf(n, 0).asString());
    EXPECT_EQ(routes, c.routes) << c.name;
    // The combined route cannot name a tab, so the script clicks the third one (index 2) in the
    // page. The older game reaches it by route and needs no click.
    const bool clicks = findCall(run.calls, "be.executeJS", "t[2].click()") >= 0;
    EXPECT_EQ(clicks, c.oldRoutes == "0") << c.name << ": the appearance tab is clicked by position";
    EXPECT_TRUE(run.of("fake.error").empty()) << c.name;
  }
}

}  // namespace
}  // namespace varnix
