// The launch scripts run by the stand-in game's Lua side (LuaJIT with stub
// game functions), and the stand-in's own Lua host: menu loader, "-lua"
// chunks, errors, the virtual clock, the file mapping.
#include <gtest/gtest.h>

#include <random>

#include "core/files.hpp"
#include "fake_game_lua.hpp"
#include "launch/lua_builders.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

using test::FakeGameRun;
using test::runFakeGameLua;

struct StartCase {
  std::string name;
  std::vector<std::string> gameArgs;  // what the game was started with besides "-lua"
  std::string model, config;          // for spVehicleLua
  bool replaced;
};

TEST(LuaInStandIn, StartScriptPutsTheVehicleInPlaceAndSetsTheEnvironment) {
  const StartCase cases[] = {
      {"other model", {"-level", "west_coast_usa/info.json", "-vehicleConfig", "etk800/base.pc"},
       "pickup", "vehicles/pickup/race.pc", true},
      {"same model, other configuration", {"-level", "west_coast_usa/info.json", "-vehicleConfig", "pickup/base.pc"},
       "pickup", "vehicles/pickup/race.pc", true},
      // The game reports "/vehicles/pickup/race.pc"; letter case and slashes do not count.
      {"already right", {"-level", "west_coast_usa/info.json", "-vehicleConfig", "pickup/race.pc"},
       "pickup", "/Vehicles/Pickup/Race.pc", false},
      {"model only", {"-level", "west_coast_usa/info.json", "-vehicleConfig", "etk800/base.pc"}, "etk800", "", false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh folder and its own process, so records and user files of one case
    // cannot reach the next.
    test::TempDir dir;
    // The map is not empty, so the weather preset is not applied.
    EnvMap env = {{"gravity", Json(5)}, {"wind", Json(0.5)}, {"play", Json(true)}, {"clouds", Json(0.6)},
                  {"fog", Json(0.15)}};
    // The last argument is Lua code, not data. It leaves an "extra" record, which is counted
    // further down.
    const std::string lua = spVehicleLua(c.model, c.config, envLua(720, "overcast", env), "fake.record('extra', 1)");
    auto args = c.gameArgs;
    args.push_back("-lua");
    args.push_back(luaArgInline(lua));
    FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = args});
    ASSERT_EQ(run.exitCode, 0) << c.name;
    // A chunk that fails is recorded and the process still exits with 0, so the exit code alone
    // does not show that the script ran through.
    EXPECT_TRUE(run.of("fake.error").empty()) << c.name << "\n" << run.recordText;

    auto replaced = run.of("core_vehicles.replaceVehicle");
    if (c.replaced) {
      ASSERT_EQ(replaced.size(), 1u) << c.name;
      // The expected text is parsed and dumped again so that both sides have the same JSON
      // formatting and can be compared as strings.
      EXPECT_EQ(replaced[0]["args"].dump(), Json::parse(R"(["pickup",{"config":")" + c.config + R"("}])")->dump());
    } else {
      // Two cases end here: the wanted configuration is already on the map, or no configuration is
      // asked for and the model matches.
      EXPECT_TRUE(replaced.empty()) << c.name;
    }
    // The environment is set twice, 2 s apart, after the vehicle exists.
    auto tod = run.of("core_environment.setTimeOfDay");
    // An assertion that stops the test, because tod[0] and tod[1] are read below.
    ASSERT_EQ(tod.size(), 2u) << c.name;
    EXPECT_EQ(test::argOf(tod[0], 0).dump(), R"({"play":true,"time":0})") << "720 minutes is noon, the game's 0";
    EXPECT_NEAR(tod[1]["t"].asDouble() - tod[0]["t"].asDouble(), 2.0, 1e-9);
    EXPECT_GT(tod[0]["t"].asDouble(), run.of("fake.vehicleSpawned").at(0)["t"].asDouble());
    // Gravity is given as a positive strength and reaches the game as a downward value: 5 becomes
    // -5.
    EXPECT_EQ(run.lastArgs("core_environment.setGravity").dump(), "[-5]");
    // Compared exactly, so the expectation is written as the product and not as the literal 2.1,
    // which may differ in the last bit.
    EXPECT_EQ(run.lastArg("core_environment.setCloudCover", 0).asDouble(), 3.5 * 0.6);
    // The density goes with the square of the setting: 8 * 0.15 * 0.15 is 0.18, and doubling the
    // fog would give four times that.
    EXPECT_EQ(run.lastArg("core_environment.setFogDensity", 0).asDouble(), 8 * 0.15 * 0.15) << "fog 0.15";
    // A wind setting of 0.5 is expected as speed 15. The vector sent to the vehicles has the same
    // length, since 12 * 12 + 9 * 9 = 225 = 15 * 15.
    EXPECT_EQ(run.lastArgs("core_environment.setWindSpeed").dump(), "[15]");
    EXPECT_EQ(run.lastArgs("be.queueAllObjectLua").dump(), R"x(["obj:setWind(12,9,0)"])x");
    EXPECT_EQ(run.of("extra").size(), 1u) << "the extra code runs once, at the end";

    const Json end = run.lastArg("fake.end", 0);
    EXPECT_EQ(end["player"]["model"].asString(), c.model) << c.name;
    EXPECT_EQ(end["gravity"].asDouble(), -5);
  }
}

