/*
 * Checks switching, deleting and path building on real files in a temporary folder. The fixture
 * replaces the desktop's window query, so a test can pretend that the game is open by setting one
 * flag. Most tests write a db.json by hand, call one of the actions and then compare the bytes on
 * disk or parse them again, because what stays untouched matters as much as what changes. The zip
 * name table needs no fixture.
 */
#include "mods/mod_actions.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "launch/game_state.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::touch;

// The marker keeps a missing file apart from an empty one in comparisons.
std::string fileText(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// The desktop reports no game window unless a test says so.
class ModChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this fixture, so TearDown has to put the old one back before the object
    // dies.
    saved_ = gameDesktop().windowVisible;
    gameDesktop().windowVisible = [this] { return gameWindow_; };
  }
  void TearDown() override { gameDesktop().windowVisible = saved_; }
  bool gameWindow_ = false;
  std::function<bool()> saved_;
  test::TempDir dir_;
};

TEST_F(ModChanges, WriteKeepsUnknownKeysDigitsAndMarkup) {
  // The values are picked to break under number conversion: 12345678901234567890 is beyond int64_t
  // and would lose digits as a double, while 1.10 and 1.50 would lose their final zero. The title
  // holds a backslash followed by "u003c" as text, which must not turn into "<".
  const std::string original =
      R"({"mods":{"a":{"fullpath":"/mods/a.zip","dateAdded":12345678901234567890,"modData":{"title":"<Fast> & \"Loud\" \\u003c"}}},)"
      R"("header":{"version":1.10,"zz":[1.50,2e3]},"other":{"k":null}})";
  touch(dir_ / "db.json", original);
  touch(dir_ / "a.zip", "x");
  // The entry has no "active" key yet, so this call has to add one.
  ASSERT_TRUE(setModActive(dir_.path(), "a", false));
  const std::string written = fileText(dir_ / "db.json");
  EXPECT_EQ(fileText(dir_ / "db.json.launcher-backup"), original);
  auto db = Json::parse(written);
  ASSERT_TRUE(db) << written;
  EXPECT_EQ((*db)["header"]["version"].numberText(), "1.10");
  EXPECT_EQ((*db)["header"]["zz"].items()[0].numberText(), "1.50");
  EXPECT_EQ((*db)["header"]["zz"].items()[1].numberText(), "2e3");
  EXPECT_EQ((*db)["mods"]["a"]["dateAdded"].numberText(), "12345678901234567890");
  EXPECT_EQ((*db)["mods"]["a"]["modData"]["title"].asString(), "<Fast> & \"Loud\" \\u003c");
  EXPECT_TRUE((*db)["other"].contains("k"));
  EXPECT_FALSE((*db)["mods"]["a"]["active"].asBool(true));
  // Keys sorted, two-space indent, markup written as it is, a final line break.
  EXPECT_TRUE(written.starts_with("{\n  \"header\": {")) << written;
  EXPECT_NE(written.find(R"("<Fast> & \"Loud\" \\u003c")"), std::string::npos) << written;
  EXPECT_TRUE(written.ends_with("}\n"));
  EXPECT_FALSE(fs::exists(dir_ / "db.json.tmp"));
}

TEST_F(ModChanges, NothingWrittenWhenNothingChanges) {
  const std::string original = R"({"mods":{"a":{"fullpath":"/mods/a.zip","active":false},"b":{"fullpath":"/mods/b.zip"}}})";
  touch(dir_ / "db.json", original);
  ASSERT_TRUE(setModActive(dir_.path(), "a", false));
  // "b" has no "active" key and already counts as on, so asking for on is no change.
  ASSERT_TRUE(setModActive(dir_.path(), "b", true));
  auto changed = setAllModsActive(dir_.path(), true);
  ASSERT_TRUE(changed);
  // Just "a" was off; had either call above rewritten the file, the backup compared at the end
  // could differ from the original.
  EXPECT_EQ(*changed, 1);
  const std::string once = fileText(dir_ / "db.json");
  EXPECT_NE(once, original);
  // Equal text alone would not reveal a rewrite with the same bytes; the time stamp taken here is
  // compared after two more calls.
  const auto time = fs::last_write_time(dir_ / "db.json");
  EXPECT_EQ(setAllModsActive(dir_.path(), true).value_or(-1), 0);
  // writeModDB itself leaves identical bytes alone.
  ASSERT_TRUE(writeModDB(dir_.path(), *Json::parse(once)));
  EXPECT_EQ(fileText(dir_ / "db.json"), once);
  EXPECT_EQ(fs::last_write_time(dir_ / "db.json"), time);
  EXPECT_EQ(fileText(dir_ / "db.json.launcher-backup"), original);
}

