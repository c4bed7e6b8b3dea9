/*
 * Runs apply and restore against a real register and real files in a temporary folder. The fixture
 * sets up mods on both sides of the 20 MiB limit, along with entries that must be left alone, and
 * the tests follow the restore file and the bytes of db.json through success, failure and retry.
 * Tests that call perfRestoreLocked take perfLock themselves, as that function requires.
 */
#include "tuning/perf.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "mods/moddb.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;

std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

class PerfMods : public ::testing::Test {
 protected:
  // Must be declared before data and mods, whose initialisers use it.
  TempDir dir;
  fs::path data = dir / "data";
  fs::path mods = dir / "mods";

  void SetUp() override {
    fs::create_directories(data);
    // 25 and 30 MiB lie above the limit, 5 below it. "gone" in the register gets no file on
    // purpose.
    sized("map_pack.zip", 25);
    sized("car_pack.zip", 25);
    sized("small.zip", 5);
    sized("repo/big_repo.zip", 30);
    sized("multiplayer/mp.zip", 30);
    sized("old.zip", 30);
    fs::create_directories(mods / "unpacked" / "loose");
    // The game's own layout, not the launcher's: an undo must give these bytes back.
    touch(mods / "db.json", R"({"mods": {
    "map_pack": {"active": true, "fullpath": "/mods/map_pack.zip", "stat": {"filesize": 2.50}},
    "car_pack": {"active": true, "fullpath": "/mods/car_pack.zip"},
    "small": {"active": true, "fullpath": "/mods/small.zip"},
    "big_repo": {"fullpath": "/mods/repo/big_repo.zip"},
    "gone": {"active": true, "fullpath": "/mods/gone.zip"},
    "mp": {"active": true, "fullpath": "/mods/MultiPlayer/mp.zip"},
    "loose": {"active": true, "fullpath": "/mods/unpacked/loose/"},
    "old": {"active": false, "fullpath": "/mods/old.zip"},
    "nopath": {"active": true},
    "odd": "not an object"
  }, "header": {"version": 1.1}}
)");
  }
  void sized(const std::string& rel, int mib) {
    touch(mods / rel);
    // Sets the length without writing the contents, and the length is what gets compared: 25 MiB
    // is 26214400 bytes against a limit of 20971520.
    fs::resize_file(mods / rel, static_cast<uintmax_t>(mib) * 1024 * 1024);
  }
  bool active(const std::string& name) {
    // Reads the register from disk on each call, so the answer reflects what was really written.
    auto db = readModDB(mods);
    const Json* a = (*db)["mods"][name].find("active");
    return !(a && a->isBool() && !a->asBool());
  }
};

TEST_F(PerfMods, LargeModsOffForOneDriveAndBackByteForByte) {
  const std::string before = slurp(mods / "db.json");
  // The chosen map's archive, named in another letter case and form.
  const int off = perfApplyIn(data, mods, {(mods / "sub" / ".." / "MAP_PACK.zip").string(), ""});
  // car_pack and big_repo are over the limit and the size of "gone" cannot be read. map_pack is
  // kept, "old" was off already, "nopath" has no path and "odd" is no object.
  EXPECT_EQ(off, 3);
  EXPECT_TRUE(active("map_pack"));
  EXPECT_FALSE(active("car_pack"));
  EXPECT_TRUE(active("small"));
  EXPECT_FALSE(active("big_repo"));
  EXPECT_FALSE(active("gone"));  // its file is missing
  // Its path says "MultiPlayer", so the folder test must ignore letter case.
  EXPECT_TRUE(active("mp"));
  EXPECT_TRUE(active("loose"));
  EXPECT_FALSE(active("old"));
  // "old" must not appear here, or the undo would switch on a mod that the user had off.
  EXPECT_EQ(slurp(perfRestoreFile(data)), R"({"big_repo":true,"car_pack":true,"gone":true})");
  EXPECT_NE(slurp(mods / "db.json").find("\"filesize\": 2.50"), std::string::npos);

  // Another apply while the undo is pending first finishes that undo.
  std::lock_guard lock(perfLock());
  // perfApplyIn would lock the same non-recursive mutex, so it must not be called while this test
  // holds it.
  ASSERT_TRUE(perfRestoreLocked(data, mods));
  EXPECT_FALSE(fs::exists(perfRestoreFile(data)));
  // big_repo had no "active" member at first; setting it to true instead of removing it would
  // already break this comparison.
  EXPECT_EQ(slurp(mods / "db.json"), before);
  EXPECT_FALSE(active("old"));
}