TEST(LuaInStandIn, StartWithoutVehicleOnlySetsTheEnvironment) {
  test::TempDir dir;
  // With model, configuration, preset, environment map and extra code all empty, the time of day
  // is the one thing left for the script to set.
  const std::string lua = spVehicleLua("", "", envLua(480, "", {}), "");
  FakeGameRun run = runFakeGameLua(
      {.dir = dir.path(), .userFolder = dir / "user", .args = {"-level", "italy/info.json", "-lua", luaArgInline(lua)}});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.of("core_vehicles.replaceVehicle").empty());
  const Json tod = run.lastArg("core_environment.setTimeOfDay", 0);
  // The game counts the day as a fraction that starts at noon: 480 minutes are 1/3 of a day after
  // midnight, and adding the half day gives 0.8333. At 720 minutes the sum is 1, which wraps to
  // the 0 expected in the test above.
  EXPECT_NEAR(tod["time"].asDouble(), 480.0 * 60 / 86400 + 0.5, 1e-12) << "8:00 is 4 h before noon";
  EXPECT_TRUE(run.of("core_environment.setState").empty()) << "nothing but the time";
  EXPECT_TRUE(run.of("core_environment.setGravity").empty());
}

TEST(LuaInStandIn, RainSnowAndTemperature) {
  test::TempDir dir;
  // tempMin is above tempAvg on purpose, to reach the case where the low has to be pulled down.
  // There is no "clouds" key, so the cloud cover checked below can come from the rain alone.
  EnvMap env = {{"rain", Json(0.5)}, {"snow", Json(1)}, {"tempAvg", Json(25)}, {"tempMin", Json(30)}};
  const std::string lua = spVehicleLua("", "", envLua(-1, "", env), "");
  FakeGameRun run = runFakeGameLua(
      {.dir = dir.path(), .userFolder = dir / "user", .args = {"-level", "italy/info.json", "-lua", luaArgInline(lua)}});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;
  // One rain and one snow object, made once and reused by the second call.
  auto registered = run.of("SimObject.registerObject");
  ASSERT_EQ(registered.size(), 2u) << run.recordText;
  // Many fields are set on the two objects, so the whole list is searched and the order of the
  // calls does not matter.
  bool rainDrops = false, snowDrops = false;
  for (const Json& c : run.of("SimObject.setField")) {
    // The drop count follows the strength and is passed as text: rain 0.5 gives "15000", full snow
    // "9000".
    if (c["args"].dump() == R"(["vrnx_rain","numDrops","15000"])") rainDrops = true;
    if (c["args"].dump() == R"(["vrnx_snow","numDrops","9000"])") snowDrops = true;
  }
  EXPECT_TRUE(rainDrops && snowDrops);
  // The rain sound has a base volume of 0.2 and grows with the strength: 0.2 + 0.8 * 0.5 = 0.6.
  EXPECT_EQ(run.lastArg("SFXSource.setVolume", 1).asDouble(), 0.2 + 0.8 * 0.5);
  EXPECT_EQ(run.lastArgs("Engine.Audio.createSource").dump(), R"(["AudioDefaultLoop2D","/mods/varnix/rain.wav"])");
  EXPECT_EQ(run.lastArg("core_environment.setCloudCover", 0).asDouble(), 1.2 + 2.3 * 0.5) << "rain brings clouds";
  // A low above the new average is lowered to it; the high moves with the average.
  EXPECT_EQ(run.lastArgs("core_environment.setTemperatureProfile").dump(), R"([{"avg":25,"max":32,"min":25}])");
}

