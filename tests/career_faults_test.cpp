// Career backups under faults, each backup in a process of its own
// (career_backup_helper): killed at random moments, and a profile of 1 GB
// whose backup must stream instead of holding the data in memory.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "core/files.hpp"
#include "launch/career.hpp"
#include "launch/career_backup.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Built beside the stand-in game.
const std::string kHelper = (fs::path(FAKE_GAME_BINARY).parent_path() / "career_backup_helper").string();

struct HelperRun {
  int exit = -1;
  std::string output;
};

HelperRun runHelper(const fs::path& user, const fs::path& profiles, const std::string& name) {
  auto child = platform::spawn({.program = kHelper,
                                .args = {user.string(), profiles.string(), name},
                                .captureOutput = true,
                                .captureStdoutOnly = true});
  if (!child) return {};
  HelperRun run;
  run.output = platform::readAllAndClose(child->outputFd);
  run.exit = platform::waitChild(child->pid).value_or(-1);
  return run;
}

// The archive opens, passes the consistency check, every entry reads back
// with a good checksum, and its names are exactly `names`.
::testing::AssertionResult zipIsWhole(const fs::path& file, const std::set<std::string>& names) {
  int err = 0;
  zip_t* za = zip_open(file.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) return ::testing::AssertionFailure() << file << " does not open (libzip " << err << ")";
  std::set<std::string> seen;
  std::vector<char> buf(1 << 16);
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    seen.insert(zip_get_name(za, i, 0));
    zip_file_t* f = zip_fopen_index(za, i, 0);
    if (!f) {
      zip_discard(za);
      return ::testing::AssertionFailure() << "entry " << i << " does not open";
    }
    zip_int64_t n;
    while ((n = zip_fread(f, buf.data(), buf.size())) > 0) {
    }
    zip_fclose(f);
    if (n < 0) {
      zip_discard(za);
      return ::testing::AssertionFailure() << "entry " << i << " is damaged";
    }
  }
  zip_discard(za);
  if (seen != names) return ::testing::AssertionFailure() << "other entries than the profile's files";
  return ::testing::AssertionSuccess();
}

void writeRandom(const fs::path& file, size_t bytes, uint64_t seed) {
  fs::create_directories(file.parent_path());
  std::mt19937_64 rng(seed);
  std::string data(bytes, '\0');
  for (size_t i = 0; i + 8 <= bytes; i += 8) {
    const uint64_t v = rng();
    std::memcpy(data.data() + i, &v, 8);
  }
  ASSERT_TRUE(writeFileDirect(file, data));
}

TEST(CareerFaults, KillDuringBackupKeepsTheLastGoodArchive) {
  test::TempDir dir;
  const fs::path user = dir / "user";
  const fs::path profiles = dir / "profiles";
  const fs::path folder = careerDirs(user)[0] / "Test";
  const std::set<std::string> names = {"autosave1/a.bin", "autosave1/b.bin", "autosave2/c.bin"};
  for (const auto& n : names) writeRandom(folder / n, 1'500'000, std::hash<std::string>{}(n));

  // One whole run: a good backup, and how long a backup takes here.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(runHelper(user, profiles, "Test").exit, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  const fs::path zip = careerBackupFile(profiles, "Test");
  ASSERT_TRUE(zipIsWhole(zip, names));

  std::mt19937 rng(21);
  std::uniform_int_distribution<int64_t> when(0, took.count() * 13 / 10);
  int killedEarly = 0;
  for (int round = 0; round < 100; ++round) {
    // Each round backs up other data, so a torn archive would show.
    writeRandom(folder / "autosave1/a.bin", 1'500'000, 1000 + round);
    auto child = platform::spawn(
        {.program = kHelper, .args = {user.string(), profiles.string(), "Test"}, .discardOutput = true});
    ASSERT_TRUE(child);
    std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
    platform::killProcess(child->pid);
    const int status = platform::waitChild(child->pid).value_or(-1);
    if (status != 0) ++killedEarly;
    ASSERT_TRUE(zipIsWhole(zip, names)) << "round " << round;
    const fs::path older = careerOlderBackupFile(profiles, "Test");
    if (fs::exists(older)) {
      ASSERT_TRUE(zipIsWhole(older, names)) << "round " << round;
    }
  }
  EXPECT_GT(killedEarly, 10) << "the kills must land during backups";

  // The next whole run clears what the cut-off runs left.
  ASSERT_EQ(runHelper(user, profiles, "Test").exit, 0);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(profiles)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"SPprofileTest.zip", "SPprofileTest.1.zip"}));
}

// Slow (a gigabyte is written, read and compressed): run by ctest as
// CareerBigProfileBackup, left out of quick runs of the unit binary.
TEST(CareerBig, DISABLED_OneGigabyteProfileBackupStreams) {
  test::TempDir dir;
  const fs::path user = dir / "user";
  const fs::path profiles = dir / "profiles";
  const fs::path folder = careerDirs(user)[0] / "Big";
  // Eight files of 128 MiB; each MiB a quarter random, the rest zeros, so the
  // archive is about a quarter of a gigabyte and cannot hide in memory either.
  constexpr size_t kMiB = 1 << 20;
  std::set<std::string> names;
  std::mt19937_64 rng(7);
  std::string block(kMiB, '\0');
  for (int f = 0; f < 8; ++f) {
    const std::string name = "autosave" + std::to_string(f / 4 + 1) + "/part" + std::to_string(f) + ".bin";
    names.insert(name);
    fs::create_directories((folder / name).parent_path());
    std::ofstream out(folder / name, std::ios::binary);
    for (int m = 0; m < 128; ++m) {
      for (size_t i = 0; i < kMiB / 4; i += 8) {
        const uint64_t v = rng();
        std::memcpy(block.data() + i, &v, 8);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ASSERT_TRUE(out.good());
  }

  const HelperRun run = runHelper(user, profiles, "Big");
  ASSERT_EQ(run.exit, 0) << run.output;
  long before = -1, peak = -1;
  ASSERT_EQ(std::sscanf(run.output.c_str(), "rss-before %ld\nrss-peak %ld", &before, &peak), 2) << run.output;
  const fs::path zip = careerBackupFile(profiles, "Big");
  ASSERT_TRUE(fs::exists(zip));
  std::printf("1 GiB profile: archive %.1f MiB, resident before %ld KiB, peak %ld KiB (+%ld KiB)\n",
              static_cast<double>(fs::file_size(zip)) / kMiB, before, peak, peak - before);
  EXPECT_LE(peak - before, 32 * 1024) << "resident memory grew by more than 32 MB";
  EXPECT_TRUE(zipIsWhole(zip, names));
}

}  // namespace
}  // namespace varnix
