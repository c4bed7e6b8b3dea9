/*
 * Checks how game settings travel from a defaults file to two user files and back. The fixture
 * builds a temporary game folder whose defaults.json pairs a storage kind with a default value;
 * storeGameSettings uses that kind to put a posted value into the cloud file, the local file or
 * neither, and gameSettingsValues layers defaults, cloud and local into one view. File contents
 * are compared as text, so key order, indentation and number spelling count as behaviour. The test
 * at the end covers readKV and uses no fixture.
 */
#include "tuning/gamesettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;

std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

Json parsed(const std::string& text) { return Json::parse(text).value(); }

class GameSettings : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so dir must stay ahead of the paths built from
  // it.
  TempDir dir;
  fs::path game = dir / "game";
  fs::path user = dir / "user";
  GameSettingsPaths paths = gameSettingsPaths(user);

  void SetUp() override {
    // The comment and the trailing comma make this relaxed JSON; a strict parser alone could not
    // deliver these defaults.
    touch(game / "settings" / "defaults.json", R"({
      // the game's description of its settings
      "GraphicShadowsQuality": ["local", "High"],
      "cameraDriverFov": ["cloud", 65],
      "SessionOnly": ["discard", 1],
      "Broken": [],
      "NotAnArray": 3,
    })");
  }
  JSONMap defaults() { return settingDefaults(game); }
  // ASSERT_TRUE inside a helper leaves only the helper: after a failed store the calling test
  // still runs on.
  void post(const std::string& body) {
    auto stored = storeGameSettings(defaults(), paths, parsed(body));
    ASSERT_TRUE(stored) << stored.error();
  }
};

TEST_F(GameSettings, DefaultsKeepOnlyNonEmptyArraysAndKindsAreText) {
  const JSONMap d = defaults();
  // Of five entries, the empty array and the bare 3 drop out.
  EXPECT_EQ(d.size(), 3u);
  EXPECT_FALSE(d.contains("Broken"));
  EXPECT_FALSE(d.contains("NotAnArray"));
  EXPECT_EQ(storageKind(d.at("cameraDriverFov")), "cloud");
  // The kind is the first element as text, whatever its scalar type; an object there gives an
  // empty kind.
  EXPECT_EQ(storageKind(parsed("[7, 1]")), "7");
  EXPECT_EQ(storageKind(parsed("[true]")), "true");
  EXPECT_EQ(storageKind(parsed("[{}, 1]")), "");
  EXPECT_TRUE(settingDefaults(dir / "nowhere").empty());
  EXPECT_TRUE(settingDefaults("").empty());
  EXPECT_TRUE(gameSettingsPaths("").local.empty());
}

TEST_F(GameSettings, ViewLayersDefaultsCloudAndLocal) {
  touch(paths.cloud, R"({"cameraDriverFov": 80, "Shared": "cloud"})");
  touch(paths.local, R"({"Shared": "local", "GraphicShadowsQuality": "Ultra"})");
  const Json view = gameSettingsValues(defaults(), paths);
  // 80 replaces the default 65, "Shared" stands in both files and local wins, and SessionOnly
  // falls back to its default 1.
  EXPECT_EQ(view.dump(),
            R"({"GraphicShadowsQuality":"Ultra","SessionOnly":1,"Shared":"local","cameraDriverFov":80})");
  // A damaged file contributes nothing and causes no error.
  touch(paths.local, "{ not json");
  EXPECT_EQ(gameSettingsValues(defaults(), paths)["Shared"].asString(), "cloud");
}

