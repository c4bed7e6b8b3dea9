// The career and co-op road end to end on a virtual desktop with the
// stand-in game: a profile made and started, saves written by the game, the
// backup after the game, the restore before the next start, a co-op host
// with its code, and a join by code. Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/archive.hpp"
#include "core/lifecycle.hpp"
#include "fake_game_lua.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

Json gameState(test::LauncherProcess& launcher) { return test::jsonBody(launcher.get("/api/gamestate")); }

// Posts a start while the previous stand-in's start still counts as busy.
HttpClientResponse postStart(test::LauncherProcess& launcher, const std::string& path, const std::string& body) {
  HttpClientResponse r;
  test::eventually(
      [&] {
        r = launcher.post(path, body);
        return r.status != 409;
      },
      60s);
  return r;
}

// Waits for a whole game: its window came and went.
bool gameCameAndWent(test::LauncherProcess& launcher, int64_t startedAfter) {
  return test::eventually(
      [&] {
        const Json s = gameState(launcher);
        return s["started"].asInt().value_or(0) >= startedAfter && s["phase"].asString() == "exited";
      },
      90s);
}

std::string zipEntry(const fs::path& zip, const std::string& name) {
  auto archive = openArchiveUncached(zip.string());
  if (!archive) return "<" + archive.error() + ">";
  return (*archive)->Read(name).value_or("<missing>");
}

TEST(DesktopCareer, ProfileBackupRestoreHostAndJoin) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  test::touch(install.data() / "settings.json", R"({"afterLaunch":"keep"})");
  auto launcher = install.start({{"FAKE_GAME_MODE", "close"}, {"FAKE_GAME_CLOSE_AFTER_S", "4"}});
  launcher.get("/api/levels");
  const fs::path calls = install.dir() / "fake_game_lua.jsonl";
  const fs::path folder = install.made().userFolder / "settings/cloud/saves/career/Test";
  const fs::path zip = install.data() / "profiles/SPprofileTest.zip";

  // A new profile: a record without folder, listed with no saves.
  ASSERT_EQ(launcher.post("/api/career", R"({"profile":"Test","create":true})").status, 200);
  Json listed = test::jsonBody(launcher.get("/api/career"));
  ASSERT_EQ(listed["profiles"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["profiles"].items()[0]["saves"].asInt(), 0);

  // The first start: the game makes the folder and its saves; after the game a backup.
  int64_t before = nowUnixMillis();
  auto r = postStart(launcher, "/api/career", R"({"profile":"Test"})");
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(gameCameAndWent(launcher, before)) << launcher.log();
  auto loaded = test::readFakeGameRecord(calls).of("career_career.createOrLoadCareerAndStart");
  ASSERT_FALSE(loaded.empty()) << test::readFakeGameRecord(calls).recordText;
  EXPECT_EQ(test::argOf(loaded.back(), 0).asString(), "Test");
  ASSERT_TRUE(test::eventually([&] { return fs::exists(zip); }, 30s)) << launcher.log();
  EXPECT_NE(zipEntry(zip, "autosave1/info.json").find(R"("count":1)"), std::string::npos);
  ASSERT_TRUE(test::eventually([&] {
    auto record = Json::parse(readFile(install.data() / "profiles/SPprofileTest.json").value_or(""));
    return record && (*record)["backup"].asInt().value_or(0) > 0;
  }));
  listed = test::jsonBody(launcher.get("/api/career"));
  EXPECT_EQ(listed["profiles"].items()[0]["saves"].asInt(), 1) << listed.dump();

  // The game lost the folder: the next start restores it before the game
  // runs, so the game loads the restored save (its counter goes on).
  fs::remove_all(folder);
  fs::remove(calls);
  before = nowUnixMillis();
  r = postStart(launcher, "/api/career", R"({"profile":"Test"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(fs::exists(folder / "autosave1/info.json")) << "restored when the start answers";
  ASSERT_TRUE(gameCameAndWent(launcher, before)) << launcher.log();
  auto saved = test::readFakeGameRecord(calls).of("fake.careerSaved");
  ASSERT_FALSE(saved.empty()) << test::readFakeGameRecord(calls).recordText;
  EXPECT_EQ(test::argOf(saved.back(), 1).asInt(), 2);
  EXPECT_FALSE(test::argOf(saved.back(), 2).asBool(true)) << "the game found the folder";

  // A co-op host in that profile: the game reports the session and the page
  // reads its code; after the game the profile is backed up again.
  fs::remove(calls);
  before = nowUnixMillis();
  r = postStart(launcher, "/api/session", R"({"action":"host","career":"Test"})");
  ASSERT_EQ(r.status, 200) << r.body;
  Json session;
  ASSERT_TRUE(test::eventually(
      [&] {
        session = test::jsonBody(launcher.get("/api/session"));
        return !session["session"].isNull();
      },
      60s))
      << session.dump() << "\n"
      << test::readFakeGameRecord(calls).recordText;
  EXPECT_EQ(session["session"]["code"].asString(), "BNG-123456789-0042");
  EXPECT_EQ(session["game"]["mode"].asString(), "host");
  EXPECT_FALSE(session.contains("stale"));
  EXPECT_EQ(test::readFakeGameRecord(calls).lastArg("multiplayer_sessionManager.createSessionFromUI", 0).asBool(true),
            false);
  ASSERT_TRUE(gameCameAndWent(launcher, before)) << launcher.log();
  ASSERT_TRUE(test::eventually(
      [&] { return zipEntry(zip, "autosave1/info.json").find(R"("count":3)") != std::string::npos; }, 30s))
      << launcher.log();

  // Join by a typed code: the join Lua gets both numbers as text.
  fs::remove(calls);
  r = postStart(launcher, "/api/session", R"({"action":"join","code":" bng-123456789-0042 "})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(gameState(launcher)["mode"].asString(), "join");
  EXPECT_TRUE(test::eventually(
      [&] {
        return !test::readFakeGameRecord(calls).of("multiplayer_sessionManager.joinSessionThruSessionsServer").empty();
      },
      30s))
      << test::readFakeGameRecord(calls).recordText;
  EXPECT_EQ(test::readFakeGameRecord(calls).lastArgs("multiplayer_sessionManager.joinSessionThruSessionsServer").dump(),
            R"(["123456789","0042"])");
  install.startRecord();  // followed, so the fixture ends it
}

}  // namespace
}  // namespace varnix
