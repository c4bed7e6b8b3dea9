/*
 * Checks the bridge from both sides: what the launcher writes for the game and how it takes what
 * the game writes back. The first tests feed plain values to the command and event functions, with
 * the time passed in, so the outcome there doesn't hang on the clock. The BridgeFiles tests run on
 * real files in a temporary user folder and replace the window operations with a record of calls.
 * Command numbers, the command list, the in-game state and the game phase outlive a single test,
 * so tests move past them or reset them first.
 */
#include "ingame/bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/lifecycle.hpp"
#include "core/subsystems.hpp"
#include "ingame/ingame_api.hpp"
#include "ingame/ingame_state.hpp"
#include "launch/game_state.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// The last number given out is kept between calls, so each call here depends on the one before it.
// Both the second and the third time give a value no larger than the previous number, and the
// counter goes up by one instead.
TEST(IngameCommands, NumbersRiseWithinOneMillisecond) {
  const int64_t t = nowUnixMillis() + 3'600'000;  // later than anything an earlier test took
  const int64_t a = nextCommandSeq(t);
  const int64_t b = nextCommandSeq(t);
  // Time x 10 would be 10 * t - 50 here, below the number just given out, so the result is b + 1.
  const int64_t c = nextCommandSeq(t - 5);  // the clock stepped back
  EXPECT_EQ(a, 10 * t);
  EXPECT_EQ(b, 10 * t + 1);
  EXPECT_EQ(c, 10 * t + 2);
}

