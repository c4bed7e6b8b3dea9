// Multiplayer joins of the real launcher on a virtual desktop, with the
// stand-in BeamMP client launcher as the bridge and the stand-in game with its
// scripted BeamMP module. Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>

#include "fake_game_lua.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Drives the real launcher process through its HTTP API and checks a multiplayer join from the
// request to the end of the processes it started. Each test writes settings.json before the
// launcher starts, posts to /api/join, and then judges the result from three sides: the launcher's
// answers, the JSON lines written by the bridge, and what the game recorded. Timing is steered by
// environment variables passed to start(), so the bridge's delay before it is ready decides what a
// test can observe in between. Without a non-empty DISPLAY the tests skip instead of failing.
bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// The stand-in BeamMP launcher installed as this system's BeamMP launcher file.
struct BeamMPInstall {
  fs::path folder;
  fs::path program;
  explicit BeamMPInstall(const fs::path& root) : folder(root / "BeamMP-Launcher"), program(folder / "BeamMP-Launcher") {
    fs::create_directories(folder);
    fs::copy_file(FAKE_BEAMMP_BINARY, program, fs::copy_options::overwrite_existing);
  }
  // Reads the record from the start on every call, so it can be polled while the bridge is still
  // writing. A line that does not parse, such as one only half written, is left out, and a file
  // that does not exist yet gives an empty list.
  std::vector<Json> events(std::string_view kind) const {
    std::vector<Json> out;
    std::ifstream in(folder / "fake_beammp.jsonl");
    for (std::string line; std::getline(in, line);) {
      if (auto j = Json::parse(line); j && (*j)["event"].asString() == kind) out.push_back(*j);
    }
    return out;
  }
};

std::string jsonObject(std::vector<std::pair<std::string, Json>> members) {
  Json out = Json::object();
  for (auto& [key, value] : members) out.set(key, std::move(value));
  return out.dump();
}

Json gameState(test::LauncherProcess& launcher) { return test::jsonBody(launcher.get("/api/gamestate")); }

// Polls for up to 20 s, because a process may end a little after the event that causes it.
bool gone(int64_t pid) {
  return test::eventually([&] { return !platform::processAlive(pid); }, 20s);
}

// Gives 0 when the file cannot be looked up, so the "not later than" comparison with a bridge time
// fails instead of passing by accident.
int64_t mtimeMillis(const fs::path& file) {
  auto info = platform::fileInfo(file);
  return info ? std::chrono::duration_cast<std::chrono::milliseconds>(info->modified.time_since_epoch()).count() : 0;
}