TEST_F(PerfMods, NothingLargeWritesNothing) {
  const std::string before = slurp(mods / "db.json");
  EXPECT_EQ(perfApplyIn(data, mods, {(mods / "map_pack.zip").string(), (mods / "car_pack.zip").string(),
                                     (mods / "repo" / "big_repo.zip").string()}),
            1);  // only the missing file
  // Resets by hand, without an undo: the record goes and the register gets its first text back.
  fs::remove(perfRestoreFile(data));
  touch(mods / "db.json", before);
  // The file now exists with a size far below the limit, so the last candidate drops out.
  touch(mods / "gone.zip");
  EXPECT_EQ(perfApplyIn(data, mods, {(mods / "map_pack.zip").string(), (mods / "car_pack.zip").string(),
                                     (mods / "repo" / "big_repo.zip").string()}),
            0);
  EXPECT_EQ(slurp(mods / "db.json"), before);
  EXPECT_FALSE(fs::exists(perfRestoreFile(data)));
}

TEST_F(PerfMods, NoWayBackMeansNoChange) {
  // The undo record cannot be written (its place is a folder): the register stays.
  const std::string before = slurp(mods / "db.json");
  // The folder counts as a pending undo that cannot be read, so perfApplyIn returns before it
  // looks at the register.
  fs::create_directories(perfRestoreFile(data) / "blocked");
  EXPECT_EQ(perfApplyIn(data, mods, {}), 0);
  EXPECT_EQ(slurp(mods / "db.json"), before);
  fs::remove_all(perfRestoreFile(data));
  // A damaged register is neither read nor written.
  touch(mods / "db.json", "{\"mods\": {");
  EXPECT_EQ(perfApplyIn(data, mods, {}), 0);
  EXPECT_EQ(slurp(mods / "db.json"), "{\"mods\": {");
  EXPECT_FALSE(fs::exists(perfRestoreFile(data)));
}

TEST_F(PerfMods, PendingUndoBlocksApplyUntilItSucceeds) {
  // With nothing to keep, map_pack joins car_pack, big_repo and "gone".
  ASSERT_EQ(perfApplyIn(data, mods, {}), 4);
  const std::string during = slurp(mods / "db.json");
  // The register became unreadable: the undo fails and nothing more is switched off.
  touch(mods / "db.json", "{broken");
  EXPECT_EQ(perfApplyIn(data, mods, {}), 0);
  EXPECT_TRUE(fs::exists(perfRestoreFile(data)));
  EXPECT_EQ(slurp(mods / "db.json"), "{broken");
  // Puts back the register with the four mods off, so the pending undo can succeed.
  touch(mods / "db.json", during);
  // Four again proves that the undo ran: without it the mods would still be off and the count
  // would be 0.
  EXPECT_EQ(perfApplyIn(data, mods, {}), 4);  // the old undo first, then this drive's
  EXPECT_TRUE(active("map_pack") == false);
}

TEST_F(PerfMods, DamagedUndoRecordIsKeptAside) {
  touch(perfRestoreFile(data), "{\"car_pack\": tr");
  std::lock_guard lock(perfLock());
  // True although no mod was switched on: the record is out of the way, so no undo is pending.
  EXPECT_TRUE(perfRestoreLocked(data, mods));
  EXPECT_FALSE(fs::exists(perfRestoreFile(data)));
  EXPECT_EQ(slurp(data / "perf-restore.json.broken"), "{\"car_pack\": tr");
  // Valid JSON that is no object counts as damaged too, and ".broken" is taken by now.
  touch(perfRestoreFile(data), "[]");
  EXPECT_TRUE(perfRestoreLocked(data, mods));
  EXPECT_EQ(slurp(data / "perf-restore.json.broken.2"), "[]");
}

}  // namespace
}  // namespace varnix
