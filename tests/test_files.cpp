// The file helpers of the tests, written for every system the tests run on
// (the helpers that start processes and servers are in test_support.cpp).
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "test_support.hpp"

namespace varnix::test {

namespace fs = std::filesystem;

namespace {
// libzip takes UTF-8 names on every system.
std::string utf8(const fs::path& p) {
  // u8string yields char8_t elements from C++20 on; copying through iterators works for that and
  // for plain char.
  const auto u = p.u8string();
  return std::string(u.begin(), u.end());
}
}  // namespace

TempDir::TempDir() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The mask keeps 48 bits, exactly the 12 hex digits of the format; with the prefix the name
    // has 24 characters and fits the buffer.
    std::snprintf(name, sizeof name, "varnix-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::error_code ec;
    // Returns false when the folder already exists, so a folder of another process is never taken
    // over; the loop just draws another name.
    if (fs::create_directory(base / name, ec)) {
      path_ = base / name;
      fs::permissions(path_, fs::perms::owner_all, ec);  // private, as the system's own temporary folders
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made in " + base.string());
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Finds out by making a link, since a system or file system may refuse it. A leftover probe link
// also makes the answer false.
bool symlinksWork(const fs::path& dir) {
  std::error_code ec;
  const fs::path link = dir / ".symlink-probe";
  fs::create_symlink(dir, link, ec);
  if (ec) return false;
  fs::remove(link, ec);
  return true;
}

void touch(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A failed ASSERT returns from this helper only; the calling test goes on unless it checks for the
// failure.
void writeZip(const fs::path& path, const ZipEntries& entries, bool store) {
  fs::create_directories(path.parent_path());
  int error = 0;
  zip_t* za = zip_open(utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(za, nullptr) << "libzip error " << error;
  for (const auto& [name, data] : entries) {
    // The 0 leaves ownership with the caller: libzip reads the bytes only in zip_close, so the
    // entries must stay alive until then.
    zip_source_t* source = zip_source_buffer(za, data.data(), data.size(), 0);
    ASSERT_NE(source, nullptr);
    // With the overwrite flag a repeated name replaces the earlier entry, so the last one wins.
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << name << ": " << zip_strerror(za);
    if (store) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

std::string gunzip(const std::string& data) {
  z_stream zs{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip format.
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int rc;
  // Each round refills the buffer: 40000 bytes of output arrive as 16384, 16384 and 7232.
  // Truncated input ends the loop too, because inflate reports Z_BUF_ERROR once it can make no
  // progress.
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  // Partial output is dropped on an error, so an empty result means either failure or empty
  // content.
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace varnix::test
