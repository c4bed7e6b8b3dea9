/*
 * Runs backup and restore on real folders and zip files below a temporary directory. Each test
 * that touches the disk builds its own CareerPlace, lays out a profile or an archive, calls the
 * functions with explicit folders and compares what is on disk afterwards. The helpers turn
 * folders and archives into maps from path to content, so one comparison covers missing, extra and
 * changed files. The last test also swaps the process-wide game state and has to put it back.
 */
#include "launch/career_backup.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "catalogue/archive.hpp"
#include "core/files.hpp"
#include "launch/career.hpp"
#include "launch/game_state.hpp"
#include "launch/sp_profiles.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Every file below a folder with its content, by "/" path.
Files filesBelow(const fs::path& root) {
  // A missing root gives an empty map, and empty folders do not appear. Tests that look for
  // left-over folders therefore use namesIn or fs::exists as well.
  Files out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) out[it->path().lexically_relative(root).generic_string()] = *readFile(it->path());
  }
  return out;
}

Files zipContents(const fs::path& file) {
  Files out;
  auto archive = openArchiveUncached(file.string());
  // Errors become map entries, so a comparison fails with the reason in its output.
  if (!archive) return {{"<error>", archive.error()}};
  for (const auto& e : (*archive)->entries) out[e.Name] = readZipFile(**archive, e).value_or("<unreadable>");
  return out;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to compare with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

// dir must stay the first member: the other two are initialised from it, in order of declaration.
struct CareerPlace {
  test::TempDir dir;
  std::vector<fs::path> dirs = careerDirs(dir / "user");
  fs::path profiles = dir / "profiles";
  // Adds or overwrites the given files and leaves others in the folder alone.
  void save(const fs::path& folder, const Files& files) {
    for (const auto& [name, data] : files) test::touch(folder / name, data);
  }
};

// An empty second value means the name must be refused. The last case shows that a name may begin
// with dots as long as the whole part is not "..".
TEST(CareerBackup, EntryNamesThatStayInside) {
  const std::pair<std::string, std::string> cases[] = {
      {"autosave1/info.json", "autosave1/info.json"},
      {"autosave1\\career\\general.json", "autosave1/career/general.json"},
      {"./a//b.json", "a/b.json"},
      {"a/./b/../c.json", ""},
      {"../evil.json", ""},
      {"autosave1/../../evil.json", ""},
      {"..\\evil.json", ""},
      {"/etc/passwd", ""},
      {"\\\\server\\share\\x", ""},
      {"C:/Windows/x.dll", ""},
      {"c:evil.json", ""},
      {"autosave1/", ""},
      {"", ""},
      {".", ""},
      {"a/..", ""},
      {"...json", "...json"},
  };
  for (const auto& [name, want] : cases) {
    auto got = safeEntryPath(name);
    EXPECT_EQ(got ? got->generic_string() : "", want) << name;
  }
}

TEST(CareerBackup, BackupAndRestoreGoBackWhereTheProfileLived) {
  CareerPlace p;
  // The profile lives in the second career folder, spelt in lower case.
  const fs::path folder = p.dirs[1] / "test";
  const Files saves = {{"autosave1/info.json", R"({"count":1})"},
                       {"autosave1/career/general.json", std::string(100000, 'x')},
                       {"info.json", "{}"}};
  p.save(folder, saves);
  // backupCareer only stamps an existing record, so one is written before the backup.
  writeSPProfile(p.profiles, {.Name = "Test", .Created = 5, .LastPlay = 6});

  backupCareer(p.dirs, p.profiles, "Test");
  const fs::path zip = careerBackupFile(p.profiles, "Test");
  EXPECT_EQ(zip, p.profiles / "SPprofileTest.zip");
  EXPECT_EQ(zipContents(zip), saves);
  EXPECT_GT(readSPProfile(p.profiles, "Test")->Backup, 0);
  // The exact list also shows that no temporary file is left and that a first backup makes no
  // older generation.
  EXPECT_EQ(namesIn(p.profiles), (std::vector<std::string>{"SPprofileTest.json", "SPprofileTest.zip"}));

  // Entries are deflated.
  int err = 0;
  zip_t* za = zip_open(zip.string().c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(za, "autosave1/career/general.json", 0, &st), 0);
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  // 100000 equal characters shrink under deflate, so a smaller packed size shows that compression
  // took place.
  EXPECT_LT(st.comp_size, st.size);
  zip_discard(za);

  // A second backup keeps the first as the older generation.
  p.save(folder, {{"autosave1/info.json", R"({"count":2})"}});
  // The other spelling must find "SPprofileTest.zip". Were it given a base of its own, there would
  // be no older generation under the first name.
  backupCareer(p.dirs, p.profiles, "test");
  EXPECT_EQ(zipContents(careerOlderBackupFile(p.profiles, "Test")), saves);
  EXPECT_EQ(zipContents(zip)["autosave1/info.json"], R"({"count":2})");

  // The game lost the folder: it comes back in its own career folder and spelling.
  const Files now = filesBelow(folder);
  fs::remove_all(folder);
  // The request is in upper case and the expected folder in lower case, so the spelling has to
  // come from the archive comment. The same comment leads to dirs[1] instead of the default
  // dirs[0].
  restoreCareerIfMissing(p.dirs, p.profiles, "TEST");
  EXPECT_EQ(filesBelow(folder), now);
  EXPECT_FALSE(fs::exists(p.dirs[0] / "Test"));
  EXPECT_EQ(careerSaveDir(p.dirs, "Test"), folder);
  EXPECT_EQ(namesIn(p.dirs[1]), std::vector<std::string>{"test"}) << "no temporary folder left";

  // A present folder is never overwritten.
  p.save(folder, {{"autosave1/info.json", "changed"}});
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  EXPECT_EQ(*readFile(folder / "autosave1/info.json"), "changed");
}

TEST(CareerBackup, NoSavesNeverReplaceAGoodBackup) {
  CareerPlace p;
  const fs::path folder = p.dirs[0] / "Test";
  p.save(folder, {{"autosave1/info.json", "good"}});
  backupCareer(p.dirs, p.profiles, "Test");
  const Files good = zipContents(careerBackupFile(p.profiles, "Test"));
  ASSERT_EQ(good.size(), 1u);

  // The game left the folder with no save slot files.
  fs::remove_all(folder);
  p.save(folder, {{"info.json", "{}"}});
  // An empty slot folder adds no file to the list, and "info.json" lies outside any slot, so the
  // backup counts no saves.
  fs::create_directories(folder / "autosave1");
  backupCareer(p.dirs, p.profiles, "Test");
  EXPECT_EQ(zipContents(careerBackupFile(p.profiles, "Test")), good);
  // The refusal comes before the generations move, so the good archive has not been shifted to the
  // older name either.
  EXPECT_FALSE(fs::exists(careerOlderBackupFile(p.profiles, "Test")));

  // No folder at all: nothing to do.
  fs::remove_all(folder);
  backupCareer(p.dirs, p.profiles, "Test");
  EXPECT_EQ(zipContents(careerBackupFile(p.profiles, "Test")), good);
}

TEST(CareerBackup, RestoreSkipsEntriesThatClimbOut) {
  CareerPlace p;
  test::writeZip(careerBackupFile(p.profiles, "Test"), {{"autosave1/info.json", "ok"},
                                                        {"../../escaped.json", "bad"},
                                                        {"autosave1/../../../escaped2.json", "bad"},
                                                        {"/abs.json", "bad"},
                                                        {"C:/drive.json", "bad"},
                                                        {"autosave1\\career\\x.json", "ok2"}});
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  // Both climbing names would land two levels above the temporary folder, in "saves", and so would
  // show up in this map. The entry with backslashes must come out as nested folders.
  EXPECT_EQ(filesBelow(p.dir / "user"), (Files{{"settings/cloud/saves/career/Test/autosave1/info.json", "ok"},
                                               {"settings/cloud/saves/career/Test/autosave1/career/x.json", "ok2"}}));
  EXPECT_EQ(namesIn(p.dir.path()), (std::vector<std::string>{"profiles", "user"}));
}

TEST(CareerBackup, DamagedBackupsLeaveNothingBehind) {
  CareerPlace p;
  const fs::path zip = careerBackupFile(p.profiles, "Test");
  std::string payload;
  // The largest product is 199999 * 7919 = 1583792081, which still fits a 32-bit int.
  for (int i = 0; i < 200000; ++i) payload += static_cast<char>('a' + (i * 7919) % 26);
  test::writeZip(zip, {{"autosave1/info.json", payload}, {"autosave1/b.json", payload}}, true);
  const std::string whole = *readFile(zip);

  // Cut in half: the archive does not open; the target never appears.
  ASSERT_TRUE(writeFileDirect(zip, whole.substr(0, whole.size() / 2)));
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  EXPECT_TRUE(filesBelow(p.dir / "user").empty());
  EXPECT_FALSE(fs::exists(p.dirs[0] / "Test"));

  // Whole directory, damaged data of the second entry: the first was already
  // written, yet no half profile is left.
  std::string damaged = whole;
  const auto second = damaged.find("autosave1/b.json");
  // The first match is the entry's own header, ahead of the directory at the end. 16 is the length
  // of "autosave1/b.json", so the changed byte lies about 5000 bytes into the data, which must be
  // longer than that. The directory stays intact, so the archive opens and the damage appears only
  // while the second entry is read.
  damaged[second + 16 + 5000] ^= 0x55;
  ASSERT_TRUE(writeFileDirect(zip, damaged));
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  EXPECT_TRUE(filesBelow(p.dir / "user").empty());
  // The career folder itself now exists, made along with the temporary folder, so its listing has
  // to be empty.
  EXPECT_TRUE(namesIn(p.dirs[0]).empty()) << "no temporary folder left";

  // With the older generation intact, that one is restored.
  test::writeZip(careerOlderBackupFile(p.profiles, "Test"), {{"autosave1/info.json", "older"}});
  // The newer archive is still damaged, so this passes only if the loop goes on to the older one.
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  EXPECT_EQ(filesBelow(p.dirs[0] / "Test"), (Files{{"autosave1/info.json", "older"}}));
}

TEST(CareerBackup, NoRestoreWhileTheGameStarts) {
  CareerPlace p;
  test::writeZip(careerBackupFile(p.profiles, "Test"), {{"autosave1/info.json", "ok"}});
  // The tracker is shared by the whole process, so the state found here is saved and put back for
  // the tests that follow.
  auto& t = gameTracker();
  std::shared_ptr<GameState> before;
  {
    std::lock_guard lock(t.mu);
    before = t.current;
    auto starting = std::make_shared<GameState>();
    starting->Phase = "starting";
    starting->Started = nowUnixMillis();
    t.current = starting;
  }
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  {
    std::lock_guard lock(t.mu);
    t.current = before;
  }
  EXPECT_FALSE(fs::exists(p.dirs[0] / "Test"));
  // The same call with the same backup now succeeds, so it was the game state alone that held back
  // the first one.
  restoreCareerIfMissing(p.dirs, p.profiles, "Test");
  EXPECT_TRUE(fs::exists(p.dirs[0] / "Test/autosave1/info.json"));
}

}  // namespace
}  // namespace varnix