TEST(DesktopMPJoin, BridgeThenGameWithTheJoinScriptToReadyAndTheBridgeEndsWithTheGame) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  BeamMPInstall beammp(install.dir());
  // The setting names the BeamMP launcher's folder; the program is found in it.
  test::touch(install.data() / "settings.json",
              jsonObject({{"beammpPath", beammp.folder.string()}, {"autoJoin", true}, {"afterLaunch", "keep"}}));
  auto launcher = install.start({{"FAKE_GAME_MP", "ok"}, {"FAKE_BEAMMP_READY_MS", "1500"}});
  launcher.get("/api/levels");

  auto r = launcher.post("/api/join", R"({"ip":"127.0.0.1","port":30814,"name":"Test ^1Server","model":"pickup","config":"race"})");
  ASSERT_EQ(r.status, 200) << r.body << launcher.log();
  // The whole answer is compared as text, so an additional key would fail the test as well.
  EXPECT_EQ(test::jsonBody(r).dump(), R"({"autoJoin":true,"ok":true})");

  // The bridge: hidden, "--no-launch", in its own folder; the game came after its ready phrase.
  const auto starts = beammp.events("start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["args"].dump(), R"(["--no-launch"])");
  // The folder is made canonical because a process's reported working directory normally has its
  // symbolic links resolved, while the test's path may still contain some.
  EXPECT_EQ(fs::path(starts[0]["cwd"].asString()), fs::canonical(beammp.folder));
  const Args args = test::LaunchInstall::args(install.startRecord());
  const auto ready = beammp.events("ready");
  ASSERT_EQ(ready.size(), 1u);
  // Both sides are in milliseconds: a ready event at 1500 and a game record modified at 1800 pass,
  // the reverse order fails.
  EXPECT_LE(ready[0]["t"].asInt().value_or(0), mtimeMillis(install.record())) << "the game started after the ready phrase";
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[0], "-lua") << "the join script first";

  // The join script's stages reach the game record up to "ready".
  const fs::path calls = install.dir() / "fake_game_lua.jsonl";
  // Polling can miss a stage that passes quickly, so the set collects whatever was seen and only
  // "ready" is required.
  std::set<std::string> stages;
  EXPECT_TRUE(test::eventually([&] {
    Json g = gameState(launcher);
    if (!g["mpStage"].asString().empty()) stages.insert(g["mpStage"].asString());
    return g["mpStage"].asString() == "ready";
  }, 60s)) << readFile(calls).value_or("no Lua record") << launcher.log();
  EXPECT_TRUE(stages.contains("ready"));
  Json g = gameState(launcher);
  EXPECT_EQ(g["mode"].asString(), "mp");
  EXPECT_EQ(g["server"].asString(), "Test ^1Server");
  EXPECT_EQ(g["model"].asString(), "pickup");
  EXPECT_TRUE(g["mpJoin"].asBool());
  const auto connects = test::readFakeGameRecord(calls).of("MPCoreNetwork.connectToServer");
  ASSERT_FALSE(connects.empty());
  // The port must arrive as a number and the name with its ^1 intact.
  EXPECT_EQ(connects[0]["args"].dump(), R"(["127.0.0.1",30814,"Test ^1Server",true])");
  // The server's map comes without a vehicle: the chosen one is spawned.
  const auto spawned = test::readFakeGameRecord(calls).of("core_vehicles.spawnNewVehicle");
  ASSERT_FALSE(spawned.empty()) << readFile(calls).value_or("");
  // The last spawn counts, since that is the vehicle the player ends up with. The requested config
  // "race" has become the path "vehicles/pickup/race.pc".
  EXPECT_EQ(spawned.back()["args"].dump(), R"(["pickup",{"config":"vehicles/pickup/race.pc"}])");

  // The game ends: the bridge and its child end with it.
  install.killGames();
  ASSERT_TRUE(test::eventually([&] { return gameState(launcher)["phase"].asString() == "exited"; }, 30s)) << launcher.log();
  EXPECT_TRUE(gone(starts[0]["pid"].asInt().value_or(0)));
  EXPECT_TRUE(gone(starts[0]["child"].asInt().value_or(0)));
}