// One scripted course of a join and what must be left at its end. stage and msg are the final
// content of the stage file that the script writes into the user folder.
struct JoinCase {
  std::string script;  // FAKE_GAME_MP
  bool career;
  std::string stage, msg;
  // Calls of connectToServer: 0 when the join fails before a server is tried, 3 when the server
  // refuses or stays silent and the script tries again, 1 when it connects at the first try, even
  // if the connection drops later.
  size_t connects;
};

TEST(LuaInStandIn, JoinScriptStagesWithAScriptedBeamMPModule) {
  const JoinCase cases[] = {
      {"ok", false, "ready", "", 1},
      {"ok", true, "ready", "", 1},
      {"", false, "error", "Die BeamMP-Mod wurde im Spiel nicht geladen.", 0},
      {"nolauncher", false, "error", "Keine Verbindung zum BeamMP-Launcher.", 0},
      {"nologin", false, "error", "Anmeldung bei BeamMP fehlgeschlagen. Ist das Internet verbunden?", 0},
      {"refused", false, "error", "Beitreten fehlgeschlagen: Disconnected: Server is full", 3},
      {"silent", false, "error", "Beitreten fehlgeschlagen: Server antwortet nicht", 3},
      {"drop", false, "error", "Verbindung zum Server wurde getrennt.", 1},
  };
  for (const auto& c : cases) {
    // Most checks in this loop do not name their case, so the trace adds it to any failure.
    SCOPED_TRACE(c.script + (c.career ? " career" : ""));
    test::TempDir dir;
    // Replacements for the loading screen functions, defined as globals by an earlier "-lua"
    // chunk. Chunks run in command-line order, so they exist before the join script starts.
    const std::string loading = "VRNX_loadingText = function(m) fake.record('loadingText', m) end "
                                "VRNX_loadingHide = function() fake.record('loadingHide') end";
    // The apostrophe and the spaces in the names test the quoting: both names must come out
    // unchanged in the recorded connect and login calls.
    const std::string join = mpJoinLua("10.0.0.7", 30814, "Test's Server", "Gast 1", "pickup", "race", c.career);
    std::map<std::string, std::string> env;
    // For the empty script the variable is left unset, which is the case where the game has no
    // BeamMP module loaded.
    if (!c.script.empty()) env["FAKE_GAME_MP"] = c.script;
    FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user",
                                      .args = {"-lua", loading, "-lua", luaArgInline(join)}, .env = env});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;

    auto file = readFile(dir / "user" / "mods" / "varnix" / "vrnx_mp.json");
    ASSERT_TRUE(file);
    auto mp = Json::parse(*file);
    ASSERT_TRUE(mp) << *file;
    EXPECT_EQ((*mp)["stage"].asString(), c.stage);
    EXPECT_EQ((*mp)["msg"].asString(), c.msg);
    // The virtual clock starts near 0, so a value of this size can only be real time in seconds
    // since 1970.
    EXPECT_GT((*mp)["t"].asDouble(), 1.7e9) << "the game's real clock";

    auto connects = run.of("MPCoreNetwork.connectToServer");
    EXPECT_EQ(connects.size(), c.connects);
    // The cases that fail before connecting have no call whose arguments could be checked.
    if (!connects.empty()) {
      EXPECT_EQ(connects[0]["args"].dump(), R"(["10.0.0.7",30814,"Test's Server",true])");
    }
    // The last stage written is the one that stays; nothing follows it.
    auto writes = run.of("writeFile");
    // Must stop the test when nothing was written: back() on an empty vector is undefined, and it
    // is used here and in both branches below.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(test::argOf(writes.back(), 1).asString(), *file);
    EXPECT_EQ(run.of("loadingHide").size(), 1u) << "the loading screen never stays up";

    if (c.stage == "ready") {
      // In career mode the script must leave the vehicle alone and show its own loading text.
      // Otherwise it spawns the chosen one, and the short name "race" becomes the full path
      // vehicles/pickup/race.pc.
      if (c.career) {
        EXPECT_TRUE(run.of("core_vehicles.spawnNewVehicle").empty());
        EXPECT_NE(run.recordText.find("Karriere wird geladen"), std::string::npos);
      } else {
        EXPECT_EQ(run.lastArgs("core_vehicles.spawnNewVehicle").dump(),
                  R"(["pickup",{"config":"vehicles/pickup/race.pc"}])");
      }
      EXPECT_EQ(run.lastArgs("guihooks.trigger").dump(), R"(["ChangeState",{"state":"play"}])");
      EXPECT_EQ(run.lastArgs("MPCoreNetwork.login").dump(), R"([{"Guest":"Gast 1"}])");
      // BeamMP's loading texts reach the stage file as "mods", each once.
      EXPECT_NE(run.recordText.find(R"(\"stage\":\"mods\",\"msg\":\"Downloading mods 2/2\")"), std::string::npos);
      // The hide comes at once after "ready"; after a failure 8 s later.
      EXPECT_NEAR(run.of("loadingHide")[0]["t"].asDouble(), writes.back()["t"].asDouble(), 0.15);
    } else {
      // The tolerance of 0.15 s leaves room for one tick of 0.1 s, the step in which jobs are run.
      EXPECT_NEAR(run.of("loadingHide")[0]["t"].asDouble() - writes.back()["t"].asDouble(), 8.0, 0.15);
    }
  }
}