TEST(IngameCommands, RecentListKeepsTenSecondsAndSixteenEntries) {
  std::vector<igCmd> list;
  const int64_t t0 = 1'000'000;
  // The returned list is fed back in, as a sender would do. Entries are 1 ms apart, so none is old
  // enough to go and just the limit of sixteen can act.
  for (int i = 0; i < 16; ++i) list = keepRecentCommands(list, {i, "c", Json::object(), t0 + i}, t0 + i);
  ASSERT_EQ(list.size(), 16u);
  list = keepRecentCommands(list, {16, "c", Json::object(), t0 + 16}, t0 + 16);
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list.front().Seq, 1) << "the 17th drops the oldest";
  EXPECT_EQ(list.back().Seq, 16);

  // 10 s after the second entry it is gone, the later ones stay.
  list = keepRecentCommands(list, {17, "c", Json::object(), t0 + 10'001}, t0 + 10'001);
  // At t0 + 10'001 the entry numbered 1 is exactly 10'000 ms old, while number 2 is 9'999 ms old
  // and stays.
  EXPECT_EQ(list.front().Seq, 2);
  // With a single older entry the limit of sixteen plays no part, so this result rests on age
  // alone.
  list = keepRecentCommands({{1, "old", Json::object(), t0}}, {2, "new", Json::object(), t0 + 10'000}, t0 + 10'000);
  ASSERT_EQ(list.size(), 1u) << "an entry exactly 10 s old is dropped";
  EXPECT_EQ(list[0].Cmd, "new");
}

TEST(IngameCommands, FileListsTheQueueInOrder) {
  // The last value is the queue time. It must not show up in the text compared below.
  igCmd first{700, "set", *Json::parse(R"({"key":"vsync","value":true})"), 1};
  // A command without arguments holds an empty Json here, yet is written as {} so that the reader
  // finds an object in both places.
  igCmd second{701, "hud", Json(), 2};
  auto text = Json::parse(commandFileText(second, {first, second}));
  ASSERT_TRUE(text);
  // Compares the whole text, so member order counts too. The newest command stands at the top and
  // again as the last entry of q, which runs from oldest to newest.
  EXPECT_EQ(text->dump(),
            R"({"seq":701,"cmd":"hud","args":{},"q":[{"seq":700,"cmd":"set","args":{"key":"vsync","value":true}},)"
            R"({"seq":701,"cmd":"hud","args":{}}]})");
}

// One state and one last number run through all the steps, so their order matters: each
// expectation builds on the events taken before it.
TEST(IngameEvents, TakingEvents) {
  const int64_t now = 1'700'000'000;
  auto ev = [](const char* text) { return *Json::parse(text); };
  IngameState s;
  // Below any number an event can carry, so the first valid event counts as new.
  double last = -1;

  // Damaged or empty contents are never taken.
  for (const char* bad : {R"({"seq":0,"evt":"none"})", R"({"evt":"menu"})", R"({"seq":"3","evt":"menu"})",
                          R"({"seq":3,"evt":5})", R"([1,2])", "null"}) {
    EXPECT_FALSE(takeEvent(s, last, ev(bad), now).taken) << bad;
  }
  // Refused contents must leave the state untouched, not just report that nothing was taken.
  EXPECT_FALSE(s.Active);

  // The time equals now, so the event is fresh, and overlay is false, so the menu isn't drawn in
  // the game and a window has to be shown.
  auto a = takeEvent(s, last, ev(R"({"seq":1,"evt":"menu","t":1700000000,"data":{"overlay":false,"level":"x"}})"), now);
  EXPECT_TRUE(a.taken);
  EXPECT_TRUE(a.showMenuWindow);
  EXPECT_TRUE(s.MenuOpen && s.Active);
  EXPECT_EQ(s.MenuSeq, 1);
  EXPECT_EQ(s.LastEvt, now);
  // The event's data ends up in Status, where later readers find it.
  EXPECT_EQ(s.Status["level"].asString(), "x");

  // Same number, other name: the game resending a status under the event's number.
  EXPECT_FALSE(takeEvent(s, last, ev(R"({"seq":1,"evt":"status","t":1700000000})"), now).taken);

  // The event's time is one second ahead of now and the event is still acted on.
  auto closed = takeEvent(s, last, ev(R"({"seq":2,"evt":"closed","t":1700000001,"data":{"overlay":false}})"), now);
  EXPECT_TRUE(closed.closeToGame);
  EXPECT_FALSE(s.MenuOpen);
  // Closed again while already closed: nothing to hand over.
  EXPECT_FALSE(takeEvent(s, last, ev(R"({"seq":3,"evt":"closed","t":1700000001})"), now).closeToGame);

  // A stale menu event (25 s) counts but does not open the menu.
  auto stale = takeEvent(s, last, ev(R"({"seq":4,"evt":"menu","t":1699999975,"data":{"paused":true}})"), now);
  EXPECT_TRUE(stale.taken);
  EXPECT_FALSE(stale.showMenuWindow);
  EXPECT_FALSE(s.MenuOpen);
  // MenuSeq counts menu events and is not the event's own number: event 4 is the second menu
  // event, so it reads 2.
  EXPECT_EQ(s.MenuSeq, 2);
  EXPECT_TRUE(s.Status["paused"].asBool());

  // Shown inside the game: no window.
  auto inGame = takeEvent(s, last, ev(R"({"seq":5,"evt":"menu","t":0,"data":{"overlay":true}})"), now);
  // A time of 0 doesn't make the event stale, unlike the 25 s old one above, so the menu opens.
  EXPECT_TRUE(s.MenuOpen);
  EXPECT_FALSE(inGame.showMenuWindow);
  auto closedInGame = takeEvent(s, last, ev(R"({"seq":6,"evt":"closed","t":0,"data":{"overlay":true}})"), now);
  // The menu was drawn inside the game, which therefore never lost its place to a launcher window,
  // and there is nothing to hand back.
  EXPECT_FALSE(closedInGame.closeToGame);

  // Links: only fresh ones.
  EXPECT_EQ(takeEvent(s, last, ev(R"({"seq":7,"evt":"openurl:discord","t":1700000000})"), now).openLink, "discord");
  // This event is 10'000 s old, so its link is dropped. Otherwise an old file could open a browser
  // page long after the click.
  EXPECT_EQ(takeEvent(s, last, ev(R"({"seq":8,"evt":"openurl:discord","t":1699990000})"), now).openLink, "");

  // A restarted script numbers from 1 again: taken.
  EXPECT_TRUE(takeEvent(s, last, ev(R"({"seq":1,"evt":"status","t":1700000000})"), now).taken);
}

// Each row goes through commandArgs, which either returns cleaned arguments or an error text. Rows
// cover unknown commands, missing values, wrong types and the arguments that get rewritten.
TEST(IngameCommands, ArgumentsAreCheckedPerCommand) {
  struct Case {
    std::string cmd;
    std::string args;
    std::string want;  // the args written, or "!" + the error
    // Lets the diag command through; without it diag is answered like an unknown command.
    bool debug = false;
  };
  // Unknown members are dropped, as with junk, and the display row shows that the output has its
  // own member order. A short vehicle config is expanded with its model, so pickup and race become
  // vehicles/pickup/race.pc. A full path, an empty model or an empty config is passed on as it
  // came.
  const Case cases[] = {
      {"menu", R"({"junk":1})", "{}"},
      {"status", "{}", "!unbekannter Befehl"},
      {"nonsense", "{}", "!unbekannter Befehl"},
      {"", "{}", "!unbekannter Befehl"},
      {"diag", "{}", "!unbekannter Befehl"},
      {"diag", "{}", "{}", true},
      {"set", R"({"key":"vsync","value":true})", R"({"key":"vsync","value":true})"},
      {"set", R"({"key":"fpsLimit","value":90})", R"({"key":"fpsLimit","value":90})"},
      {"set", R"({"key":"someOtherSetting","value":1})", "!unbekannte Einstellung"},
      {"set", R"({"key":"vsync","value":{"x":1}})", "!ungültiger Wert für value"},
      {"set", R"({"key":"vsync"})", "!fehlender Wert: value"},
      {"split", R"({"exit":"yes"})", "!ungültiger Wert für exit"},
      {"split", R"({"exit":true})", R"({"exit":true})"},
      {"speed", R"({"value":"fast"})", "!ungültiger Wert für value"},
      {"speed", R"({"value":0.25})", R"({"value":0.25})"},
      {"openurl", R"({"key":"discord"})", R"({"key":"discord"})"},
      {"vehcfg", R"({"tab":3})", "!ungültiger Wert für tab"},
      {"display", R"({"res":"1920 1080","hz":60,"monitor":"0"})", R"({"monitor":"0","res":"1920 1080","hz":60})"},
      {"vehicle", R"({"model":"pickup","config":"race"})", R"({"model":"pickup","config":"vehicles/pickup/race.pc"})"},
      {"spawnnew", R"({"model":"pickup","config":"vehicles/x/y.pc"})",
       R"({"model":"pickup","config":"vehicles/x/y.pc"})"},
      {"vehicle", R"({"model":"","config":"race"})", R"({"model":"","config":"race"})"},
      {"vehicle", R"({"model":"pickup","config":""})", R"({"model":"pickup","config":""})"},
      {"traffic", R"({"amount":"many"})", "!ungültiger Wert für amount"},
  };
  for (const auto& c : cases) {
    auto got = commandArgs(c.cmd, *Json::parse(c.args), c.debug);
    // Folds both outcomes into one text, so a row that should fail but succeeds shows up as a
    // plain mismatch.
    const std::string text = got ? got->dump() : "!" + got.error();
    EXPECT_EQ(text, c.want) << c.cmd << " " << c.args;
  }
}

// Numbers out of range are pulled to the nearest limit instead of failing the whole command: wind
// 7 becomes 1, time 2000 becomes 1439 and gravity -3 becomes 0.
TEST(IngameCommands, EnvironmentIsClampedLikeALaunch) {
  auto got = commandArgs(
      "env", *Json::parse(R"({"wind":7,"time":2000,"fog":"thick","play":true,"foo":1,"gravity":-3,"reset":["rain","x",4]})"),
      false);
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["wind"].asDouble(), 1);
  EXPECT_EQ((*got)["time"].asDouble(), 1439);
  EXPECT_EQ((*got)["gravity"].asDouble(), 0);
  EXPECT_TRUE((*got)["play"].asBool());
  EXPECT_FALSE(got->contains("fog")) << "not a number: dropped";
  EXPECT_FALSE(got->contains("foo"));
  // The reset list is filtered entry by entry: the unknown name and the number go, the known name
  // stays.
  EXPECT_EQ((*got)["reset"].dump(), R"(["rain"])");
}

