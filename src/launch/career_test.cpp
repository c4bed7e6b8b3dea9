/*
 * Tests how career profile names are judged and how profiles are found on disk. Tables of names go
 * through validProfileName, trimSpace and sameProfileName; the listing tests build save trees in a
 * temporary directory and read them back. careerDirs supplies the two save folders, and their
 * order decides which copy of a profile wins. listCareerProfiles and careerSaveDir are checked
 * against the same trees, because both must pick the same folder when a name exists in several
 * spellings.
 */
#include "launch/career.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

TEST(CareerNames, PatternInEveryScript) {
  // Letters and digits outside ASCII pass, while dots, slashes, colons, tabs, emoji and malformed
  // UTF-8 fail. The length limit sits between 40 and 41 characters.
  const std::pair<std::string, bool> cases[] = {
      {"Test", true},
      {"Meine Karriere_2-b", true},
      {"Мой профиль", true},
      {"東京 レース 2", true},
      {"٣ عربي", true},
      {std::string(40, 'a'), true},
      {std::string(41, 'a'), false},
      // 40 characters of three bytes each: characters count, not bytes.
      {[] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "東";
         return s;
       }(),
       true},
      {"", false},
      {"a/b", false},
      {"..", false},
      {"a.b", false},
      {"a:b", false},
      {"tab\there", false},
      {"car 🚗", false},
      {"\xff\xfe", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(validProfileName(name), valid) << name;
  EXPECT_EQ(trimSpace("  Test \t"), "Test");
  EXPECT_TRUE(validProfileName(trimSpace("  Test  ")));

  // Case folding has to reach beyond ASCII, so Cyrillic and accented Greek pairs must match too.
  const std::tuple<std::string, std::string, bool> same[] = {
      {"Test", "tEST", true}, {"Мой профиль", "МОЙ ПРОФИЛЬ", true}, {"Ωμέγα", "ΩΜΈΓΑ", true}, {"Test", "Test2", false},
      {"a.b", "aXb", false},  // no pattern characters leak through
      {"東京", "東京", true},
  };
  for (const auto& [a, b, want] : same) EXPECT_EQ(sameProfileName(a, b), want) << a << " / " << b;
}

// last_write_time takes a file_clock time, whose epoch need not be the Unix one, so the seconds
// are converted through sys_time.
void setTime(const fs::path& p, int64_t unixSeconds) {
  fs::last_write_time(p,
                      std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unixSeconds))));
}

TEST(CareerListing, FoldersSlotsAndOrder) {
  // Folder times cannot be set through the C runtime on Windows.
  if (test::onWindows()) GTEST_SKIP() << "sets folder times";
  test::TempDir dir;
  const auto dirs = careerDirs(dir.path());
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], dir / "settings/cloud/saves/career");
  EXPECT_EQ(dirs[1], dir / "saves/career");
  EXPECT_TRUE(careerDirs(fs::path()).empty());

  // "Test" lives in both folders (in another spelling in the second): listed
  // once, from the first. "Alpha" only in the second, with two slots.
  test::touch(dirs[0] / "Test/autosave1/info.json", "{}");
  test::touch(dirs[0] / "Test/notaslot/x.json", "{}");
  test::touch(dirs[1] / "test/autosave1/info.json", "{}");
  test::touch(dirs[1] / "test/autosave2/info.json", "{}");
  test::touch(dirs[1] / "Alpha/autosave1/info.json", "{}");
  test::touch(dirs[1] / "Alpha/AutoSave7/info.json", "{}");
  test::touch(dirs[1] / "Empty/readme.txt", "x");
  test::touch(dirs[1] / "loose-file.json", "{}");
  test::touch(dirs[1] / ".Gone.launcher-tmp/autosave1/info.json", "{}");
  // The times are set after the files exist, since creating an entry in a folder would renew that
  // folder's time. The second folder's "test" slots keep the current time, so a result of
  // 1'700'000'100 for "Test" shows that they were not merged in.
  setTime(dirs[0] / "Test/autosave1", 1'700'000'100);
  setTime(dirs[1] / "Alpha/autosave1", 1'700'000'500);
  setTime(dirs[1] / "Alpha/AutoSave7", 1'700'000'900);
  setTime(dirs[1] / "Empty", 1'700'000'300);

  const auto list = listCareerProfiles(dirs);
  // The loose file and the dotted temporary folder are left out, but "Empty" counts as a profile
  // without any slot.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "Alpha");
  // "AutoSave7" counts, so slot names match in any case. The last play time is the newer of
  // 1'700'000'500 and 1'700'000'900.
  EXPECT_EQ(list[0].Saves, 2);
  EXPECT_EQ(list[0].LastPlay, 1'700'000'900);
  EXPECT_EQ(list[1].Name, "Empty");
  EXPECT_EQ(list[1].Saves, 0);
  EXPECT_EQ(list[1].LastPlay, 1'700'000'300) << "no slots: the folder's own time";
  EXPECT_EQ(list[2].Name, "Test");
  EXPECT_EQ(list[2].Saves, 1);
  EXPECT_EQ(list[2].Path, dirs[0] / "Test");
  EXPECT_EQ(toJson(list[2]).dump(), R"({"name":"Test","lastPlay":1700000100,"saves":1})");

  // Start, backup and restore find the folder by the same rule.
  EXPECT_EQ(careerSaveDir(dirs, "TEST"), dirs[0] / "Test");
  EXPECT_EQ(careerSaveDir(dirs, "alpha"), dirs[1] / "Alpha");
  EXPECT_EQ(careerSaveDir(dirs, "Gone"), fs::path());
  EXPECT_EQ(careerSaveDir(dirs, "nobody"), fs::path());
}

TEST(CareerListing, OneFolderHoldsTwoSpellings) {
  if (test::onWindows()) GTEST_SKIP() << "folder names that differ only in case";
  test::TempDir dir;
  const auto dirs = careerDirs(dir.path());
  // The lower-case folder is created first, so creation order would give the other answer. In
  // bytes 'T' (0x54) sorts before 't' (0x74).
  test::touch(dirs[0] / "test/autosave1/a.json", "{}");
  test::touch(dirs[0] / "Test/autosave1/a.json", "{}");
  const auto list = listCareerProfiles(dirs);
  ASSERT_EQ(list.size(), 1u);
  // Byte order decides, so listing and lookup always agree.
  EXPECT_EQ(list[0].Name, "Test");
  EXPECT_EQ(careerSaveDir(dirs, "test"), dirs[0] / "Test");
}

}  // namespace
}  // namespace varnix