TEST(LuaInStandIn, ModReadyJobWaitsForTheModManager) {
  test::TempDir dir;
  // The body records the virtual time at which it runs, so the recorded argument is itself the
  // value to check.
  const std::string lua = modReadyLua("fake.record('body', fake.time)");
  // A job first runs one tick (0.1 s) after it was made; it polls every 0.5 s.
  for (const auto& [readyAt, bodyAt] : std::vector<std::pair<std::string, double>>{{"0", 5.6}, {"10", 12.1}}) {
    FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = {"-lua", lua},
                                      .env = {{"FAKE_GAME_MODS_READY_S", readyAt}}});
    ASSERT_EQ(run.of("body").size(), 1u) << run.recordText;
    // Ready from the start: the seventh poll (3.6 s) plus 2 s. Ready at 10 s: the poll at 10.1 s plus 2 s.
    EXPECT_NEAR(run.lastArg("body", 0).asDouble(), bodyAt, 1e-9) << readyAt;
  }
}

// Command-line transport: random texts carried by luaArgInline through a real
// process start reach the game's Lua unchanged.
TEST(LuaInStandIn, InlineArgumentsSurviveARealCommandLine) {
  // The fixed seed repeats the same texts on each run with the same standard library, so a failing
  // index can be looked at again.
  std::mt19937 rng(77);
  // Quotes, backslashes, brackets and shell characters are the ones that quoting tends to break.
  // The umlauts and the euro sign take several bytes, so size() counts bytes here and not
  // characters.
  const std::string alphabet = std::string("abcXYZ019 '\"\\[]=-{}()\t\n\r~#;.,:$%&!?`^|@<>*/+_") + "äöüß€";
  std::uniform_int_distribution<size_t> len(0, 40);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::vector<std::string> texts;
  std::vector<std::string> args;
  for (int i = 0; i < 300; ++i) {
    std::string s;
    for (size_t n = len(rng); n > 0; --n) {
      // The pick may land inside a character. For "ä", bytes C3 A4, landing on A4 steps back to
      // C3, because continuation bytes have the top bits 10; the second loop then moves end past
      // the last of them.
      size_t at = pick(rng);
      // Whole UTF-8 characters only: the record is JSON.
      while (at > 0 && (static_cast<unsigned char>(alphabet[at]) & 0xC0) == 0x80) --at;
      size_t end = at + 1;
      while (end < alphabet.size() && (static_cast<unsigned char>(alphabet[end]) & 0xC0) == 0x80) ++end;
      s += alphabet.substr(at, end - at);
    }
    texts.push_back(s);
    args.push_back("-lua");
    // Two layers of quoting: luaQuote turns the text into a Lua string literal, and luaArgInline
    // makes the whole chunk fit for one command-line argument.
    args.push_back(luaArgInline("fake.record('echo', " + luaQuote(s) + ")"));
  }
  test::TempDir dir;
  FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = args});
  ASSERT_EQ(run.exitCode, 0);
  auto echoes = run.of("echo");
  ASSERT_EQ(echoes.size(), texts.size()) << run.recordText.substr(0, 2000);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Tab, newline and carriage return are expected back as one space each, so the length stays
    // the same. luaArgInline by itself keeps these bytes, as the next test shows.
    std::string quoted = texts[i];
    for (char& c : quoted) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    EXPECT_EQ(test::argOf(echoes[i], 0).asString(), quoted) << i;
  }
}