TEST_F(ModChanges, DamagedRegisterIsNeverOverwritten) {
  // Three kinds of damage: text cut off in the middle, valid JSON that is not an object, and a
  // complete object with something after it.
  for (const std::string& broken : {std::string(R"({"mods":{"a":)"), std::string("[1,2]"), std::string("{\"mods\":{}} x")}) {
    SCOPED_TRACE(broken);
    touch(dir_ / "db.json", broken);
    auto toggled = setModActive(dir_.path(), "a", false);
    ASSERT_FALSE(toggled);
    EXPECT_NE(toggled.error().find("db.json ist beschädigt"), std::string::npos) << toggled.error();
    EXPECT_FALSE(setAllModsActive(dir_.path(), false));
    // The write refuses by itself too, even for a caller that did not read the register first.
    auto written = writeModDB(dir_.path(), Json::object());
    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(dir_ / "db.json"), broken);
  }
}

TEST_F(ModChanges, ToggleRules) {
  touch(dir_ / "known.zip", "x");
  touch(dir_ / "fresh.zip", "x");
  touch(dir_ / "db.json", R"({"mods":{"known":{"fullpath":"/mods/known.zip"}}})");
  // The zip is on disk but has no register entry, and the entry is what decides.
  auto unknown = setModActive(dir_.path(), "fresh", false);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(),
            "Mod ist BeamNG noch nicht bekannt – einmal das Spiel starten, dann kann sie umgeschaltet werden.");

  const std::string before = fileText(dir_ / "db.json");
  // From here the replaced hook reports a window, so all three actions must stop before they touch
  // the register or the zip.
  gameWindow_ = true;
  auto refused = setModActive(dir_.path(), "known", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kGameRunningMessage);
  EXPECT_FALSE(setAllModsActive(dir_.path(), false));
  EXPECT_FALSE(deleteMod(dir_.path(), "known"));
  EXPECT_EQ(fileText(dir_ / "db.json"), before);
  EXPECT_TRUE(fs::exists(dir_ / "known.zip"));
}

TEST_F(ModChanges, AllOffLeavesMultiplayerModsAlone) {
  touch(dir_ / "db.json", R"({"mods":{
    "a":{"fullpath":"/mods/a.zip"},
    "b":{"fullpath":"/mods/b.zip","active":false},
    "c":{"fullpath":"/mods/repo/c.zip","active":"false"},
    "mp":{"fullpath":"/mods/Multiplayer/mp.zip","active":true},
    "bad":7}})");
  // "b" is already off, "mp" is passed over despite its capital letter, and "bad" is a number
  // instead of an object, so none of them adds to the count.
  auto changed = setAllModsActive(dir_.path(), false);
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, 2);  // a and c ("false" as text counts as on)
  auto db = *Json::parse(fileText(dir_ / "db.json"));
  EXPECT_FALSE(db["mods"]["a"]["active"].asBool(true));
  EXPECT_FALSE(db["mods"]["c"]["active"].asBool(true));
  EXPECT_TRUE(db["mods"]["mp"]["active"].asBool());
  EXPECT_EQ(db["mods"]["bad"].numberText(), "7");
}

TEST_F(ModChanges, DeleteRemovesFileFolderAndEntry) {
  touch(dir_ / "a.zip", "x");
  touch(dir_ / "unpacked/folder/vehicles/x/info.json", "{}");
  touch(dir_ / "db.json", R"({"mods":{"a":{"fullpath":"/mods/a.zip"},"folder":{"fullpath":"/mods/unpacked/folder/"}}})");
  ASSERT_TRUE(deleteMod(dir_.path(), "a"));
  // The stored path ends in a slash, and the folder still has to be found and removed with
  // everything in it.
  ASSERT_TRUE(deleteMod(dir_.path(), "folder"));
  EXPECT_FALSE(fs::exists(dir_ / "a.zip"));
  EXPECT_FALSE(fs::exists(dir_ / "unpacked/folder"));
  // Removal stops at the mod's own folder; the "unpacked" folder that held it stays, though now
  // empty.
  EXPECT_TRUE(fs::exists(dir_ / "unpacked"));
  auto db = *Json::parse(fileText(dir_ / "db.json"));
  EXPECT_TRUE(db["mods"].members().empty());
  EXPECT_EQ(deleteMod(dir_.path(), "a").error(), "Mod nicht gefunden");
}