// A user folder for the launcher-side functions, and the window operations
// replaced by a record.
class BridgeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = dir_.path() / "user";
    fs::create_directories(user_);
    ::setenv("VRNX_USERPATH", user_.c_str(), 1);
    // A copy, taken before the shared operations are overwritten below, so that TearDown can put
    // them back.
    savedOps_ = ingameWindowOps();
    auto& ops = ingameWindowOps();
    // Window operations run in tasks, possibly while the test reads the record, hence the lock.
    auto note = [this](const char* what) {
      std::lock_guard lock(mu_);
      calls_.push_back(what);
    };
    ops.gameIsForeground = [] { return true; };
    // Returning false reports that the pause window could not be shown, which sends the caller to
    // the launcher window instead.
    ops.showPauseWindow = [note] { note("showPause"); return false; };
    ops.hidePauseWindow = [note] { note("hidePause"); return false; };
    ops.pauseWindowReady = [] { return false; };
    ops.showLauncherOverGame = [note] { note("launcherOverGame"); };
    ops.hideLauncherToGame = [note] { note("launcherToGame"); };
    ops.openDefault = [this](const std::string& url) {
      std::lock_guard lock(mu_);
      calls_.push_back("open " + url);
    };
    // The in-game state is shared by the whole process, so events taken by an earlier test would
    // otherwise still count here.
    resetIngameState();
  }
  void TearDown() override {
    setPhase("idle");
    // The replaced operations hold a pointer to this fixture and must not stay in place once it is
    // gone.
    ingameWindowOps() = savedOps_;
    ::unsetenv("VRNX_USERPATH");
  }
  // Takes the tracker's lock itself, so it must not be called with that lock held.
  static void setPhase(const std::string& phase) {
    std::lock_guard lock(gameTracker().mu);
    gameTracker().current->Phase = phase;
  }
  // Returns a copy of everything recorded since the test began. The record is never emptied, so a
  // second call includes the earlier calls.
  std::vector<std::string> callsSoon() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // window operations run in tasks
    std::lock_guard lock(mu_);
    return calls_;
  }
  fs::path bridge(const char* name) { return user_ / "mods" / "varnix" / name; }
  // A missing file and one that doesn't parse both give an empty Json, so a test fails on the
  // value it expects.
  Json readBridge(const char* name) {
    auto text = readFile(bridge(name));
    if (!text) return Json();
    return Json::parse(*text).value_or(Json());
  }

  test::TempDir dir_;
  fs::path user_;
  IngameWindowOps savedOps_;
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// Files of an earlier run are planted next to unrelated ones, to show that the clean-up removes
// the former and leaves the latter.
TEST_F(BridgeFiles, PrepareResetsFilesAndState) {
  test::touch(user_ / "art" / "sound" / "varnix" / "old.ogg", "x");
  test::touch(user_ / "art" / "keep.txt", "x");
  test::touch(user_ / "temp" / "vrnx_l3.lua", "x");
  test::touch(user_ / "temp" / "other.txt", "x");
  ingamePrepare();
  // The check is on the parent folder: removing only its varnix folder would not be enough.
  EXPECT_FALSE(fs::exists(user_ / "art" / "sound"));
  EXPECT_TRUE(fs::exists(user_ / "art" / "keep.txt"));
  EXPECT_FALSE(fs::exists(user_ / "temp" / "vrnx_l3.lua"));
  EXPECT_TRUE(fs::exists(user_ / "temp" / "other.txt"));
  EXPECT_EQ(readFile(bridge("vrnx_cmd.json")).value_or(""), R"({"seq":0,"cmd":"none"})");
  // Number 0 with the name none is the idle content, which takeEvent refuses, so a reset file is
  // never mistaken for an event.
  EXPECT_EQ(readFile(bridge("vrnx_evt.json")).value_or(""), R"({"seq":0,"evt":"none"})");
  EXPECT_EQ(readFile(bridge("vrnx_mp.json")).value_or(""), R"({"stage":"","msg":""})");
  EXPECT_TRUE(launchMarkerFresh());
  EXPECT_TRUE(fs::exists(bridge("vrnx_alive.json")));
  EXPECT_TRUE(fs::exists(user_ / "scripts" / "varnix_drive" / "modScript.lua"));
  EXPECT_TRUE(fs::exists(bridge("vrnx_menu.lua")));
}

