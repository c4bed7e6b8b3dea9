/*
 * Pins down which texts count as a settings map and what a rewrite leaves on disk. The parse table
 * works on strings alone; the other tests write into a temporary folder and compare files byte for
 * byte, including the backup and the untouched damaged file. Error texts are compared literally,
 * so a change of wording in parseJSONMap shows up here.
 */
#include "tuning/json_map.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// A failed read yields a marker text, so a comparison fails with a readable message.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

TEST(JsonMap, ParseTable) {
  struct Case {
    std::string contents;
    bool ok;
    std::string keys;  // the map's keys joined by ","
  };
  // The last four rows are refused: two are complete JSON but no object, two are not JSON at all.
  const Case cases[] = {
      {"", true, ""},
      {" \n\t ", true, ""},
      {R"({"a":1,"b":{"c":[1,2]}})", true, "a,b"},
      {R"({"a":1} trailing words)", true, "a"},                     // text after the first value is not looked at
      {R"({"s":"} { \" ]"} {)", true, "s"},                         // braces inside texts
      {"{\n // comment\n a = 1,\n \"b\": 2,\n}", true, "a,b"},      // the game's relaxed form
      {R"({"a":1,"a":2})", true, "a"},
      {"[1,2]", false, ""},
      {"\"text\"", false, ""},
      {"{\"a\":", false, ""},
      {"garbage", false, ""},
  };
  for (const auto& c : cases) {
    // The path is not opened; its base name only serves the error message.
    auto m = parseJSONMap(c.contents, "/x/settings.json");
    ASSERT_EQ(m.has_value(), c.ok) << c.contents;
    if (!c.ok) {
      EXPECT_EQ(m.error(), "settings.json ist beschädigt und wird nicht überschrieben");
      continue;
    }
    std::string keys;
    // The map iterates in key order, so the joined text does not depend on the order in the input.
    for (const auto& [k, v] : *m) keys += (keys.empty() ? "" : ",") + k;
    EXPECT_EQ(keys, c.keys) << c.contents;
  }
  EXPECT_EQ((*parseJSONMap(R"({"a":1,"a":2})", "f.json"))["a"].numberText(), "2") << "the last of a repeated key";
}

TEST(JsonMap, RoundTripKeepsNumberTextsAndSortsKeys) {
  test::TempDir dir;
  const fs::path file = dir / "sub" / "cloud" / "settings.json";
  // Number spellings such as 1.0, 1e3 and -0.50 would be lost if they passed through a double.
  auto m = parseJSONMap(R"({"z":1.0,"a":{"y":10,"b":1e3,"x":-0.50},"t":"<a&b>","n":null,"l":[2.50,true]})", file);
  ASSERT_TRUE(m);
  ASSERT_TRUE(writeJSONMap(file, *m)) << "folders are created";
  EXPECT_EQ(slurp(file),
            "{\n"
            "  \"a\": {\n"
            "    \"b\": 1e3,\n"
            "    \"x\": -0.50,\n"
            "    \"y\": 10\n"
            "  },\n"
            "  \"l\": [\n"
            "    2.50,\n"
            "    true\n"
            "  ],\n"
            "  \"n\": null,\n"
            "  \"t\": \"\\u003ca\\u0026b\\u003e\",\n"
            "  \"z\": 1.0\n"
            "}");
  // A second round through reader and writer must reach the same bytes, which shows that the
  // escapes and number texts are read back unchanged.
  auto again = readJSONMapChecked(file);
  ASSERT_TRUE(again);
  ASSERT_TRUE(writeJSONMap(dir / "again.json", *again));
  EXPECT_EQ(slurp(dir / "again.json"), slurp(file)) << "read and written again, byte for byte";
  if (!test::onWindows()) {
    // These bits are 0644, the mode that replaceMapFile passes on; they do not carry over to
    // Windows.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
}

TEST(JsonMap, RewriteKeepsTheOldBytesAsBackup) {
  test::TempDir dir;
  const fs::path file = dir / "game-state.json";
  // Comment and trailing comma make this readable only in the relaxed form, so the backup must
  // hold the original bytes and not a normalised text.
  const std::string old = "{ // the game's own\n \"levels\": {}, }";
  test::touch(file, old);
  test::touch(dir / "game-state.json.launcher-backup", "older backup");
  // The given map replaces the file's contents as a whole: "levels" is not merged in.
  ASSERT_TRUE(writeJSONMap(file, {{"k", Json("v")}}));
  EXPECT_EQ(slurp(file), "{\n  \"k\": \"v\"\n}");
  EXPECT_EQ(slurp(dir / "game-state.json.launcher-backup"), old);
  EXPECT_FALSE(fs::exists(dir / "game-state.json.tmp"));
}

TEST(JsonMap, DamagedFileIsNeverOverwritten) {
  test::TempDir dir;
  const fs::path file = dir / "settings.json";
  test::touch(file, "{\"half\": [1, 2");
  auto read = readJSONMapChecked(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "settings.json ist beschädigt und wird nicht überschrieben");
  auto written = writeJSONMap(file, {{"k", Json(1)}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "settings.json ist beschädigt und wird nicht überschrieben");
  EXPECT_EQ(slurp(file), "{\"half\": [1, 2");
  // The refusal comes before the backup step, so no backup appears either.
  EXPECT_FALSE(fs::exists(dir / "settings.json.launcher-backup"));
}

TEST(JsonMap, MissingIsEmptyButUnreadableIsAnError) {
  test::TempDir dir;
  auto missing = readJSONMapChecked(dir / "none.json");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  // A folder exists but cannot be read as a file, which must not pass for "no settings yet".
  fs::create_directories(dir / "folder.json");
  EXPECT_FALSE(readJSONMapChecked(dir / "folder.json")) << "a folder in the file's place is no empty map";
}

}  // namespace
}  // namespace varnix
