// POST /api/launch on the real launcher with a generated installation whose
// game is the stand-in: the command line it gets, the files the start writes,
// and the refusals. The stand-in leaves at once here (no window needed).
#include <gtest/gtest.h>

#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

TEST(LaunchSingleplayer, CommandLines) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // Written compactly and with 1.0 on purpose of comparison: a rewrite would change the text even
  // if the values stayed equal.
  const std::string before = R"({"levels":{"italy":{"defaultSpawnPointName":"spawn_01","x":1.0}},"other":7})";
  test::touch(install.gameState(), before);
  // Keeps the in-game script off the command line, so any -lua seen here belongs to the start
  // script.
  test::touch(install.data() / "settings.json", R"({"noInGameMenu":true})");
  auto launcher = install.start({{"FAKE_GAME_MODE", "exit"}, {"FAKE_GAME_LUA", "0"}});
  launcher.get("/api/levels");  // the catalogue is loaded

  struct Case {
    std::string body;
    Args head;    // arguments before a start script of its own
    bool script;  // "-lua" with a start script follows
  };
  // An unknown model drops only the vehicle, while the time still calls for a script. A model
  // without a config gets a default one, here 844_wagon.pc. Keys and values are matched without
  // regard to case, and the arguments carry the catalogue's spelling.
  const Case cases[] = {
      // No vehicle, time, weather or environment: no start script; unknown spawn.
      {R"({"level":"gridmap_v2","spawn":"nope"})", {"-level", "gridmap_v2"}, false},
      {R"({"level":"GRIDMAP_V2","model":"nosuchcar","time":480})", {"-level", "gridmap_v2"}, true},
      {R"({"level":"italy","model":"etk800"})", {"-level", "Italy", "-vehicleConfig", "etk800/844_wagon.pc"}, true},
      {R"({"LEVEL":"Italy","Model":"pickup","conFig":"D25_CREW"})",
       {"-level", "Italy", "-vehicleConfig", "pickup/d25_crew.pc"}, true},
      // A request's own mode and extra Lua are not taken.
      {R"J({"level":"gridmap_v2","mode":"career","afterLua":"os.exit()","AfterLua":"x"})J", {"-level", "gridmap_v2"},
       false},
  };
  for (const auto& c : cases) {
    // Without this, startRecord would at once return the previous case's record.
    fs::remove(install.record());
    // Retries while the previous game still counts as running, since its end is noticed with some
    // delay.
    auto r = test::postLaunch(launcher, c.body);
    ASSERT_EQ(r.status, 200) << c.body << " " << r.body;
    EXPECT_EQ(test::jsonBody(r).dump(), R"({"ok":true})");
    Json record = install.startRecord();
    Args args = test::LaunchInstall::args(record);
    Args want = c.head;
    if (c.script) want.push_back("-lua");
    // The expected list already includes "-lua"; the extra 1 is the script text after it. For the
    // second case that is 2 + 1 + 1 = 4 arguments, of which the first 3 are compared.
    ASSERT_EQ(args.size(), want.size() + (c.script ? 1 : 0)) << c.body << ": " << record.dump();
    // The size assertion above keeps this range within the arguments.
    EXPECT_EQ(Args(args.begin(), args.begin() + want.size()), want) << c.body;
    EXPECT_EQ(record["cwd"].asString(), install.made().gameFolder.string());
    Json state = test::jsonBody(launcher.get("/api/gamestate"));
    EXPECT_EQ(state["mode"].asString(), "sp") << c.body;
    EXPECT_EQ(slurp(install.gameState()), before) << "no known spawn: the game's file is untouched";
  }
  // The last case named no model, so the empty value shows that a start overwrites the model
  // remembered from the one before.
  Json settings = *Json::parse(slurp(install.data() / "settings.json"));
  EXPECT_EQ(settings["lastLevel"].asString(), "gridmap_v2");
  EXPECT_EQ(settings["lastModel"].asString(), "");
}

