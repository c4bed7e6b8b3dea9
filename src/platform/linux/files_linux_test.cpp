// Mapping files, and looking at their size and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix::platform {
namespace {

TEST(MappedFile, MapsWholeFiles) {
  test::TempDir dir;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // An empty file, a small one, exactly one page and one byte more, which needs a second page.
  for (size_t size : {size_t{0}, size_t{5}, page, page + 1}) {
    const auto file = dir.path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    auto mapped = mapFile(file);
    ASSERT_TRUE(mapped) << mapped.error();
    EXPECT_EQ(mapped->text(), std::string(size, 'x'));
    MappedFile moved = std::move(*mapped);
    EXPECT_EQ(moved.text().size(), size);
    // Moving takes the mapping along and leaves the old object empty, so it is unmapped once.
    EXPECT_TRUE(mapped->text().empty());
  }
  EXPECT_FALSE(mapFile(dir.path() / "missing"));
  EXPECT_FALSE(mapFile(dir.path())) << "a folder is no file";
}

TEST(FileInfo, SizeAndTimeInOneLook) {
  test::TempDir dir;
  const auto file = dir.path() / "a.zip";
  std::ofstream(file) << "12345";
  // The access time is left alone; only the modification time is set.
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto info = fileInfo(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 5u);
  // 1700000000 seconds times 10^9 plus 123456789 nanoseconds: a time cut to whole seconds, or even
  // microseconds, would fail here.
  EXPECT_EQ(info->modified.time_since_epoch().count(), 1700000000123456789);
  EXPECT_FALSE(fileInfo(dir.path() / "missing"));
}

}  // namespace
}  // namespace varnix::platform