// The cases lie one second either side of 90 s, both in the past and in the future, so a clock
// that was set back is tolerated just as far. A time written as a string, a cut-off text and an
// empty file count as not fresh.
TEST_F(BridgeFiles, LaunchMarkerFreshness) {
  const int64_t now = nowUnixMillis() / 1000;
  struct Case {
    std::string text;
    bool fresh;
  };
  const Case cases[] = {
      {R"({"t":)" + std::to_string(now - 89) + "}", true},
      {R"({"t":)" + std::to_string(now - 91) + "}", false},
      {R"({"t":)" + std::to_string(now + 89) + "}", true},
      {R"({"t":)" + std::to_string(now + 91) + "}", false},
      {R"({"t":0})", false},
      {R"({"t":")" + std::to_string(now) + "\"}", false},
      {R"({"t":)", false},
      {"", false},
  };
  // Called for its side effect: it creates the folder the markers are written to.
  ingameDir();
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFileDirect(bridge("vrnx_launch.json"), c.text));
    EXPECT_EQ(launchMarkerFresh(), c.fresh) << c.text;
  }
  clearLaunchMarker();
  EXPECT_FALSE(fs::exists(bridge("vrnx_launch.json")));
}

TEST_F(BridgeFiles, SendWritesTheQueue) {
  ingamePrepare();
  ASSERT_TRUE(ingameSend("set", *Json::parse(R"({"key":"vsync","value":true})")));
  ASSERT_TRUE(ingameSend("hud", Json::object()));
  Json f = readBridge("vrnx_cmd.json");
  EXPECT_EQ(f["cmd"].asString(), "hud");
  ASSERT_EQ(f["q"].size(), 2u);
  EXPECT_EQ(f["q"].items()[0]["cmd"].asString(), "set");
  // Numbers of about 1.7e13 are far below 2^53, so comparing them as doubles loses nothing.
  EXPECT_LT(f["q"].items()[0]["seq"].asDouble(), f["seq"].asDouble());
  EXPECT_EQ(f["q"].items()[1]["seq"].dump(), f["seq"].dump());
  // A new start empties the list.
  ingamePrepare();
  ASSERT_TRUE(ingameSend("menu", Json::object()));
  // Both earlier commands are well under 10 s old, so it is the new start and not their age that
  // removed them. Without that, a fresh game would run commands meant for the last one.
  EXPECT_EQ(readBridge("vrnx_cmd.json")["q"].size(), 1u);
  // No stray temporary files.
  for (const auto& e : fs::directory_iterator(user_ / "mods" / "varnix")) {
    EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
  }
}

