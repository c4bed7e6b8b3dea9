// /api/career and /api/session on the real launcher with a generated
// installation: answers, command lines and refusals. The stand-in game runs
// without a window here; the whole road with windows is career_desktop_test.
#include <gtest/gtest.h>

#include "fake_game_lua.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Two tests cover career profiles and multiplayer sessions through plain HTTP calls. The first
// creates profiles and reads back one list merged from save folders and the launcher's own
// records. The second is a single sequence on one launcher: it starts a career game, posts
// requests while that game counts as starting, then puts session files in place and reads them
// back. Its order matters, because the start time taken from the game state later dates those
// session files.
TEST(LaunchCareer, ProfilesListedFromFoldersAndRecords) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  const fs::path user = install.made().userFolder;
  // The same profile lies in both save roots, differing only in case. The listing below expects
  // one "Alpha" with 1 save, not two entries and not a sum of 2.
  test::touch(user / "settings/cloud/saves/career/Alpha/autosave1/info.json", "{}");
  test::touch(user / "saves/career/alpha/autosave1/info.json", "{}");
  test::touch(user / "saves/career/Беta/autosave1/info.json", "{}");
  // No post in this test gets as far as starting a game: the valid names all carry create, and the
  // one request without it is refused.
  auto launcher = install.start({{"FAKE_GAME_MODE", "exit"}, {"FAKE_GAME_LUA", "0"}});

  struct Post {
    std::string body;
    int status;
    std::string answer;  // the error, or "" for ok
  };
  // The padded "  Test  " is stored trimmed, as the listing shows. The name check also applies
  // without create, so a quote that would break out of a Lua string is refused before a start.
  const Post posts[] = {
      {R"({"profile":"  Test  ","create":true})", 200, ""},
      {R"({"profile":"ALPHA","create":true})", 200, ""},  // has a folder: not listed twice
      {R"({"profile":"Мой профиль","create":true})", 200, ""},
      {R"({"profile":"a/b","create":true})", 400,
       "Ungültiger Profilname (Buchstaben, Zahlen, Leerzeichen, - und _ erlaubt)."},
      {R"({"profile":"","create":true})", 400,
       "Ungültiger Profilname (Buchstaben, Zahlen, Leerzeichen, - und _ erlaubt)."},
      {R"({"profile":"x'..os.exit()..'"})", 400,
       "Ungültiger Profilname (Buchstaben, Zahlen, Leerzeichen, - und _ erlaubt)."},
  };
  for (const auto& p : posts) {
    auto r = launcher.post("/api/career", p.body);
    EXPECT_EQ(r.status, p.status) << p.body << " " << r.body;
    const Json j = test::jsonBody(r);
    if (p.answer.empty()) {
      EXPECT_TRUE(j["ok"].asBool()) << r.body;
    } else {
      EXPECT_EQ(j["error"].asString(), p.answer) << p.body;
    }
  }
  // Creating an existing profile again succeeds and names the same record file; the listing still
  // holds "Test" once.
  const Json created = test::jsonBody(launcher.post("/api/career", R"({"profile":"Test","create":true})"));
  EXPECT_EQ(created["file"].asString(), (install.data() / "profiles" / "SPprofileTest.json").string());

  const Json listed = test::jsonBody(launcher.get("/api/career"));
  std::vector<std::string> names;
  // Name and save count are joined so that one comparison checks both; a count that is no integer
  // becomes -1 and matches nothing.
  for (const auto& p : listed["profiles"].items()) {
    names.push_back(p["name"].asString() + ":" + std::to_string(p["saves"].asInt().value_or(-1)));
  }
  // Folders first (newest first; these two are equally new), then the records without folder.
  ASSERT_EQ(names.size(), 4u) << listed.dump();
  // Each half is sorted by itself. Sorting the whole list would hide a record that came before a
  // folder.
  std::sort(names.begin(), names.begin() + 2);
  std::sort(names.begin() + 2, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha:1", "Беta:1", "Test:0", "Мой профиль:0"})) << listed.dump();
  ASSERT_EQ(listed["dirs"].size(), 2u);
  EXPECT_EQ(listed["dirs"].items()[0].asString(), (user / "settings/cloud/saves/career").string());
}

