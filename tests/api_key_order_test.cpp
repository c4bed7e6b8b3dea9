// Every JSON answer of the running launcher: maps come with their keys in
// byte order, records in the order of their declared fields.
#include <gtest/gtest.h>

#include <set>

#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

using namespace std::chrono_literals;

// Objects at these places are records; "*" stands for any list index.
using RecordPlaces = std::set<std::string>;

void expectMapsSorted(const Json& j, const std::string& place, const RecordPlaces& records, const std::string& what) {
  if (j.isArray()) {
    for (const auto& item : j.items()) expectMapsSorted(item, place + "/*", records, what);
    return;
  }
  if (!j.isObject()) return;
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.members()) {
    keys.push_back(k);
    expectMapsSorted(v, place + "/" + k, records, what);
  }
  // Comes after the loop so that maps inside a record are still checked; a record is excused only
  // for its own keys.
  if (records.contains(place)) return;
  // std::string compares its characters as unsigned bytes: byte order.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << what << " at \"" << place << "\": " << j.dump().substr(0, 300);
}

// Unreadable JSON is reported here and comes back as a default Json, so callers check type or size
// before indexing.
Json answerOf(const HttpClientResponse& r) {
  const std::string text = r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body;
  auto j = Json::parse(text);
  EXPECT_TRUE(j) << text.substr(0, 200);
  return j ? *j : Json();
}

TEST(ApiKeyOrder, EveryMapAnswerIsInByteOrder) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir.path() / "install"});
  ASSERT_TRUE(made) << made.error();
  std::filesystem::create_directories(made->gameFolder / "ui" / "images");
  test::touch(made->gameFolder / "ui" / "images" / "logos.svg",
              "<g id=\"svg-bng-tech\">T</g><g id=\"svg-bng-drive\">D</g><g id=\"svg-bng-Z\">no</g>");
  // Started after the fake folders are filled, since its environment points it at them.
  test::LauncherProcess launcher(dir / "data", {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                                .env = {{"VRNX_GAMEPATH", made->gameFolder.string()},
                                                        {"VRNX_USERPATH", made->userFolder.string()}}});
  // Maps inside the settings record, written in no particular order.
  auto posted = launcher.post("/api/settings", R"({"paints":{"zz":"a","Zz":"b","aa":"c"},
      "envX":{"wind":1,"Fog":{"z":1,"a":2},"aux":true,"authors":false},"showAux":true})");
  ASSERT_EQ(posted.status, 200);

  // The minimap case needs the id of a listed level, so an empty list ends the test here.
  Json levels = answerOf(launcher.get("/api/levels"));
  ASSERT_GT(levels.size(), 0u);
  const std::string level = levels.items()[0]["id"].asString();

  struct Case {
    std::string method, path;
    RecordPlaces records;
  };
  const std::vector<Case> cases = {
      {"GET", "/api/status", {}},
      {"GET", "/api/settings", {""}},
      {"POST", "/api/settings", {""}},
      {"GET", "/api/levels", {}},
      {"GET", "/api/vehicles", {}},
      {"GET", "/api/logo", {}},
      {"GET", "/api/gamestate", {""}},
      {"GET", "/api/ingame", {"/ingame", "/game"}},
      {"GET", "/api/minimap?id=" + level, {"", "/spawns/*"}},
      {"GET", "/api/pausemetrics", {}},
      {"POST", "/api/launch", {}},
      {"POST", "/api/ingame", {}},
      {"GET", "/api/clearcache", {}},
      {"GET", "/api/rescan", {}},
  };
  // The status is traced but not asserted, so error answers are held to the same key order. The
  // settings POST sends "{}", and the checks below expect it to answer with the paints and envX
  // posted before.
  for (const auto& c : cases) {
    auto r = c.method == "GET" ? launcher.get(c.path) : launcher.post(c.path, "{}");
    SCOPED_TRACE(c.method + " " + c.path + " → " + std::to_string(r.status));
    ASSERT_TRUE(r.header("Content-Type").starts_with("application/json"));
    Json answer = answerOf(r);
    ASSERT_TRUE(answer.isObject() || answer.isArray());
    expectMapsSorted(answer, "", c.records, c.path);
    if (c.path == "/api/settings") {
      // The settings record keeps its declared order; its maps are sorted.
      ASSERT_GE(answer.members().size(), 3u);
      // Sorted by bytes, beammpPath would come first of these three, so this order shows the
      // declared one.
      EXPECT_EQ(answer.members()[0].first, "gamePath");
      EXPECT_EQ(answer.members()[1].first, "userPath");
      EXPECT_EQ(answer.members()[2].first, "beammpPath");
      // "Zz" leads because 'Z' is 0x5a and 'a' is 0x61; ignoring case would put "aa" first.
      EXPECT_EQ(answer["paints"].dump(), R"({"Zz":"b","aa":"c","zz":"a"})");
      // The nested Fog map is sorted as well, and "authors" precedes "aux" because t comes before
      // x.
      EXPECT_EQ(answer["envX"].dump(), R"({"Fog":{"a":2,"z":1},"authors":false,"aux":true,"wind":1})");
    }
    if (c.path == "/api/levels") {
      const auto& first = answer.items()[0].members();
      ASSERT_GE(first.size(), 2u);
      EXPECT_EQ(first[0].first, "authors");
      EXPECT_EQ(first[1].first, "aux");
    }
    if (c.method == "GET" && c.path == "/api/ingame") {
      ASSERT_FALSE(answer["ingame"].members().empty());
      // ingame is a record and starts with menuOpen, while the object around it is a map, where
      // "game" sorts before "ingame".
      EXPECT_EQ(answer["ingame"].members()[0].first, "menuOpen");
      EXPECT_EQ(answer.members()[0].first, "game");
    }
    if (c.path == "/api/gamestate") EXPECT_EQ(answer.members()[0].first, "phase");
  }
}

}  // namespace
}  // namespace varnix