TEST(LaunchSingleplayer, RefusalsChangeNothing) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  test::LaunchInstall noGame(false);
  ASSERT_TRUE(noGame.error().empty()) << noGame.error();
  const std::string settingsBefore = R"({"lastLevel":"keep"})";

  struct Case {
    std::string name;
    test::LaunchInstall* where;
    std::map<std::string, std::string> env;
    std::string body;
    std::string message;
  };
  const std::string exe = (noGame.made().gameFolder / "BeamNG.drive.exe").string();
  // Makes sure nothing is at this path; removing a file that does not exist is no error.
  fs::remove(exe);
  // A value of the wrong type spoils the whole request: "time":"noon" is answered as an unknown
  // level although italy exists. Where the level is good, the missing folder or executable is
  // reported instead.
  const Case cases[] = {
      {"missing level", &install, {}, R"({"model":"pickup"})", "Karte nicht gefunden."},
      {"unknown level", &install, {}, R"({"level":"mars","spawn":"spawn_01"})", "Karte nicht gefunden."},
      {"level of the wrong type", &install, {}, R"({"level":5})", "Karte nicht gefunden."},
      {"time of the wrong type", &install, {}, R"({"level":"italy","time":"noon"})", "Karte nicht gefunden."},
      {"time not an integer", &install, {}, R"({"level":"italy","time":480.5})", "Karte nicht gefunden."},
      {"body not JSON", &install, {}, "level=italy", "Karte nicht gefunden."},
      {"no game folder", &install, {{"VRNX_GAMEPATH", ""}}, R"({"level":"italy"})", "Spielordner nicht gefunden."},
      {"no executable", &noGame, {}, R"({"level":"italy","model":"pickup"})",
       "BeamNG.drive.exe nicht gefunden (" + exe + ")"},
  };
  for (const auto& c : cases) {
    // Cases share installations, so the record, the data folder and the state file are reset
    // before each launcher starts.
    fs::remove(c.where->record());
    fs::remove_all(c.where->data());
    test::touch(c.where->data() / "settings.json", settingsBefore);
    test::touch(c.where->gameState(), "{}");
    auto launcher = c.where->start(c.env);
    launcher.get("/api/levels");
    auto r = launcher.post("/api/launch", c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    Json answer = test::jsonBody(r);
    EXPECT_EQ(answer["error"].asString(), c.message) << c.name;
    // A missing "ok" counts as true here and fails, so the answer must say false outright.
    EXPECT_FALSE(answer["ok"].asBool(true)) << c.name;
    // Comparing the whole answer shows that a refused request leaves neither an error phase nor a
    // level behind.
    EXPECT_EQ(test::jsonBody(launcher.get("/api/gamestate")).dump(),
              R"({"phase":"idle","mode":"","started":0,"window":false})")
        << c.name << ": no game record";
    // Settings that no longer parse become an empty value, which fails the comparison rather than
    // crashing.
    EXPECT_EQ(Json::parse(slurp(c.where->data() / "settings.json")).value_or(Json())["lastLevel"].asString(), "keep")
        << c.name;
    EXPECT_EQ(slurp(c.where->gameState()), "{}") << c.name;
    EXPECT_FALSE(fs::exists(c.where->record())) << c.name << ": no game started";
  }

  // An executable that cannot be run: the system's error, and the record says so.
  test::touch(exe, "not a program\n");
  // The file now exists, so the start gets past the check for a missing executable and fails only
  // when running it.
  auto launcher = noGame.start();
  launcher.get("/api/levels");
  auto r = launcher.post("/api/launch", R"({"level":"italy"})");
  EXPECT_EQ(r.status, 400);
  const std::string error = test::jsonBody(r)["error"].asString();
  EXPECT_NE(error.find(exe), std::string::npos) << error;
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  // Unlike the refusals above, this attempt got as far as starting, so it is recorded, with the
  // same text the request received.
  EXPECT_EQ(state["phase"].asString(), "error");
  EXPECT_EQ(state["error"].asString(), error);
  // The unknown-level answer proves the point: a launcher that still felt busy would say the game
  // is already running.
  EXPECT_EQ(test::jsonBody(launcher.post("/api/launch", R"({"level":"nowhere"})"))["error"].asString(),
            "Karte nicht gefunden.") << "a failed start does not block the next one";
}