// Random bytes, not only text, through the command line of a real process:
// luajit's load is replaced by one that writes what it gets.
TEST(LuaInStandIn, InlineArgumentsCarryAnyBytesThroughLuaJITsCommandLine) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<size_t> len(0, 60);
  // Drawn as int because the standard does not allow character types for this distribution. The
  // range includes 0, which a process argument cannot hold as it is, so luaArgInline has to encode
  // it.
  std::uniform_int_distribution<int> byte(0, 255);
  test::TempDir dir;
  const auto out = dir / "loaded.bin";
  std::vector<std::string> texts;
  // The first "-e" chunk runs before the others in the same Lua state, so its load is the one they
  // call. It writes "length:bytes" and returns an empty function, which keeps a call of the result
  // from failing.
  std::vector<std::string> args = {
      "-e", "local f = io.open(" + luaQuote(out.string()) +
                ", 'wb') load = function(s) f:write(#s, ':', s) f:flush() return function() end end"};
  for (int i = 0; i < 400; ++i) {
    std::string s(len(rng), '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    texts.push_back(s);
    args.push_back("-e");
    args.push_back(luaArgInline(s));
  }
  auto child = platform::spawn({.program = "luajit", .args = args});
  ASSERT_TRUE(child) << child.error();
  // The file is read after the process has ended, when all the texts have been written.
  ASSERT_EQ(platform::waitChild(child->pid), 0);
  auto got = readFile(out);
  ASSERT_TRUE(got);
  // pos is the start of the next entry. The length in front is needed because the bytes may
  // contain ':' themselves: "3:a:b" has its colon at 1, yields the three bytes "a:b" and moves pos
  // on to 5.
  size_t pos = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const size_t colon = got->find(':', pos);
    ASSERT_NE(colon, std::string::npos) << i;
    const size_t n = std::stoul(got->substr(pos, colon - pos));
    EXPECT_EQ(got->substr(colon + 1, n), texts[i]) << i;
    pos = colon + 1 + n;
  }
  // Nothing may follow the last text, which would mean that load was called more often than there
  // were arguments.
  EXPECT_EQ(pos, got->size());
}

TEST(LuaInStandIn, LaunchScriptFileIsReadFromTheUserFolder) {
  test::TempDir dir;
  const std::string script = "fake.record('from file', 'ja')";
  // The script lies in the user folder and is opened by its path from the virtual root, so the
  // chunk on the command line stays short whatever the script's size.
  test::touch(dir / "user" / "mods" / "varnix" / "vrnx_l7.lua", script);
  FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user",
                                    .args = {"-lua", "load(readFile('/mods/varnix/vrnx_l7.lua'))()"}});
  EXPECT_EQ(run.lastArgs("from file").dump(), R"(["ja"])") << run.recordText;
}

TEST(FakeGameLua, LoaderRunsFirstAndAFailingChunkIsRecordedNotFatal) {
  test::TempDir dir;
  // Created before "a_other" but expected after it: the loader goes by folder name and not by age.
  // The folder without a modScript.lua is passed over and adds no error.
  test::touch(dir / "user" / "scripts" / "varnix_drive" / "modScript.lua", "fake.record('loader', 'varnix')");
  test::touch(dir / "user" / "scripts" / "a_other" / "modScript.lua", "fake.record('loader', 'other')");
  test::touch(dir / "user" / "scripts" / "no_script" / "readme.txt", "x");
  FakeGameRun run = runFakeGameLua(
      {.dir = dir.path(), .userFolder = dir / "user",
       .args = {"-lua", "fake.record('chunk', 1) error('boom')", "-lua", "this is not Lua", "-lua",
                "fake.record('chunk', 3)"}});
  ASSERT_EQ(run.exitCode, 0);
  std::vector<std::string> order;
  for (const Json& c : run.calls) {
    const std::string call = c["call"].asString();
    if (call == "loader" || call == "chunk") order.push_back(call + ":" + test::argOf(c, 0).dump());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"loader:\"other\"", "loader:\"varnix\"", "chunk:1", "chunk:3"}));
  auto errors = run.of("fake.error");
  // One error at run time and one in the syntax. The first chunk still leaves its "chunk:1"
  // record, since it fails after that call, and the third runs although two before it failed.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(test::argOf(errors[0], 0).asString(), "-lua #1");
  EXPECT_NE(test::argOf(errors[0], 1).asString().find("boom"), std::string::npos);
  EXPECT_EQ(test::argOf(errors[1], 0).asString(), "-lua #2");
}