// Both the set path and the home folder lead nowhere, so the search for a user folder should come
// up empty.
TEST_F(BridgeFiles, SendWithoutUserFolderFails) {
  ::setenv("VRNX_USERPATH", (dir_.path() / "missing").c_str(), 1);
  ::setenv("HOME", (dir_.path() / "nohome").c_str(), 1);
  auto r = ingameSend("menu", Json::object());
  // The search may still find a folder by other means on some machines, and then the failure can't
  // be provoked.
  if (!ingameDir().empty()) GTEST_SKIP() << "a user folder was found elsewhere on this machine";
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Benutzerordner nicht gefunden");
}

// Eight threads replace the same file 20 times each. Every thread has its own letter and length,
// so a mix of two writes would show.
TEST_F(BridgeFiles, ConcurrentAtomicWritesStayWhole) {
  ingameDir();
  const fs::path target = bridge("vrnx_cmd.json");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) ASSERT_TRUE(igWriteFile(target.string(), std::string(500 + i, 'a' + i)));
    });
  }
  for (auto& t : threads) t.join();
  auto text = readFile(target);
  ASSERT_TRUE(text);
  // The first letter tells who wrote last and how long the text must be: a file starting with c
  // has to hold 502 bytes.
  EXPECT_EQ(text->size(), 500 + static_cast<size_t>((*text)[0] - 'a'));
  EXPECT_EQ(text->find_first_not_of((*text)[0]), std::string::npos);
}

