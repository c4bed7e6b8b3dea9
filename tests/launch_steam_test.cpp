// A game installed for Proton (the Windows build in a second Steam library,
// its user folder in the Proton prefix, no native build), found as a new
// player's launcher finds it: starts go through the Steam client with the
// game's app id, a missing Steam refuses the start, and a native build wins.
// The stand-in game leaves at once here (no window needed).
#include <gtest/gtest.h>

#include <regex>

#include "launch_fixture.hpp"
#include "platform/game_start.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class ProtonLaunch : public ::testing::Test {
 protected:
  test::LaunchInstall install{true, fake::InstallLayout::Proton};
  fs::path bin() const { return install.dir() / "bin"; }
  fs::path steamRecord() const { return install.dir() / "steam.json"; }

  void SetUp() override {
    ASSERT_TRUE(install.error().empty()) << install.error();
    ASSERT_FALSE(fs::exists(install.made().gameFolder / "BinLinux"));
    fs::create_directories(bin());
  }
  void putSteamOnPath() {
    fs::copy_file(FAKE_STEAM_BINARY, bin() / "steam", fs::copy_options::overwrite_existing);
  }
  void addNativeBuild() {
    fs::create_directories(install.made().gameFolder / "BinLinux");
    fs::copy_file(FAKE_GAME_BINARY, install.made().gameFolder / "BinLinux" / "BeamNG.drive.x64",
                  fs::copy_options::overwrite_existing);
  }
  // The launcher with the folders found from HOME alone, and only the test's
  // programs and the system's own on PATH.
  test::LauncherProcess start() {
    test::LauncherProcess launcher = install.start({{"VRNX_GAMEPATH", ""},
                                                    {"VRNX_USERPATH", ""},
                                                    {"PATH", bin().string() + ":/usr/bin:/bin"},
                                                    {"FAKE_STEAM_LOG", steamRecord().string()},
                                                    {"FAKE_STEAM_DELAY_MS", "0"},
                                                    {"FAKE_GAME_MODE", "exit"},
                                                    {"FAKE_GAME_LUA", "0"}});
    launcher.get("/api/levels");  // the catalogue is loaded
    return launcher;
  }
  Json status(test::LauncherProcess& launcher) { return test::jsonBody(launcher.get("/api/status")); }
  Json steamCall() {
    Json out;
    test::eventually([&] {
      auto parsed = Json::parse(readFile(steamRecord()).value_or(""));
      if (parsed) out = *parsed;
      return bool(parsed);
    });
    return out;
  }
};

// Long Lua chunks reach the game as files numbered per start: the numbers
// are left out of the comparison.
Args withoutChunkNumbers(Args args) {
  static const std::regex chunk(R"(vrnx_l\d+\.lua)");
  for (auto& a : args) a = std::regex_replace(a, chunk, "vrnx_l#.lua");
  return args;
}

constexpr const char* kStart = R"({"level":"italy","model":"pickup","config":"d25_crew","time":480})";

TEST_F(ProtonLaunch, TheInstallationIsFoundAndStartsThroughSteam) {
  putSteamOnPath();
  addNativeBuild();  // first the native build: its command line is the one to compare with
  auto launcher = start();
  Json s = status(launcher);
  EXPECT_EQ(s["gamePath"].asString(), install.made().gameFolder.string());
  EXPECT_EQ(s["userPath"].asString(), install.made().userFolder.string());
  EXPECT_EQ(s["gameStart"].asString(), "native") << "a native build wins over the Proton prefix";

  ASSERT_EQ(test::postLaunch(launcher, kStart).status, 200);
  const Json native = install.startRecord();
  EXPECT_FALSE(fs::exists(steamRecord())) << "Steam is not asked when the native build is there";
  const Args nativeArgs = test::LaunchInstall::args(native);
  ASSERT_GE(nativeArgs.size(), 6u);
  EXPECT_EQ(nativeArgs[0], "-level");

  fs::remove_all(install.made().gameFolder / "BinLinux");
  fs::remove(install.record());
  EXPECT_EQ(status(launcher)["gameStart"].asString(), "steam");
  ASSERT_EQ(test::postLaunch(launcher, kStart).status, 200);
  const Args steamArgs = test::LaunchInstall::args(steamCall());
  Args want{"-applaunch", "284160"};
  want.insert(want.end(), nativeArgs.begin(), nativeArgs.end());
  EXPECT_EQ(withoutChunkNumbers(steamArgs), withoutChunkNumbers(want))
      << "exactly the app id, then the native start's arguments";

  // Steam started the Windows build in its folder, with the same arguments.
  const Json game = install.startRecord();
  EXPECT_EQ(test::LaunchInstall::args(game), Args(steamArgs.begin() + 2, steamArgs.end()));
  EXPECT_EQ(game["cwd"].asString(), install.made().gameFolder.string());
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_EQ(state["phase"].asString(), "starting") << "Steam's own end says nothing about the game";
  EXPECT_EQ(state["mode"].asString(), "sp");
  EXPECT_NE(launcher.log().find("starting: " + (bin() / "steam").string() + " -applaunch 284160 -level"),
            std::string::npos)
      << launcher.log();
}

TEST_F(ProtonLaunch, WithoutSteamTheStartIsRefusedAndNothingChanges) {
  const std::string settingsBefore = R"({"lastLevel":"keep"})";
  test::touch(install.data() / "settings.json", settingsBefore);
  auto launcher = start();
  Json s = status(launcher);
  EXPECT_EQ(s["gameStart"].asString(), "");
  EXPECT_NE(s["gameStartError"].asString().find("Steam wurde nicht gefunden"), std::string::npos);

  auto r = launcher.post("/api/launch", kStart);
  EXPECT_EQ(r.status, 400);
  const Json answer = test::jsonBody(r);
  EXPECT_EQ(answer["error"].asString(), platform::kSteamMissing);
  EXPECT_FALSE(answer["ok"].asBool(true));
  EXPECT_EQ(test::jsonBody(launcher.get("/api/gamestate")).dump(),
            R"({"phase":"idle","mode":"","started":0,"window":false})");
  EXPECT_EQ(Json::parse(readFile(install.data() / "settings.json").value_or("")).value_or(Json())["lastLevel"].asString(),
            "keep");
  EXPECT_FALSE(fs::exists(install.record())) << "no game started";

  // A Steam client that fails: the start ends with an error instead of waiting for a window.
  putSteamOnPath();
  test::touch(bin() / "fake_game.env", "FAKE_STEAM_EXIT_CODE=3\n");
  ASSERT_EQ(launcher.post("/api/launch", kStart).status, 200);
  ASSERT_TRUE(test::eventually([&] {
    return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString() == "error";
  })) << launcher.log();
  const Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_EQ(state["error"].asString(),
            "Steam konnte das Spiel nicht starten (Status 3). Bitte Steam starten und den Start wiederholen.");
  EXPECT_FALSE(fs::exists(install.record())) << "no game started";
  fs::remove(bin() / "fake_game.env");
  EXPECT_EQ(launcher.post("/api/launch", kStart).status, 200) << "a failed start does not block the next one";
}

}  // namespace
}  // namespace varnix
