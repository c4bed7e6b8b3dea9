#include "catalogue/thumb_cache.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

TEST(ThumbCache, WidthsAreRoundedUpToTheList) {
  const std::pair<int, int> cases[] = {{32, 32},   {33, 64},     {64, 64},     {65, 128},   {129, 160},
                                       {200, 256}, {300, 320},   {321, 480},   {640, 640},  {641, 800},
                                       {801, 1024}, {1025, 1280}, {1281, 1600}, {1600, 1600}};
  for (auto [asked, made] : cases) EXPECT_EQ(thumbWidthFor(asked), made) << asked;
  std::set<int> distinct;
  for (int w = 32; w <= 1600; ++w) distinct.insert(thumbWidthFor(w));
  EXPECT_EQ(distinct.size(), 12u);
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Beyond the cap the least recently used files go first; a file that was
// sent again counts as used; files found on disk count by their age.
TEST(ThumbCache, LeastRecentlyUsedGoFirst) {
  test::TempDir dir;
  const fs::path thumbs = dir / "thumbs";
  fs::create_directories(thumbs);
  forgetThumbFolders();
  auto put = [&](const std::string& name, size_t bytes, int ageSeconds) {
    ASSERT_TRUE(writeFileDirect(thumbs / name, std::string(bytes, 'x')));
    fs::last_write_time(thumbs / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  };
  put("old.jpg", 100, 300);
  put("older.jpg", 100, 400);
  put("young.jpg", 100, 100);
  put("note.txt", 5000, 500);  // not a thumbnail: never counted, never removed
  noteThumbUsed(thumbs, thumbs / "older.jpg");  // sent again: now the most recent
  put("new1.jpg", 100, 0);
  noteThumbMade(thumbs, thumbs / "new1.jpg", 400);
  EXPECT_EQ(namesIn(thumbs), (std::set<std::string>{"old.jpg", "older.jpg", "young.jpg", "new1.jpg", "note.txt"}));
  put("new2.jpg", 150, 0);
  noteThumbMade(thumbs, thumbs / "new2.jpg", 400);
  EXPECT_EQ(namesIn(thumbs), (std::set<std::string>{"older.jpg", "new1.jpg", "new2.jpg", "note.txt"}));
  // A file larger than the whole cap is still kept while it is the newest.
  put("huge.jpg", 1000, 0);
  noteThumbMade(thumbs, thumbs / "huge.jpg", 400);
  EXPECT_EQ(namesIn(thumbs), (std::set<std::string>{"huge.jpg", "note.txt"}));
  // After the folder was emptied from outside, it is looked at afresh.
  fs::remove(thumbs / "huge.jpg");
  forgetThumbFolders();
  put("a.jpg", 300, 10);
  put("b.jpg", 300, 0);
  noteThumbMade(thumbs, thumbs / "b.jpg", 400);
  EXPECT_EQ(namesIn(thumbs), (std::set<std::string>{"b.jpg", "note.txt"}));
}

}  // namespace
}  // namespace varnix