TEST_F(ModChanges, DeleteNeverLeavesTheModsFolder) {
  // Two levels deep, so that ".." and "../.." both end inside the temporary folder, where a
  // victim.zip waits at each level to show a wrong deletion.
  const fs::path mods = dir_ / "user/mods";
  touch(dir_ / "victim.zip", "keep");
  touch(dir_ / "user/victim.zip", "keep");
  touch(dir_ / "outside/dir.zip/keep.txt", "keep");
  touch(mods / "ok.zip", "x");
  fs::create_directories(mods / "unpacked");
  // Links to a folder outside, where this system lets the test make them.
  const bool links = test::symlinksWork(dir_.path());
  if (links) {
    fs::create_directory_symlink(dir_ / "outside", mods / "linked");
    fs::create_directory_symlink(dir_ / "outside", mods / "unpacked/escape");
  }
  const std::string abs = (dir_ / "victim.zip").generic_string();  // no "\\" to escape in JSON
  touch(mods / "db.json", R"({"mods":{
    "up":{"fullpath":"/mods/../victim.zip"},
    "up2":{"fullpath":"/mods/../../victim.zip"},
    "back":{"fullpath":"/mods/..\\victim.zip"},
    "deep":{"fullpath":"/mods/repo/../../victim.zip"},
    "abs":{"fullpath":")" + abs + R"("},
    "link":{"fullpath":"/mods/linked/dir.zip/"},
    "self":{"fullpath":"/mods/."},
    "parent":{"fullpath":"/mods/.."}}})");
  for (const char* name : {"up", "up2", "back", "deep", "abs", "link", "self", "parent"}) {
    SCOPED_TRACE(name);
    auto removed = deleteMod(mods, name);
    ASSERT_FALSE(removed);
    // Either barrier will do: the listing may not offer such an entry at all, or the path check
    // turns it down.
    EXPECT_TRUE(removed.error() == "Ungültiger Mod-Pfad" || removed.error() == "Mod nicht gefunden") << removed.error();
  }
  EXPECT_TRUE(fs::exists(dir_ / "victim.zip"));
  EXPECT_TRUE(fs::exists(dir_ / "user/victim.zip"));
  EXPECT_TRUE(fs::exists(dir_ / "outside/dir.zip/keep.txt"));

  struct PathCase {
    const char* file;
    bool ok;
    bool throughLink = false;
  };
  // Neither "repo/x.zip" nor "unpacked/folder" exists here: the check judges where a path leads,
  // not whether something is there.
  const std::vector<PathCase> cases = {
      {"ok.zip", true},
      {"repo/x.zip", true},
      {"unpacked/folder", true},
      {"unpacked/escape", true, true},  // the link itself is inside; removing it removes the link
      {"../victim.zip", false},
      {"..\\victim.zip", false},
      {"repo/../../victim.zip", false},
      {"/etc/passwd", false},
      {"\\etc\\passwd", false},
      {"linked/dir.zip", false, true},
      {".", false},
      {"..", false},
      {"", false},
      {"unpacked/escape/dir.zip", false, true},
  };
  for (const auto& c : cases) {
    // Without the links, "linked/dir.zip" would be an ordinary path below the mods folder and
    // pass, so its expectation holds only with them.
    if (c.throughLink && !links) continue;
    auto full = modPathInside(mods, c.file);
    EXPECT_EQ(full.has_value(), c.ok) << c.file << " -> " << (full ? full->string() : full.error());
  }
  if (!links) return;
  // An unpacked mod that is a link to a folder elsewhere: only the link goes.
  touch(mods / "db.json", R"({"mods":{"escape":{"fullpath":"/mods/unpacked/escape/"}}})");
  ASSERT_TRUE(deleteMod(mods, "escape"));
  // symlink_status asks about the link itself; a plain exists would follow it and also be false
  // for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(mods / "unpacked/escape")));
  EXPECT_TRUE(fs::exists(dir_ / "outside/dir.zip/keep.txt"));
}

// The order of the steps shows in the odd rows. "folder/" loses everything up to the slash,
// becomes ".zip" and ends as "mod.zip". "x.zip." does not end in ".zip", so the extension is added
// after its last dot.
TEST(SafeZipName, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"..\\evil:name", "evil_name.zip"},
      {"Cool.ZIP", "Cool.ZIP"},
      {"dir/sub/My Mod", "My Mod.zip"},
      {"a<b>c|d?e*f\"g", "a_b_c_d_e_f_g.zip"},
      {std::string("tab\there"), "tab_here.zip"},
      {"", "mod.zip"},
      {".zip", "mod.zip"},
      {"...", "mod.zip"},
      {"folder/", "mod.zip"},
      {".hidden.zip", "hidden.zip"},
      {"x.zip.", "x.zip..zip"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(safeZipName(in), out) << in;
}

}  // namespace
}  // namespace varnix