TEST(LaunchCareer, StartsAndRefusals) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // With this setting the command line holds a single -lua pair, which is why exactly two
  // arguments are expected below.
  test::touch(install.data() / "settings.json", R"({"noInGameMenu":true})");
  auto launcher = install.start({{"FAKE_GAME_MODE", "nowindow"}, {"FAKE_GAME_LUA", "0"}});
  launcher.get("/api/levels");

  auto r = launcher.post("/api/career", R"({"profile":"Test"})");
  ASSERT_EQ(r.status, 200) << r.body;
  // startRecord waits for the record and also notes the process id, so the fixture can end this
  // game afterwards.
  auto args = test::LaunchInstall::args(install.startRecord());
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "-lua");
  // The profile name is reported as the server, and the level is filled in although the request
  // named none.
  Json state = test::jsonBody(launcher.get("/api/gamestate"));
  EXPECT_EQ(state["mode"].asString(), "career");
  EXPECT_EQ(state["server"].asString(), "Test");
  EXPECT_EQ(state["level"].asString(), "west_coast_usa");
  EXPECT_GT(test::jsonBody(launcher.get("/api/career"))["profiles"].items()[0]["lastPlay"].asInt().value_or(0), 0);

  // The game is starting: nothing that changes its files may start now.
  const std::string running =
      "Bitte BeamNG.drive zuerst schließen – das Spiel überschreibt diese Dateien beim Beenden.";
  struct Case {
    std::string path, body;
    int status;
    std::string error;
  };
  // Input is checked before the running game: malformed requests get 400 even now, while
  // well-formed ones reach the 409. Keys are matched without regard to case, as "ACTION" shows.
  const Case cases[] = {
      {"/api/career", R"({"profile":"Test"})", 409, running},
      {"/api/session", R"({"action":"host","level":"italy"})", 409, running},
      {"/api/session", R"({"ACTION":"host","career":"Test"})", 409, running},
      {"/api/session", R"({"action":"join","code":"BNG-123456789-1"})", 409, running},
      {"/api/session", R"({"action":"host","career":"a/b"})", 400, "Ungültiger Profilname"},
      {"/api/session", R"({"action":"join","code":"BNG-12345-1"})", 400, "Ungültiger Code. Format: BNG-123456789-1234"},
      {"/api/session", R"({"action":"join","code":"BNG-123456789"})", 400,
       "Im Code fehlt der Join-Code (BNG-SESSION-CODE)."},
      {"/api/session", R"({"action":"dance"})", 400, "unbekannte Aktion"},
      {"/api/career", R"({"profile":"../x"})", 400,
       "Ungültiger Profilname (Buchstaben, Zahlen, Leerzeichen, - und _ erlaubt)."},
  };
  for (const auto& c : cases) {
    r = launcher.post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.body;
    EXPECT_EQ(test::jsonBody(r)["error"].asString(), c.error) << c.body;
  }
  // A created profile's record is made while the game runs: it is the launcher's own file.
  EXPECT_EQ(launcher.post("/api/career", R"({"profile":"Neu","create":true})").status, 200);

  // Session answers: none yet, then the game's file; an old file is stale.
  Json s = test::jsonBody(launcher.get("/api/session"));
  EXPECT_TRUE(s["session"].isNull()) << s.dump();
  EXPECT_EQ(s["game"]["mode"].asString(), "career");
  EXPECT_FALSE(s.contains("stale"));
  const fs::path file = install.made().userFolder / "mods/varnix/vrnx_session.json";
  // The game state counts in milliseconds, the session file in seconds.
  const int64_t started = state["started"].asInt().value_or(0) / 1000;
  // Three seconds after the start counts as current. The join code is a string, so its leading
  // zeros survive into the full code.
  test::touch(file, R"({"id":"987654321","joinCode":"0007","isLocal":false,"t":)" + std::to_string(started + 3) + "}");
  s = test::jsonBody(launcher.get("/api/session"));
  EXPECT_EQ(s["session"]["code"].asString(), "BNG-987654321-0007");
  EXPECT_FALSE(s.contains("stale"));
  // Dated 61 seconds before the start, the session is still returned but marked stale. A local one
  // gets the LAN prefix and no join part.
  test::touch(file, R"({"id":"987654321","isLocal":true,"t":)" + std::to_string(started - 61) + "}");
  s = test::jsonBody(launcher.get("/api/session"));
  EXPECT_EQ(s["session"]["code"].asString(), "LAN-987654321");
  EXPECT_TRUE(s["stale"].asBool());
  // Unlike host and join, clear is accepted while the game runs, and it deletes the file.
  r = launcher.post("/api/session", R"({"action":"clear"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(test::jsonBody(r)["session"].isNull());
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace varnix
