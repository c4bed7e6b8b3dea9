// The launcher program finds a fake game installation and reports it.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 600 rounds with 50 ms pauses give at least 30 seconds. An answer that does not parse is treated
// like an unfinished load and asked for again. After the bound the test is marked as failed and
// gets null, so its own checks fail too.
Json statusOf(test::LauncherProcess& launcher) {
  // Waits for the first catalogue load; the bound only keeps a broken run from hanging.
  for (int i = 0; i < 600; ++i) {
    auto reply = launcher.get("/api/status");
    auto status = Json::parse(test::gunzip(reply.body));
    if (status && (*status)["loaded"].asBool()) return *status;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << "the catalogue never finished loading";
  return Json();
}

// A new free port is picked on each call, so launchers do not compete for a fixed one.
std::vector<std::string> launcherArgs() {
  return {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())};
}

TEST(DetectLauncher, StatusReportsTheInstallationNamedByTheEnvironment) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir / "install", .size = fake::InstallSize::Small});
  ASSERT_TRUE(made) << made.error();
  // HOME is turned away from the real one, so the result cannot come from a game installed on the
  // test machine.
  test::LauncherProcess launcher(dir / "data", {.args = launcherArgs(),
                                                .env = {{"VRNX_GAMEPATH", made->gameFolder.string()},
                                                        {"VRNX_USERPATH", made->userFolder.string()},
                                                        {"HOME", (dir / "empty-home").string()}}});
  const Json status = statusOf(launcher);
  EXPECT_TRUE(status["gameFound"].asBool());
  EXPECT_EQ(status["gamePath"].asString(), made->gameFolder.string());
  EXPECT_EQ(status["version"].asString(), "0.34.2.0");
  EXPECT_EQ(status["userPath"].asString(), made->userFolder.string());
  EXPECT_EQ(status["error"].asString(), "");
  EXPECT_FALSE(status["beammpFound"].asBool());
}

TEST(DetectLauncher, StatusReportsAHomeInstallation) {
  test::TempDir dir;
  const fs::path home = dir / "home";
  auto made =
      fake::makeFakeInstall({.root = home, .size = fake::InstallSize::Small, .layout = fake::InstallLayout::Home});
  ASSERT_TRUE(made) << made.error();
  // No VRNX variable is set: the game, the user folder and the BeamMP launcher must all be found
  // from HOME.
  test::LauncherProcess launcher(dir / "data", {.args = launcherArgs(), .env = {{"HOME", home.string()}}});
  const Json status = statusOf(launcher);
  EXPECT_EQ(status["gamePath"].asString(), made->gameFolder.string());
  EXPECT_EQ(status["userPath"].asString(), made->userFolder.string());
  EXPECT_TRUE(status["beammpFound"].asBool());
  EXPECT_EQ(status["beammpPath"].asString(), made->beamMPLauncher.string());
}

TEST(DetectLauncher, UserFolderFromTheGamesStartupIni) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir / "install", .size = fake::InstallSize::Small});
  ASSERT_TRUE(made) << made.error();
  {
    // The block closes the stream, which puts the text on disk before the launcher starts and
    // reads it.
    std::ofstream ini(made->gameFolder / "startup.ini", std::ios::trunc);
    // The comment line, the section, the indentation and the spaces around the value all have to
    // be coped with, and the relative path counts from the game folder.
    ini << "; the game's own configuration\n[general]\n  UserPath = ../user  \n";
  }
  // VRNX_USERPATH is left out here, so that the user folder has to come from the ini file.
  test::LauncherProcess launcher(
      dir / "data", {.args = launcherArgs(),
                     .env = {{"VRNX_GAMEPATH", made->gameFolder.string()}, {"HOME", (dir / "empty-home").string()}}});
  const Json status = statusOf(launcher);
  EXPECT_EQ(status["gamePath"].asString(), made->gameFolder.string());
  // The paths are compared as text and the ".." stays in: a game folder /a/game gives
  // /a/game/../user, not /a/user.
  EXPECT_EQ(status["userPath"].asString(), (made->gameFolder / ".." / "user").string());
}

// With no variable naming a game and a HOME that does not exist, loading must still finish, with
// empty paths and the error text, or statusOf would run into its bound.
TEST(DetectLauncher, NothingFound) {
  test::TempDir dir;
  test::LauncherProcess launcher(dir / "data", {.args = launcherArgs(), .env = {{"HOME", (dir / "home").string()}}});
  const Json status = statusOf(launcher);
  EXPECT_FALSE(status["gameFound"].asBool());
  EXPECT_EQ(status["gamePath"].asString(), "");
  EXPECT_EQ(status["userPath"].asString(), "");
  EXPECT_EQ(status["error"].asString(),
            "BeamNG.drive wurde nicht gefunden. Bitte den Spielordner unter Setup auswählen.");
}

}  // namespace
}  // namespace varnix