TEST_F(BridgeFiles, LoopTakesEventsAndIgnoresBrokenFiles) {
  ingamePrepare();
  setPhase("running");
  const int64_t now = nowUnixMillis() / 1000;
  auto writeEvt = [&](const std::string& text) { ASSERT_TRUE(writeFileDirect(bridge("vrnx_evt.json"), text)); };

  for (const std::string& bad : {std::string(R"({"seq":4,"evt":"me)"), std::string("\x01\x02garbage"), std::string(),
                                std::string(R"({"seq":0,"evt":"none"})")}) {
    // The cut-off text carries number 4, which is used again below: a broken file must not use up
    // its number.
    writeEvt(bad);
    ingameTick(1);
    EXPECT_FALSE(getIngameState().Active) << bad;
  }
  writeEvt(R"({"seq":4,"evt":"menu","t":)" + std::to_string(now) + R"(,"data":{"overlay":false}})");
  ingameTick(1);
  EXPECT_TRUE(getIngameState().MenuOpen);
  EXPECT_EQ(getIngameState().MenuSeq, 1);
  writeEvt(R"({"seq":5,"evt":"openurl:github","t":)" + std::to_string(now) + "}");
  ingameTick(3);
  // A link name that isn't known passes as an event but must open nothing, which the count of one
  // at the end checks.
  writeEvt(R"({"seq":6,"evt":"openurl:nothere","t":)" + std::to_string(now) + "}");
  ingameTick(5);
  auto calls = callsSoon();
  // Looks for calls anywhere in the record, since they come from separate tasks and their order
  // isn't fixed.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "showPause"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "launcherOverGame"), calls.end()) << "no pause window: fallback";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "open https://github.com/varnixdrive/varnix-drive"), calls.end());
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("open "); }), 1);

  // No game: the state is emptied.
  setPhase("exited");
  // The last event file is still in place, so the state must be emptied because of the phase and
  // not for want of an event.
  ingameTick(6);
  EXPECT_FALSE(getIngameState().Active);
  EXPECT_FALSE(getIngameState().MenuOpen);
}

TEST_F(BridgeFiles, PostedCommands) {
  ingamePrepare();
  // Calls the request handler directly, without a server or a connection.
  auto post = [](const std::string& body) {
    Request req;
    req.method = "POST";
    req.body = body;
    Response res;
    handleIngame(req, res);
    return res;
  };
  const std::string bad[] = {"", "nope", "[]", R"({"cmd":5})", R"({"cmd":"menu","args":"x"})",
                             R"({"cmd":"status"})", R"({"cmd":"set","args":{"key":"notAKey","value":1}})"};
  // Keeps the content from before, so that the check after the loop catches even a refused command
  // that was partly written.
  const std::string before = readFile(bridge("vrnx_cmd.json")).value_or("");
  for (const auto& b : bad) EXPECT_EQ(post(b).status, 400) << b;
  EXPECT_EQ(readFile(bridge("vrnx_cmd.json")).value_or(""), before) << "nothing refused reaches the game";

  {
    IngameState s;
    double last = -1;
    takeEvent(s, last, *Json::parse(R"({"seq":1,"evt":"menu","t":0})"), 0);
  }
  Response ok = post(R"({"cmd":"vehicle","args":{"model":"pickup","config":"race"}})");
  ASSERT_EQ(ok.status, 200);
  Json f = readBridge("vrnx_cmd.json");
  // The expanded path in the file shows that posted arguments pass through the same checks as
  // commandArgs before they are sent.
  EXPECT_EQ(f["args"]["config"].asString(), "vehicles/pickup/race.pc");
  auto calls = callsSoon();
  // Choosing a vehicle also brings the player back to the game: the pause window is hidden and the
  // launcher steps back.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "hidePause"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "launcherToGame"), calls.end());
  // The args member may be left out altogether, whereas args of the wrong type were refused above.
  EXPECT_EQ(post(R"({"cmd":"hud"})").status, 200);
}

}  // namespace
}  // namespace varnix