TEST_F(GameSettings, PostStoresByKindSortedWithBackupAndKeepsNumberText) {
  touch(paths.local, R"({"zeta": 1, "GraphicShadowsQuality": "High", "alpha": 1.0})");
  const std::string before = slurp(paths.local);
  // SessionOnly has the kind "discard" and reaches neither file; uiScale has no default and goes
  // to the local file.
  post(R"({"GraphicShadowsQuality": "Ultra", "cameraDriverFov": 2.50, "SessionOnly": 5, "uiScale": 2.50})");
  // Stored keys that the request does not name survive. Sorting is by character code, so "G" comes
  // before "a".
  EXPECT_EQ(slurp(paths.local),
            "{\n  \"GraphicShadowsQuality\": \"Ultra\",\n  \"alpha\": 1.0,\n  \"uiScale\": 2.50,\n  \"zeta\": 1\n}");
  EXPECT_EQ(slurp(fs::path(paths.local.string() + ".launcher-backup")), before);
  EXPECT_EQ(slurp(paths.cloud), "{\n  \"cameraDriverFov\": 2.50\n}");
  // A new file gets no backup.
  EXPECT_FALSE(fs::exists(paths.cloud.string() + ".launcher-backup"));
  EXPECT_EQ(slurp(paths.local).find("SessionOnly"), std::string::npos);
}

TEST_F(GameSettings, RequestsThatChangeNothingWriteNothing) {
  touch(paths.local, R"({"a": 1})");
  // The old backup serves as a probe: any rewrite of the local file would replace it.
  touch(paths.local.string() + ".launcher-backup", "older backup");
  // An empty request, a value that is discarded, and a value equal to the stored one.
  for (const char* body : {"{}", R"({"SessionOnly": 3})", R"({"a": 1})"}) {
    post(body);
    EXPECT_EQ(slurp(paths.local), R"({"a": 1})") << body;
    EXPECT_EQ(slurp(paths.local.string() + ".launcher-backup"), "older backup") << body;
    EXPECT_FALSE(fs::exists(paths.cloud)) << body;
  }
}

TEST_F(GameSettings, BlankAndRelaxedFilesAreRewrittenStrictWithTheOldTextKept) {
  for (const std::string& old : {std::string(" \n\t"), std::string("{\n // comment\n \"a\": 1,\n}")}) {
    touch(paths.local, old);
    post(R"({"b": true})");
    auto values = readJSONMapChecked(paths.local);
    ASSERT_TRUE(values) << values.error();
    EXPECT_TRUE(Json::parse(slurp(paths.local))) << slurp(paths.local);
    EXPECT_EQ(slurp(paths.local.string() + ".launcher-backup"), old);
  }
}

TEST_F(GameSettings, DamagedFileIsNeverOverwritten) {
  for (const fs::path& damaged : {paths.local, paths.cloud}) {
    // Without this, the damaged local file of the first round would still be there and could cause
    // the second round's error.
    fs::remove_all(user);
    touch(damaged, "{\"a\": [1, 2");
    // "x" belongs to the local file and cameraDriverFov to the cloud file, so the request concerns
    // the damaged file in both rounds.
    auto stored = storeGameSettings(defaults(), paths, parsed(R"({"x": 1, "cameraDriverFov": 70})"));
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "settings.json ist beschädigt und wird nicht überschrieben");
    EXPECT_EQ(slurp(damaged), "{\"a\": [1, 2");
    EXPECT_FALSE(fs::exists(damaged.string() + ".launcher-backup"));
  }
}

TEST(ReadKV, KeysInOrderLastValueWinsAndLongLinesEndTheRead) {
  TempDir dir;
  touch(dir / "a.cfg", "# comment\n enabled = 1 \n=skipped\nnoequals\npreset=K\r\nenabled=0\n");
  KVFile kv = readKV(dir / "a.cfg");
  EXPECT_TRUE(kv.opened);
  EXPECT_TRUE(kv.complete);
  // keys lists each occurrence in file order, while values keeps the last one: "enabled" is 1
  // first, then 0.
  EXPECT_EQ(kv.keys, (std::vector<std::string>{"enabled", "preset", "enabled"}));
  EXPECT_EQ(kv.values["enabled"], "0");
  EXPECT_EQ(kv.values["preset"], "K");
  touch(dir / "long.cfg", "a=1\nb=" + std::string(70000, 'x') + "\nc=3\n");
  kv = readKV(dir / "long.cfg");
  EXPECT_FALSE(kv.complete);
  // The 70000-character line ends the read: "a" before it is kept, "c" after it is not reached.
  EXPECT_EQ(kv.keys, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(readKV(dir / "missing.cfg").opened);
}

}  // namespace
}  // namespace varnix
