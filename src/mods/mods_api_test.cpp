/*
 * Checks that the mods list answer, joined from cached parts and compressed, equals a plain
 * serialisation of the whole tree byte for byte. One helper builds that plain text from listMods,
 * the other sends a GET through handleMods and unpacks the body. The fixture leads both to a
 * temporary user folder and replaces the game window check by a flag. The handler's cache outlives
 * a request, so the test asks, asks again unchanged, then changes files and asks once more.
 */
#include "mods/mods_api.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/detect.hpp"
#include "core/json_record.hpp"
#include "launch/game_state.hpp"
#include "mods/moddb.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::touch;

// The list answer as one tree, the way it was first written: what the
// answer built from kept parts must equal byte for byte.
std::string listAsOneTree() {
  auto mods = listMods();
  EXPECT_TRUE(mods);
  Json list = Json::array();
  for (const ModInfo& mod : *mods) list.push(toJson(mod));
  Json out = Json::object();
  // The order of these calls does not matter, because dumpMapsSorted sorts the keys.
  out.set("mods", std::move(list));
  out.set("dir", modsDir());
  out.set("gameRunning", gameDesktop().windowVisible());
  return out.dumpMapsSorted() + "\n";
}

std::string listAnswerText() {
  Request req;
  req.method = "GET";
  Response res;
  handleMods(req, res);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.headers.get("Content-Encoding"), "gzip");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  return test::gunzip(res.body);
}

class ModsListAnswer : public ::testing::Test {
 protected:
  // handleMods takes no folder, so the environment is what leads modsDir() to the temporary one.
  void SetUp() override {
    ::setenv("VRNX_USERPATH", (dir_.path() / "user").c_str(), 1);
    saved_ = gameDesktop().windowVisible;
    // Reads the flag at each call, so a test can start the game halfway through. It captures the
    // fixture, so TearDown must put the old function back before the fixture is gone.
    gameDesktop().windowVisible = [this] { return gameWindow_; };
  }
  void TearDown() override {
    gameDesktop().windowVisible = saved_;
    ::unsetenv("VRNX_USERPATH");
  }
  fs::path mods() const { return dir_.path() / "user" / "mods"; }
  bool gameWindow_ = false;
  std::function<bool()> saved_;
  test::TempDir dir_;
};

TEST_F(ModsListAnswer, SameBytesAsTheWholeTreeThroughEveryKindOfChange) {
  // The title mixes an accent, markup characters and quotes, because escaping is where joined text
  // could differ from the tree.
  touch(mods() / "db.json",
        R"({"mods":{"b_car":{"fullpath":"/mods/b_car.zip","active":false,"modData":{"title":"Été <b> & \"Car\"",)"
        R"("rating_avg":4.25,"download_count":1.5e3}},"zero":{"fullpath":"/mods/zero.zip","stat":{"filesize":0}},)"
        R"("gone":{"fullpath":"/mods/gone.zip"},"mp":{"fullpath":"/mods/multiplayer/mp.zip","modData":{"title":"a"}}}})");
  touch(mods() / "b_car.zip", "PK");
  touch(mods() / "zero.zip", "12345");
  touch(mods() / "New_Thing.zip", "abc");
  touch(mods() / "multiplayer" / "mp.zip", "x");
  fs::create_directories(mods() / "unpacked" / "Loose");
  // A link with no target: the name ends in ".zip", but no file stands behind it.
  fs::create_symlink(mods() / "nowhere.zip", mods() / "dangling.zip");

  const std::string first = listAnswerText();
  EXPECT_EQ(first, listAsOneTree());
  EXPECT_NE(first.find("\"name\":\"zero\""), std::string::npos);
  EXPECT_EQ(first.find("\"name\":\"gone\""), std::string::npos);
  EXPECT_EQ(first.find("dangling"), std::string::npos);
  EXPECT_EQ(listAnswerText(), first);  // parts kept, same bytes

  // A file grows, a register entry changes, a file goes, the game starts.
  touch(mods() / "zero.zip", "1234567890");
  // Rewrites the register without "mp" and "gone" and switches b_car on, so its kept text no
  // longer fits.
  touch(mods() / "db.json",
        R"({"mods":{"b_car":{"fullpath":"/mods/b_car.zip","active":true,"modData":{"title":"Été <b> & \"Car\""}},)"
        R"("zero":{"fullpath":"/mods/zero.zip","stat":{"filesize":0}}}})");
  fs::remove(mods() / "New_Thing.zip");
  gameWindow_ = true;
  const std::string second = listAnswerText();
  EXPECT_NE(second, first);
  EXPECT_EQ(second, listAsOneTree());
  EXPECT_NE(second.find("\"gameRunning\":true"), std::string::npos);
  // The register's filesize of 0 does not count, so the size is that of the file, now 10 bytes.
  // The comma keeps a longer number such as 100 from matching.
  EXPECT_NE(second.find("\"size\":10,"), std::string::npos);
}

}  // namespace
}  // namespace varnix
