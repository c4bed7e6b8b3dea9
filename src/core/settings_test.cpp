/*
 * Pins down how settings are loaded, repaired, merged and saved, using a SettingsStore on a
 * temporary folder for each case. The load tests write a raw file first and then look at the
 * store's record, at the file itself and at the ".broken" copy. The merge tests need no store:
 * they run mergeSettings on the defaults and compare the JSON forms. Key order, file modes and the
 * number of members are checked too, so adding a settings field means updating the numbers here.
 */
#include "core/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/files.hpp"
#include "core/json_record.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// EXPECT_TRUE does not stop the test, so bad text is reported and a null Json is returned instead
// of dereferencing an empty result.
Json parsed(const std::string& text) {
  auto j = Json::parse(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json();
}

// The mask keeps the permission bits and drops the file type bits that st_mode also carries. Since
// st starts zeroed, a missing file normally shows up as mode 0 and fails the comparison.
unsigned modeOf(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Loading a missing file gives the defaults in memory, and only save() creates the file. An empty
// list or map is written as [] or {}, while spProfiles and envX stay null. Indexes 0 to 45 are the
// record's own keys, 46 is thumbCacheMB and 47 is modMaxBytes, which makes 48 members.
TEST(Settings, NewFileHoldsDefaultsAndRepairedValues) {
  test::TempDir dir;
  SettingsStore store(dir / "settings.json");
  store.load();
  EXPECT_FALSE(fs::exists(dir / "settings.json")) << "loading writes nothing";
  ASSERT_TRUE(store.save());
  Json file = parsed(*readFile(dir / "settings.json"));
  EXPECT_EQ(file["language"].asString(), "en");
  EXPECT_EQ(file["accent"].asString(), "#ff6b1a");
  EXPECT_EQ(file["themeV"].asInt(), 2);
  EXPECT_EQ(file["favorites"].dump(), "[]");
  EXPECT_EQ(file["paints"].dump(), "{}");
  EXPECT_TRUE(file["spProfiles"].isNull());
  EXPECT_TRUE(file["envX"].isNull());
  EXPECT_EQ(file["uiScale"].asInt(), 3);
  EXPECT_EQ(file["envTime"].asInt(), -1);
  EXPECT_EQ(file.members().front().first, "gamePath") << "declared field order";
  EXPECT_EQ(file.members()[45].first, "paints");
  EXPECT_EQ(file.members()[46].first, "thumbCacheMB") << "the thumbnail cap, after the record's own keys";
  EXPECT_EQ(file["thumbCacheMB"].asInt(), 1024);
  EXPECT_EQ(file.members().back().first, "modMaxBytes");
  EXPECT_EQ(file.members().size(), 48u);
  EXPECT_EQ(modeOf(dir / "settings.json"), 0600u) << "the file holds the BeamMP keys";
}

// The cases show that themeV 1 puts the accent back to its default while themeV 2 keeps it. They
// also test the edges of uiScale: 1 and 6 are kept, 0 and 7 become 3. A null list, map or language
// turns into its default, and an unknown key does no harm. None of these repairs counts as a
// broken file, so no ".broken" copy may appear.
TEST(Settings, LoadRepairs) {
  struct Case {
    const char* file;
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {R"({"themeV":1,"accent":"#00ff00"})", "accent", R"("#ff6b1a")"},
      {R"({"themeV":2,"accent":"#00ff00"})", "accent", R"("#00ff00")"},
      {R"({"themeV":2,"uiScale":0})", "uiScale", "3"},
      {R"({"themeV":2,"uiScale":7})", "uiScale", "3"},
      {R"({"themeV":2,"uiScale":1})", "uiScale", "1"},
      {R"({"themeV":2,"uiScale":6})", "uiScale", "6"},
      {R"({"favorites":null})", "favorites", "[]"},
      {R"({"paints":null})", "paints", "{}"},
      {R"({"language":null})", "language", R"("en")"},
      {R"({"unknown":1,"language":"fr"})", "language", R"("fr")"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileDirect(dir / "settings.json", c.file));
    SettingsStore store(dir / "settings.json");
    store.load();
    EXPECT_EQ(toJson(store.get())[c.key].dump(), c.want) << c.file;
    EXPECT_FALSE(fs::exists(dir / "settings.json.broken")) << c.file;
  }
}

// Valid JSON of the wrong shape, such as a text for uiScale or an array at the top, is treated
// like text that does not parse: the defaults apply and the bytes are kept in a copy readable by
// the owner only.
TEST(Settings, UnreadableFileIsKeptAsBrokenCopy) {
  for (const char* bad : {"not json at all", R"({"uiScale":"big"})", R"({"favorites":"x"})", "[1,2]", "{\"a\":"}) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileDirect(dir / "settings.json", bad));
    SettingsStore store(dir / "settings.json");
    store.load();
    EXPECT_EQ(store.get().Language, "en") << bad;
    EXPECT_EQ(*readFile(dir / "settings.json.broken"), bad);
    EXPECT_EQ(modeOf(dir / "settings.json.broken"), 0600u);
    EXPECT_EQ(*readFile(dir / "settings.json"), bad) << "nothing is written back at load";
  }
}

// A merge touches only the keys that are present and refuses the whole change when one value has
// the wrong type, with the key named in the error. Unlike loading, it turns null into the zero
// value, not the default.
TEST(Settings, MergeRules) {
  const Settings base = defaultSettings();
  {
    auto s = mergeSettings(base, parsed(R"({"language":"de"})"));
    ASSERT_TRUE(s);
    Settings want = base;
    want.Language = "de";
    EXPECT_EQ(toJson(*s).dump(), toJson(want).dump()) << "only the language changes";
  }
  {
    auto s = mergeSettings(base, parsed(R"({"uiScale":"gross"})"));
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("uiScale"), std::string::npos);
  }
  for (const char* bad : {R"({"uiScale":2.5})", R"({"skipIntro":"yes"})", R"({"favorites":[1]})",
                          R"({"paints":{"a":1}})", R"({"envX":[1]})"}) {
    EXPECT_FALSE(mergeSettings(base, parsed(bad))) << bad;
  }
  {
    auto s = mergeSettings(base, parsed(R"({"uiScale":9,"noSuchKey":true})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->UIScale, 9) << "no range check on POST";
    EXPECT_EQ(toJson(*s).find("noSuchKey"), nullptr);
  }
  {
    Settings withMaps = base;
    withMaps.PaintIndex = std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}};
    withMaps.EnvX = std::map<std::string, Json>{{"gravity", Json(-9.81)}, {"fog", Json(0.1)}};
    auto s = mergeSettings(withMaps, parsed(R"({"paints":{"c":"3"},"envX":{"fog":0.5}})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(toJson(s->PaintIndex).dump(), R"({"c":"3"})") << "objects are replaced, not merged";
    EXPECT_EQ(toJson(s->EnvX).dump(), R"({"fog":0.5})");
  }
  {
    auto s = mergeSettings(base, parsed(R"({"language":null,"favorites":null})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Language, "") << "null gives the zero value";
    EXPECT_FALSE(s->Favorites.has_value());
  }
}

// update() writes the file without a separate save(), which the second store proves by reading it
// back. Dereferencing Favorites works here because load() left an empty list there, not an unset
// one.
TEST(Settings, UpdateSavesAndCopiesAreIndependent) {
  test::TempDir dir;
  SettingsStore store(dir / "settings.json");
  store.load();
  store.update([](Settings& s) { s.Favorites->push_back("1.2.3.4:30814"); });
  Settings copy = store.get();
  copy.Favorites->push_back("changed only in the copy");
  EXPECT_EQ(store.get().Favorites->size(), 1u);
  SettingsStore reread(dir / "settings.json");
  reread.load();
  EXPECT_EQ(reread.get().Favorites->at(0), "1.2.3.4:30814");
}

// The parent folder does not exist and the store does not create it, so save() returns false,
// while the change made by update() still shows in get().
TEST(Settings, SaveFailureKeepsTheChangeInMemory) {
  test::TempDir dir;
  SettingsStore store(dir / "missing-folder" / "settings.json");
  store.load();
  store.update([](Settings& s) { s.Language = "ru"; });
  EXPECT_EQ(store.get().Language, "ru");
  EXPECT_FALSE(store.save());
}

}  // namespace
}  // namespace varnix