TEST(DesktopMPJoin, WithoutAutoJoinRefusalsTwoJoinsAtOnceAndTheBridgeEndsAtQuit) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  BeamMPInstall beammp(install.dir());
  // No beammpPath is set here on purpose: the first join has to fail for that reason, and the path
  // is supplied later through /api/settings.
  test::touch(install.data() / "settings.json", R"({"autoJoin":false,"afterLaunch":"keep","noInGameMenu":true})");
  // The 3 s before the bridge is ready are the window in which the second join must arrive.
  auto launcher = install.start({{"FAKE_GAME_MP", "ok"}, {"FAKE_BEAMMP_READY_MS", "3000"}});
  launcher.get("/api/levels");
  const std::string body = R"({"ip":"127.0.0.1","port":30814,"name":"S"})";

  auto missing = launcher.post("/api/join", body);
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(test::jsonBody(missing)["error"].asString(), "BeamMP ist nicht installiert.");
  // In order: a quote that would break out of a Lua string, a port above 65535, no port, a port
  // given as text, and broken JSON.
  for (const char* bad : {R"({"ip":"1.2.3.4'..os.exit()..'","port":30814})", R"({"ip":"1.2.3.4","port":70000})",
                          R"({"ip":"1.2.3.4"})", R"({"ip":"1.2.3.4","port":"30814"})", "{"}) {
    auto refused = launcher.post("/api/join", bad);
    EXPECT_EQ(refused.status, 400) << bad;
    EXPECT_FALSE(test::jsonBody(refused)["error"].asString().empty()) << bad;
  }
  // This gives the program file itself, where the first test gives its folder. The joins below use
  // the new path without a launcher restart.
  auto set = launcher.post("/api/settings", jsonObject({{"beammpPath", beammp.program.string()}}));
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_TRUE(beammp.events("start").empty()) << "no bridge for a refused request";

  // Two joins at once: the second is refused while the first waits for the bridge.
  auto first = std::async(std::launch::async, [&] { return launcher.post("/api/join", body); });
  // The start event proves that the first join has got as far as the bridge; posting the second
  // one earlier could let it overtake the first.
  ASSERT_TRUE(test::eventually([&] { return !beammp.events("start").empty(); })) << launcher.log();
  auto second = launcher.post("/api/join", body);
  EXPECT_EQ(second.status, 400);
  EXPECT_EQ(test::jsonBody(second)["error"].asString(), "Das Spiel wird bereits gestartet.");
  auto joined = first.get();
  ASSERT_EQ(joined.status, 200) << joined.body << launcher.log();
  EXPECT_EQ(test::jsonBody(joined).dump(), R"({"autoJoin":false,"ok":true})");
  // Still one start: the refused second join launched no other bridge.
  EXPECT_EQ(beammp.events("start").size(), 1u);

  // Without automatic join the game starts with no script at all (in-game menu off).
  const Args args = test::LaunchInstall::args(install.startRecord());
  EXPECT_TRUE(std::find(args.begin(), args.end(), "-lua") == args.end()) << Json(std::vector<Json>(args.begin(), args.end())).dump();
  Json g = gameState(launcher);
  EXPECT_EQ(g["mode"].asString(), "mp");
  // The key must be absent, not merely false.
  EXPECT_FALSE(g.contains("mpJoin"));

  // Quitting the launcher ends the bridge and its child; the game is left running.
  const auto bridge = beammp.events("start")[0];
  launcher.post("/api/quit", "");
  ASSERT_TRUE(launcher.waitExit(20s)) << launcher.log();
  EXPECT_TRUE(gone(bridge["pid"].asInt().value_or(0)));
  EXPECT_TRUE(gone(bridge["child"].asInt().value_or(0)));
}

TEST(DesktopMPJoin, RefusedServerEndsInTheErrorStage) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  BeamMPInstall beammp(install.dir());
  test::touch(install.data() / "settings.json",
              jsonObject({{"beammpPath", beammp.program.string()}, {"autoJoin", true}, {"afterLaunch", "keep"}}));
  auto launcher = install.start({{"FAKE_GAME_MP", "refused"}, {"FAKE_BEAMMP_READY_MS", "200"}});
  launcher.get("/api/levels");
  auto r = launcher.post("/api/join", R"({"ip":"127.0.0.1","port":30814,"name":"Voll"})");
  ASSERT_EQ(r.status, 200) << r.body;
  install.startRecord();
  // Declared outside the lambda so that the last polled state remains for the failure output and
  // the message check.
  Json g;
  EXPECT_TRUE(test::eventually([&] {
    g = gameState(launcher);
    return g["mpStage"].asString() == "error";
  }, 90s)) << g.dump() << launcher.log();
  // The join request itself was answered with 200; the refusal shows only in the game state, as a
  // German prefix followed by the reason for the disconnect.
  EXPECT_EQ(g["mpMsg"].asString(), "Beitreten fehlgeschlagen: Disconnected: Server is full");
}

}  // namespace
}  // namespace varnix