TEST(FakeGameLua, JobsSleepOnTheVirtualClockAndHooksRunEveryTick) {
  test::TempDir dir;
  // Three things share one clock: a job that sleeps and then fails, an extension hook counted per
  // tick, and a wrapped job. The 'x' after the 0.1 reaches the job function as its second
  // parameter.
  const std::string lua = R"(
    extensions.load('core_jobsystem')
    core_jobsystem.create(function(job, a)
      fake.record('job', a, fake.time)
      job.sleep(1.5)
      fake.record('job', a, fake.time)
      error('late failure')
    end, 0.1, 'x')
    local n = 0
    fake.registerExtension('test_ext', {onUpdate = function(dt) n = n + 1 if n == 3 then fake.record('updates', n, dt) end end})
    core_jobsystem.wrap(function(job) job.sleep(0.3) fake.record('wrapped', fake.time) end, 0.1)()
  )";
  FakeGameRun run = runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = {"-lua", lua}});
  auto job = run.of("job");
  ASSERT_EQ(job.size(), 2u) << run.recordText;
  EXPECT_EQ(test::argOf(job[1], 1).asDouble() - test::argOf(job[0], 1).asDouble(), 1.5);
  // The third call of the hook still gets 0.1 as dt, the fixed length of a tick.
  EXPECT_EQ(run.lastArgs("updates").dump(), "[3,0.1]");
  EXPECT_EQ(run.lastArg("wrapped", 0).asDouble(), 0.4) << "created at 0, first run at 0.1, then 0.3 s";
  auto errors = run.of("fake.error");
  // The failure inside the job is recorded like that of a chunk, and the hook and the wrapped job
  // have left their records all the same.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(test::argOf(errors[0], 1).asString().find("late failure"), std::string::npos);
}

TEST(FakeGameLua, VirtualRootIsTheUserFolderWithTheGameFolderBeneath) {
  test::TempDir dir;
  // The game folder is the stand-in's working folder.
  test::touch(dir / "game" / "integrity.json", R"({"version":"0.34"})");
  // The same path exists in both folders with different content, to show which of them is read and
  // that a search lists it once.
  test::touch(dir / "game" / "settings" / "x.json", R"({"from":"game"})");
  test::touch(dir / "user" / "settings" / "x.json", R"({"a":[1,2,{"b":"ü"}]})");
  test::touch(dir / "outside.txt", "secret");
  const std::string lua = R"(
    fake.record('game', jsonReadFile('/integrity.json').version)
    fake.record('user', jsonReadFile('settings/x.json').a[3].b)
    fake.record('write', writeFile('/mods/varnix/out.txt', 'hallo'), readFile('/mods/varnix/out.txt'))
    fake.record('escape', readFile('/../outside.txt'), FS:fileExists('/integrity.json'), FS:directoryExists('/settings'))
    fake.record('find', FS:findFiles('/settings', '*.json', -1))
  )";
  FakeGameRun run = runFakeGameLua({.dir = dir / "game", .userFolder = dir / "user", .args = {"-lua", lua}});
  EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;
  EXPECT_EQ(run.lastArgs("game").dump(), R"(["0.34"])");
  EXPECT_EQ(run.lastArgs("user").dump(), R"(["ü"])") << "the user folder's file wins";
  EXPECT_EQ(run.lastArgs("write").dump(), R"([true,"hallo"])");
  EXPECT_EQ(*readFile(dir / "user" / "mods" / "varnix" / "out.txt"), "hallo");
  // The path with ".." yields null although outside.txt exists right above both folders.
  // integrity.json is found although it is in the game folder alone.
  EXPECT_EQ(run.lastArgs("escape").dump(), "[null,true,true]");
  // The outer brackets are the argument list, the inner ones the list that findFiles returned.
  EXPECT_EQ(run.lastArgs("find").dump(), R"([["/settings/x.json"]])");
}

TEST(FakeGameLua, RecordLiesBesideTheStartRecordByDefault) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "rec");
  // Started directly and not through runFakeGameLua, with a path set for the start record but none
  // for the Lua record, so that the default place is used.
  auto child = platform::spawn({.program = FAKE_GAME_BINARY,
                                .args = {"-lua", "fake.record('here', 1)"},
                                .workDir = dir.path(),
                                .extraEnv = {{"FAKE_GAME_MODE", "lua"},
                                             {"FAKE_GAME_LOG", (dir / "rec" / "start.json").string()},
                                             {"FAKE_GAME_USERPATH", (dir / "user").string()}}});
  ASSERT_TRUE(child);
  EXPECT_EQ(platform::waitChild(child->pid), 0);
  auto text = readFile(dir / "rec" / "fake_game_lua.jsonl");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("call":"here","args":[1])"), std::string::npos) << *text;
}

}  // namespace
}  // namespace varnix
