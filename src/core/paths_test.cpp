/*
 * Runs decideDataRoot against temporary folders, one test for each way the choice can go. The
 * inputs are passed in directly, so neither the real environment nor the root cached by dataRoot
 * plays a part. Results are checked on disk as well as by the returned path.
 */
#include "core/paths.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

TEST(DataRoot, EnvironmentWins) {
  test::TempDir dir;
  const auto root = decideDataRoot({.envData = (dir / "data").string(), .programDir = dir / "prog", .legacyDir = dir / "legacy"});
  EXPECT_EQ(root, dir / "data");
  EXPECT_TRUE(fs::is_directory(dir / "data"));
  // The legacy folder is created only when the choice falls back to it.
  EXPECT_FALSE(fs::exists(dir / "legacy"));
}

TEST(DataRoot, BesideTheProgramWithLegacyMigration) {
  test::TempDir dir;
  fs::create_directories(dir / "legacy");
  ASSERT_TRUE(writeFileDirect(dir / "legacy" / "settings.json", R"({"language":"de"})"));
  const auto root = decideDataRoot({.programDir = dir / "prog", .legacyDir = dir / "legacy"});
  EXPECT_EQ(root, dir / "prog" / "Varnix-data");
  EXPECT_EQ(*readFile(root / "settings.json"), R"({"language":"de"})");
  // The write test must remove its probe file.
  EXPECT_FALSE(fs::exists(root / ".write-test"));

  // An existing settings file is never replaced by the legacy one.
  ASSERT_TRUE(writeFileDirect(root / "settings.json", "{}"));
  // Second run on the same folders: the legacy file still holds "de", but the existing "{}" stops
  // the migration.
  decideDataRoot({.programDir = dir / "prog", .legacyDir = dir / "legacy"});
  EXPECT_EQ(*readFile(root / "settings.json"), "{}");
}

TEST(DataRoot, OlderFolderNameIsRenamed) {
  test::TempDir dir;
  fs::create_directories(dir / "prog" / "Varnix-Daten");
  ASSERT_TRUE(writeFileDirect(dir / "prog" / "Varnix-Daten" / "launcher.log", "old"));
  const auto root = decideDataRoot({.programDir = dir / "prog", .legacyDir = dir / "legacy"});
  EXPECT_EQ(root, dir / "prog" / "Varnix-data");
  // The old content shows that the folder was moved, not created anew.
  EXPECT_EQ(*readFile(root / "launcher.log"), "old");
  EXPECT_FALSE(fs::exists(dir / "prog" / "Varnix-Daten"));
}

TEST(DataRoot, UnusableProgramFolderFallsBackToLegacy) {
  test::TempDir dir;
  // The program's folder is a file: nothing can be created in it.
  ASSERT_TRUE(writeFileDirect(dir / "prog", "not a folder"));
  EXPECT_EQ(decideDataRoot({.programDir = dir / "prog", .legacyDir = dir / "legacy"}), dir / "legacy");
  EXPECT_TRUE(fs::is_directory(dir / "legacy"));
  // An empty programDir skips the program's folder altogether.
  EXPECT_EQ(decideDataRoot({.legacyDir = dir / "legacy2"}), dir / "legacy2");
}

}  // namespace
}  // namespace varnix
