/*
 * Exercises the path, search, read and list functions on a real temporary tree, without going
 * through the HTTP handlers. The fixture puts the game and user folders side by side with a file
 * outside both, so that each way out has something to reach. Cases that need links run only where
 * the system allows creating them.
 */
#include "services/debug_api.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// The word "findme" is planted in both folders and in secret.txt outside, so a search that strays
// shows up as an extra result line.
class DebugFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = dir_ / "game";
    user_ = dir_ / "user";
    test::touch(game_ / "lua" / "ge" / "main.lua", "local a = 1\n-- findme here\nreturn a\n");
    test::touch(game_ / "lua" / "ge" / "main.luac", "findme compiled\n");
    test::touch(game_ / "readme.txt", "line one\nline two\nline three\n");
    test::touch(user_ / "settings" / "settings.json", "{\"findme\": true}\n");
    test::touch(dir_ / "secret.txt", "findme outside\n");
    fs::create_directories(game_ / "empty");
    // Links to a file and a folder outside, where this system lets the test make them.
    links_ = test::symlinksWork(dir_.path());
    if (links_) {
      fs::create_symlink(dir_ / "secret.txt", game_ / "lua" / "link.lua");
      // Points at the parent of game_, so following it would reach secret.txt and also lead back
      // into the game folder.
      fs::create_directory_symlink(dir_.path(), game_ / "up");
    }
  }
  std::optional<DebugPath> resolve(const std::string& p) { return resolveDebugPath(game_.string(), user_.string(), p); }

  test::TempDir dir_;
  fs::path game_, user_;
  bool links_ = false;
};

TEST_F(DebugFiles, SwitchIsOnOnlyWithTheExactWordOn) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"on", true}, {"  on\n", true}, {"ON", false}, {"yes", false}, {"", false}, {"on on", false}};
  for (const auto& [content, want] : cases) {
    // Each case starts without the file, so the nullopt case really tests its absence.
    fs::remove(dir_ / "debug.flag");
    if (content) test::touch(dir_ / "debug.flag", *content);
    EXPECT_EQ(debugFlagOn(dir_.path()), want) << content.value_or("(no file)");
  }
}

TEST_F(DebugFiles, PathsStayInsideTheirBaseWithLinksResolved) {
  struct Case {
    std::string p;
    std::optional<fs::path> want;
    bool throughLink = false;
  };
  const std::vector<Case> cases = {
      {"", game_},
      {"lua/ge/main.lua", game_ / "lua" / "ge" / "main.lua"},
      {"lua\\ge\\main.lua", game_ / "lua" / "ge" / "main.lua"},
      {"user:settings/settings.json", user_ / "settings" / "settings.json"},
      {"user:", user_},
      {"lua/../readme.txt", game_ / "readme.txt"},
      {"..", std::nullopt},
      {"../secret.txt", std::nullopt},
      {"..\\secret.txt", std::nullopt},
      {"lua/../../secret.txt", std::nullopt},
      {"user:../secret.txt", std::nullopt},
      {"user:..\\game\\readme.txt", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"lua/link.lua", std::nullopt, true},   // a link to a file outside
      {"up/secret.txt", std::nullopt, true},  // through a linked folder
      {"up", std::nullopt, true},
  };
  for (const auto& c : cases) {
    if (c.throughLink && !links_) continue;
    auto got = resolve(c.p);
    if (!c.want) {
      EXPECT_FALSE(got) << c.p << " -> " << (got ? got->path.string() : "");
    } else {
      ASSERT_TRUE(got) << c.p;
      // The expectation is resolved too, because the temporary folder itself may be reached
      // through a link.
      EXPECT_EQ(got->path, fs::weakly_canonical(*c.want)) << c.p;
    }
  }
  // Each base is needed just for its own kind of path, so the other one being set does not help.
  EXPECT_FALSE(resolveDebugPath("", user_.string(), "readme.txt"));
  EXPECT_FALSE(resolveDebugPath(game_.string(), "", "user:settings"));
}

TEST_F(DebugFiles, GrepFindsInsideOnlyWithExtensionsAndLimits) {
  auto base = resolve("");
  ASSERT_TRUE(base);
  auto all = debugGrep(*base, {.pattern = "findme"});
  ASSERT_TRUE(all);
  // The linked file outside is never searched, and neither is the linked folder.
  EXPECT_EQ(*all, (std::vector<std::string>{"lua/ge/main.lua:2: -- findme here", "lua/ge/main.luac:1: findme compiled"}));
  // main.luac also contains the word but ends in ".luac", so the filter drops it.
  auto lua = debugGrep(*base, {.pattern = "findme", .extensions = "lua"});
  EXPECT_EQ(*lua, std::vector<std::string>{"lua/ge/main.lua:2: -- findme here"});
  // Three lines of readme.txt match; the limit stops after the first.
  auto one = debugGrep(*base, {.pattern = "line", .max = 1});
  EXPECT_EQ(one->size(), 1u);
  auto ctx = debugGrep(*base, {.pattern = "two", .ctx = 2});
  EXPECT_EQ(*ctx, std::vector<std::string>{"readme.txt:2: e two"});
  EXPECT_FALSE(debugGrep(*base, {.pattern = "("}));

  // A context of 100000 is held at 20000 characters on each side.
  test::touch(game_ / "long.txt", std::string(30000, 'a') + "X" + std::string(30000, 'b') + "\n");
  auto capped = debugGrep(*base, {.pattern = "X", .extensions = "txt", .ctx = 100000});
  ASSERT_EQ(capped->size(), 1u);
  // 20000 bytes before, the X itself and 20000 after make 40001, behind the file name and line
  // number.
  EXPECT_EQ((*capped)[0].size(), std::string("long.txt:1: ").size() + 40001);
}

TEST_F(DebugFiles, ReadAndListAnswerWhatExists) {
  auto file = resolve("readme.txt");
  EXPECT_EQ(*debugRead(*file, 0, 2), "1: line one\n2: line two\n");
  // A count of 0 means 200. The file ends in a newline, so an empty fourth line is shown.
  EXPECT_EQ(*debugRead(*file, 3, 0), "3: line three\n4: \n");
  // Starting past the end is an empty answer, not an error; a missing file, below, is an error.
  EXPECT_EQ(*debugRead(*file, 40, 5), "");
  test::touch(game_ / "wide.txt", std::string(2500, 'w'));
  EXPECT_EQ(*debugRead(*resolve("wide.txt"), 1, 1), "1: " + std::string(2000, 'w') + " …\n");
  EXPECT_FALSE(debugRead(*resolve("missing.txt"), 1, 1));

  auto names = debugList(*resolve(""));
  // 29 is 9 + 9 + 11 bytes, newlines included; wide.txt was written earlier in this test.
  std::vector<std::string> want{"empty/", "lua/", "readme.txt 29", "wide.txt 2500"};
  // "up" sorts before "wide.txt" and has no slash, because it leads out of the base. The other
  // link lies inside lua and does not appear at this level.
  if (links_) want.insert(want.begin() + 3, "up");
  EXPECT_EQ(names, want);
  EXPECT_TRUE(debugList(*resolve("empty")).empty());
}

}  // namespace
}  // namespace varnix