TEST(LaunchSingleplayer, UnwritableUserFolderStillStarts) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // settings/cloud is a file: game-state.json can be neither read nor written.
  fs::remove_all(install.made().userFolder / "settings" / "cloud");
  test::touch(install.made().userFolder / "settings" / "cloud", "not a folder");
  auto launcher = install.start({{"FAKE_GAME_MODE", "exit"}});
  launcher.get("/api/levels");
  auto r = launcher.post("/api/launch", R"({"level":"italy","spawn":"spawn_01"})");
  EXPECT_EQ(r.status, 200) << r.body;
  // The game did start, and with arguments, even though the spawn could not be stored.
  EXPECT_FALSE(test::LaunchInstall::args(install.startRecord()).empty());
  EXPECT_EQ(slurp(install.made().userFolder / "settings" / "cloud"), "not a folder");
  // The failed spawn write is reported in the log only; the request itself was answered with 200.
  EXPECT_TRUE(test::eventually([&] { return launcher.log().find("spawn: ") != std::string::npos; })) << launcher.log();
}

TEST(LaunchSingleplayer, KnownSpawnIsWrittenIntoTheGamesStateFile) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  const std::string before =
      R"({"levels": {"italy": {"x": 1.0}, "gridmap_v2": {}}, "lastLevelName": "gridmap_v2", "v": 1.50})";
  // The spacing, key order and the number 1.50 all matter below, for the rewritten file and for
  // the backup.
  test::touch(install.gameState(), before);
  auto launcher = install.start({{"FAKE_GAME_MODE", "exit"}, {"FAKE_GAME_LUA", "0"}});
  launcher.get("/api/levels");
  auto r = launcher.post(
      "/api/launch",
      R"({"level":"ITALY","spawn":"spawn_02","model":"pickup","config":"d25_crew","time":480,"weather":"rain","env":{"gravity":5.0}})");
  ASSERT_EQ(r.status, 200) << r.body;
  // The state file is written before the game starts, so once the record exists the file can be
  // compared.
  install.startRecord();
  // The rewrite sorts keys and indents by two spaces but keeps unrelated entries and the spelling
  // of numbers: 1.50 does not become 1.5. The level key is the file's own "italy", not the "Italy"
  // used on the command line.
  EXPECT_EQ(slurp(install.gameState()),
            "{\n"
            "  \"lastLevelName\": \"italy\",\n"
            "  \"levels\": {\n"
            "    \"gridmap_v2\": {},\n"
            "    \"italy\": {\n"
            "      \"defaultSpawnPointName\": \"spawn_02\",\n"
            "      \"x\": 1.0\n"
            "    }\n"
            "  },\n"
            "  \"v\": 1.50\n"
            "}");
  // The backup holds the earlier text byte for byte, not a reformatted copy.
  EXPECT_EQ(slurp(fs::path(install.gameState().string() + ".launcher-backup")), before);

  Json s = *Json::parse(slurp(install.data() / "settings.json"));
  EXPECT_EQ(s["lastLevel"].asString(), "Italy");
  EXPECT_EQ(s["lastModel"].asString(), "pickup");
  EXPECT_EQ(s["lastConfig"].asString(), "d25_crew");
  // Comparing the dumped text also checks the type: a string would appear with quotes.
  EXPECT_EQ(s["envTime"].dump(), "480");
  EXPECT_EQ(s["envWeather"].asString(), "rain");
  EXPECT_EQ(s["envX"].dump(), R"({"gravity":5.0})");
  EXPECT_EQ(s["lastSpawn"].asString(), "spawn_02");
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_EQ(state["level"].asString(), "Italy");
  EXPECT_EQ(state["model"].asString(), "pickup");
  EXPECT_EQ(state["config"].asString(), "d25_crew");

  // A damaged state file is kept as it is; the start goes on.
  test::touch(install.gameState(), "{\"levels\": [");
  // The old record must go first, or the wait below would end before the second start has
  // happened.
  fs::remove(install.record());
  EXPECT_EQ(test::postLaunch(launcher, R"({"level":"italy","spawn":"spawn_01"})").status, 200);
  install.startRecord();
  // Read only after the game has started, when any write to the file would already have been made.
  EXPECT_EQ(slurp(install.gameState()), "{\"levels\": [");
}

}  // namespace
}  // namespace varnix
