/*
 * Checks zip reading from two sides: archives opened by path from a temporary folder, and byte
 * strings opened straight from memory. The in-memory tests send entries through zipBytes, which
 * writes a real zip file and reads it back, and then through fromBytes, which yields a shared
 * Archive. Tests of damaged or lying archives patch the byte string between those two steps. The
 * ArchiveCache tests work with files on disk, because that cache is keyed and queried by path and
 * outlives the calls that fill it.
 */
#include "catalogue/archive.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using Entries = test::ZipEntries;

using test::writeZip;

// Binary mode keeps the bytes unchanged on Windows, where text mode would translate line ends. A
// file that cannot be opened yields an empty string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is flushed and closed when the function returns, so the caller can open the file
// right away. Empty data still creates the file, which the "empty.zip" row depends on.
void spit(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The bytes are read into the return value before the temporary folder is destroyed, so the result
// doesn't depend on the file.
std::string zipBytes(const Entries& entries, bool store = false) {
  test::TempDir dir;
  writeZip(dir / "a.zip", entries, store);
  return slurp(dir / "a.zip");
}

// Writes the lowest byte first, the order zip headers use. For example 100 << 20 is 0x06400000 and
// is stored as 00 00 40 06. The four bytes must already exist in the string, since nothing is
// appended.
void putLE32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offsets of every record with this signature ("PK\1\2": central directory,
// "PK\3\4": local header).
std::vector<size_t> records(const std::string& bytes, std::string_view signature) {
  // Offsets come out in ascending order, so front() is the record of the entry that was written
  // first. The search looks at raw bytes and would also list a signature that happened to occur
  // inside entry data.
  std::vector<size_t> at;
  for (size_t p = bytes.find(signature); p != std::string::npos; p = bytes.find(signature, p + 1)) at.push_back(p);
  return at;
}

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. On
// failure the caller gets a null pointer and has to check it with ASSERT_TRUE. The streamed
// error() is evaluated only when the check fails.
std::shared_ptr<const Archive> fromBytes(const std::string& bytes) {
  auto archive = openArchiveFromBytes(bytes, "mem.zip");
  EXPECT_TRUE(archive.has_value()) << archive.error();
  return archive ? *archive : nullptr;
}

TEST(NormEntry, Names) {
  const std::pair<const char*, const char*> rows[] = {
      {"levels/foo/info.json", "levels/foo/info.json"},
      {"\\Levels\\Foo\\Info.JSON", "levels/foo/info.json"},
      {"/abs/Path", "abs/path"},
      {"//two", "/two"},
      {"../Evil.json", "../evil.json"},
      {"a/../B", "a/../b"},
      {"C:\\Windows", "c:/windows"},
      {"\xC3\x84rger", "\xC3\x84rger"},  // only ASCII letters change
      {"", ""},
  };
  // The rows pin down the rule: backslashes become slashes, a single leading slash is dropped and
  // ASCII letters are lowered. That is why "//two" keeps one slash. Parts such as ".." are kept,
  // not resolved.
  for (const auto& [name, normal] : rows) EXPECT_EQ(normEntry(name), normal) << name;
}

TEST(Archive, LooksEntriesUpByNormalisedName) {
  const auto archive = fromBytes(zipBytes({
      {"levels/foo/info.json", "level"},
      {"Vehicles/Pickup/Info.JSON", "vehicle"},
      {"../evil.json", "dots"},
      {"/abs/x.txt", "absolute"},
      {"win\\style.txt", "backslashes"},
      {"Dup.txt", "first"},
      {"dup.txt", "second"},
  }));
  ASSERT_TRUE(archive);
  const std::pair<const char*, const char*> rows[] = {
      {"\\Levels\\FOO\\Info.json", "level"},
      {"/levels/foo/info.json", "level"},
      {"vehicles/pickup/info.json", "vehicle"},
      {"../EVIL.json", "dots"},
      {"abs/x.txt", "absolute"},
      {"/abs/x.txt", "absolute"},
      {"win/style.txt", "backslashes"},
      {"DUP.TXT", "second"},  // the later of two entries with one normalised name wins
  };
  for (const auto& [name, content] : rows) {
    const auto data = archive->Read(name);
    ASSERT_TRUE(data.has_value()) << name << ": " << data.error();
    EXPECT_EQ(*data, content) << name;
  }
  // A folder prefix is not an entry and a trailing slash makes a different name. "evil.json"
  // misses because the stored "../evil.json" keeps its dots when normalised.
  for (const char* missing : {"levels/foo", "evil.json", "levels/foo/info.json/", "x.txt"}) {
    const auto data = archive->Read(missing);
    ASSERT_FALSE(data.has_value()) << missing;
    EXPECT_EQ(data.error(), "file does not exist");
    EXPECT_EQ(archive->find(missing), nullptr);
  }
  // The directory keeps stored names and order.
  ASSERT_EQ(archive->entries.size(), 7u);
  // Both Dup entries count among the seven, although a lookup by name reaches just the later one.
  // Normalising applies to the lookup, so the names here still have their capitals and
  // backslashes.
  EXPECT_EQ(archive->entries[1].Name, "Vehicles/Pickup/Info.JSON");
  EXPECT_EQ(archive->entries[4].Name, "win\\style.txt");
  EXPECT_EQ(archive->find("vehicles/pickup/info.json")->Size, 7u);
}

TEST(Archive, KeyHasPathSizeAndWholeSeconds) {
  test::TempDir dir;
  const fs::path path = dir / "key.zip";
  writeZip(path, {{"a", "1"}});
  // The time carries an extra 700 ms to show that the key cuts the fraction off: rounding would
  // end it in 1700000001.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1700000000)) +
                                                      std::chrono::milliseconds(700));
  fs::last_write_time(path, when);
  const auto archive = OpenArchive(path.string());
  ASSERT_TRUE(archive.has_value()) << archive.error();
  EXPECT_EQ((*archive)->Key(), path.string() + "|" + std::to_string(fs::file_size(path)) + "|1700000000");
}

TEST(ArchiveCache, ReusesUnchangedAndReopensChangedFiles) {
  test::TempDir dir;
  const std::string path = (dir / "cache.zip").string();
  writeZip(path, {{"info.json", "one"}});

  auto first = OpenArchive(path);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_TRUE(archiveIsCached(path));
  auto again = OpenArchive(path);
  ASSERT_TRUE(again.has_value());
  // The same object must come back, not an equal one, so the pointers are compared.
  EXPECT_EQ(first->get(), again->get());

  // Same size, new modification time: reopened; the old one closes when its
  // last holder lets go.
  std::weak_ptr<const Archive> old = *first;
  // The step has to be at least a whole second, because the key holds no finer time.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  auto touched = OpenArchive(path);
  ASSERT_TRUE(touched.has_value());
  // The first archive is still held here, so its address cannot have been reused and different
  // pointers really mean different objects.
  EXPECT_NE(touched->get(), first->get());
  EXPECT_EQ(*(*first)->Read("info.json"), "one");  // still valid for its holders
  // Two holders share the old archive and both must let go. That it then expires also proves that
  // the cache gave up its own reference when it reopened the file.
  first->reset();
  again->reset();
  EXPECT_TRUE(old.expired());

  // Windows refuses to replace a file that is open, so there an archive only
  // changes after the launcher has let go of it.
  if (test::onWindows()) return;
  // New content of another size, same time: reopened and read anew.
  const auto time = fs::last_write_time(path);
  // Writing the file changes its modification time, so the saved time is put back afterwards. Then
  // the size is the one part of the key that differs.
  writeZip(path, {{"info.json", "a longer text"}});
  fs::last_write_time(path, time);
  auto rewritten = OpenArchive(path);
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_NE(rewritten->get(), touched->get());
  EXPECT_EQ(*(*rewritten)->Read("info.json"), "a longer text");
}

TEST(ArchiveCache, CloseArchiveIgnoresLetterCase) {
  test::TempDir dir;
  const std::string path = (dir / "Mod.zip").string();
  writeZip(path, {{"a", "1"}});
  auto held = OpenArchive(path);
  ASSERT_TRUE(held.has_value());
  std::string other = path;
  // The whole path is upper-cased, folders included. The cast to unsigned char is needed because
  // std::toupper is undefined for negative values, which bytes above 127 can be.
  for (char& c : other) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Closing drops the cache's reference and nothing more, so the archive in "held" stays open.
  closeArchive(other);
  EXPECT_FALSE(archiveIsCached(path));
  EXPECT_EQ(*(*held)->Read("a"), "1");  // the holder still reads
}

TEST(ArchiveCache, SweepClosesIdleArchivesButHoldersKeepTheirs) {
  test::TempDir dir;
  const std::string idle = (dir / "idle.zip").string();
  const std::string busy = (dir / "busy.zip").string();
  writeZip(idle, {{"x", "idle"}});
  writeZip(busy, {{"x", "busy"}});
  ASSERT_TRUE(OpenArchive(idle).has_value());
  auto held = OpenArchive(busy);
  ASSERT_TRUE(held.has_value());
  // A weak pointer doesn't count as a holder, so after this statement the cache alone keeps the
  // idle archive open.
  std::weak_ptr<const Archive> idleArchive = *OpenArchive(idle);
  // Taken after the last open, so the idle time seen by the sweeps is the offset below plus the
  // short moment since that open. The sweep gets its current time as an argument, which spares the
  // test a real wait.
  const auto opened = std::chrono::steady_clock::now();

  sweepArchiveCache(opened + std::chrono::seconds(89));
  EXPECT_TRUE(archiveIsCached(idle));
  EXPECT_TRUE(archiveIsCached(busy));

  // The calls at 89 and 91 seconds enclose the idle limit from both sides with about a second of
  // slack. Being held doesn't keep an archive in the cache: the busy one leaves it too and lives
  // on through its holder.
  sweepArchiveCache(opened + std::chrono::seconds(91));
  EXPECT_FALSE(archiveIsCached(idle));
  EXPECT_FALSE(archiveIsCached(busy));
  EXPECT_TRUE(idleArchive.expired());  // nobody held it: closed

  // The task that held the busy one still reads from it, streamed and whole.
  auto stream = openEntry(*held, *(*held)->find("x"));
  ASSERT_TRUE(stream.has_value()) << stream.error();
  // With the cache entry swept and this reference gone, the read below can succeed only if the
  // stream itself keeps the archive alive.
  held->reset();
  char buf[16];
  const auto n = stream->read(buf, sizeof buf);
  ASSERT_TRUE(n.has_value()) << n.error();
  EXPECT_EQ(std::string(buf, *n), "busy");

  // The next use opens it again.
  auto reopened = OpenArchive(busy);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_TRUE(archiveIsCached(busy));
}

TEST(ArchiveCache, FailuresAreNotCached) {
  test::TempDir dir;
  struct Row {
    std::string name;
    std::string content;  // "" with `missing`: no file at all
    bool missing;
    std::string error;  // after "<path>: "
  };
  const Row rows[] = {
      {"text.zip", "this is no zip archive at all, just text", false, "Not a zip archive"},
      {"empty.zip", "", false, "Not a zip archive"},
      {"truncated.zip", zipBytes({{"a", "data"}}).substr(0, 30), false, "Not a zip archive"},
      {"missing.zip", "", true, ""},
  };
  // The first three rows exist but are unreadable as zip files, so their error begins with the
  // path. The missing file fails earlier, when its size and time are asked for, and its message
  // has another form. The truncated row keeps 30 bytes, the fixed part of a local header, and so
  // has lost the directory that a zip file carries at its end.
  for (const Row& row : rows) {
    const std::string path = (dir / row.name).string();
    if (!row.missing) spit(path, row.content);
    const auto archive = OpenArchive(path);
    ASSERT_FALSE(archive.has_value()) << row.name;
    if (row.missing) {
      EXPECT_EQ(archive.error(), "stat " + path + ": No such file or directory");
    } else {
      EXPECT_EQ(archive.error(), path + ": " + row.error);
    }
    EXPECT_FALSE(archiveIsCached(path)) << row.name;
    // The uncached way in must refuse the same files, so a failure cannot be a matter of what the
    // cache remembers.
    EXPECT_FALSE(OpenArchiveNoCache(path).has_value()) << row.name;
  }
  // A directory named like an archive.
  fs::create_directory(dir / "folder.zip");
  EXPECT_FALSE(OpenArchive((dir / "folder.zip").string()).has_value());
}

TEST(ArchiveCache, OpenWithoutCache) {
  test::TempDir dir;
  const std::string path = (dir / "check.zip").string();
  writeZip(path, {{"mod/info.json", "{}"}});
  const auto checked = OpenArchiveNoCache(path);
  EXPECT_TRUE(checked.has_value()) << checked.error();
  // The open succeeded, so a missing cache entry shows that this function doesn't leave one
  // behind.
  EXPECT_FALSE(archiveIsCached(path));
}

TEST(Archive, DamagedDataGivesErrorsNeverCrashes) {
  const std::string text(5000, 'x');
  const std::string good = zipBytes({{"a.txt", text}, {"b.txt", "tiny"}});
  // Cut anywhere: opening fails or reading fails, but nothing breaks.
  for (size_t cut = 0; cut <= good.size(); cut += 7) {
    const auto archive = openArchiveFromBytes(good.substr(0, cut), "cut.zip");
    if (!archive) {
      EXPECT_TRUE(archive.error().starts_with("cut.zip: ")) << archive.error();
      continue;
    }
    // The results are thrown away on purpose: a read may succeed or fail here, it just has to
    // return.
    for (const ZipEntry& entry : (*archive)->entries) (void)readZipFile(**archive, entry);
  }
  // Flipped bytes inside the compressed data: a read error, not garbage.
  std::string flipped = good;
  const size_t local = records(flipped, "PK\3\4").front();
  // A local header has 30 fixed bytes followed by the name, 5 bytes for "a.txt", so data begins at
  // offset 35 when there is no extra field. XOR with a value other than zero is sure to change
  // each byte it touches.
  for (size_t i = local + 40; i < local + 60; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  const auto archive = fromBytes(flipped);
  ASSERT_TRUE(archive);
  const auto data = archive->Read("a.txt");
  EXPECT_FALSE(data.has_value() && *data == text);
  // Not an archive at all.
  for (const std::string& junk : {std::string(), std::string("PK"), std::string("PK\5\6", 4),
                                   std::string(22, '\0'), std::string(1000, 'P')}) {
    // The 22 zero bytes have the length of the smallest possible end record but not its signature,
    // and "PK\5\6" has the signature but not the length.
    EXPECT_FALSE(openArchiveFromBytes(junk, "junk.zip").has_value()) << junk.size();
  }
}

TEST(Archive, RefusesHugeMetadataEntries) {
  std::string bytes = zipBytes({{"info.json", "{\"a\":1}"}, {"small.json", "{}"}}, /*store=*/true);
  // Announce 100 MiB for the first entry in the central directory.
  putLE32(bytes, records(bytes, "PK\1\2").front() + 24, 100u << 20);
  const auto archive = fromBytes(bytes);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->find("info.json")->Size, 100u << 20);

  testing::internal::CaptureStderr();
  const auto data = archive->Read("info.json");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(data.has_value());
  // 100 MiB is 104857600 bytes, and the default limit of 64 MiB is 67108864. The announced size
  // alone leads to the refusal, since the stored data is just a few bytes.
  EXPECT_EQ(data.error(), "info.json: entry too large (104857600 bytes, limit 67108864)");
  EXPECT_NE(log.find("archive: mem.zip: refusing entry info.json of 104857600 bytes"), std::string::npos) << log;
  EXPECT_EQ(*archive->Read("small.json"), "{}");

  // An explicit limit for other kinds of entries.
  EXPECT_TRUE(archive->Read("small.json", 2).has_value());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(archive->Read("small.json", 1).has_value());
  testing::internal::GetCapturedStderr();
}

TEST(Archive, DataLongerThanAnnouncedStopsAtTheLimit) {
  const std::string text(1000, 'z');
  std::string bytes = zipBytes({{"lie.json", text}}, /*store=*/true);
  // Both headers claim 10 bytes, the data holds 1000.
  putLE32(bytes, records(bytes, "PK\1\2").front() + 24, 10);
  putLE32(bytes, records(bytes, "PK\3\4").front() + 22, 10);
  const auto archive = fromBytes(bytes);
  ASSERT_TRUE(archive);
  testing::internal::CaptureStderr();
  // The limit of 100 lies between the claimed 10 and the real 1000 bytes, so a check of the
  // announced size lets the entry through and the refusal has to come from reading the data.
  const auto data = archive->Read("lie.json", 100);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(data.has_value());
}

TEST(Archive, CompressedDataBeyondTheLimitIsCutOff) {
  // A deflated entry that understates its size: 1 MiB of zeros claiming 10 bytes.
  std::string bytes = zipBytes({{"bomb.json", std::string(1 << 20, '\0')}});
  putLE32(bytes, records(bytes, "PK\1\2").front() + 24, 10);
  putLE32(bytes, records(bytes, "PK\3\4").front() + 22, 10);
  const auto archive = fromBytes(bytes);
  ASSERT_TRUE(archive);
  testing::internal::CaptureStderr();
  // Again the claim of 10 passes and the real 1048576 bytes do not. The error text is compared
  // just up to the bracket, because the number after it depends on where the read stopped.
  const auto data = archive->Read("bomb.json", 100000);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(data.has_value());
  // libzip would go on inflating: the read itself stops soon after the limit.
  EXPECT_TRUE(data.error().starts_with("bomb.json: entry too large (")) << data.error();
}

TEST(Archive, StreamsEntriesInTurns) {
  std::string a, b;
  for (int i = 0; i < 20000; ++i) {
    a += std::to_string(i) + ",";
    b += std::to_string(i * 7) + ";";
  }
  const auto archive = fromBytes(zipBytes({{"a.txt", a}, {"b.txt", b}}));
  ASSERT_TRUE(archive);
  auto sa = openEntry(archive, *archive->find("a.txt"));
  auto sb = openEntry(archive, *archive->find("b.txt"));
  ASSERT_TRUE(sa.has_value() && sb.has_value());
  std::string ra, rb;
  // The first text has 108890 bytes, so it takes at least 141 reads of 777 bytes and the streams
  // alternate many times. Sharing the buffer works because a chunk is appended before the other
  // stream reads.
  char buf[777];
  // A read of 0 bytes marks the end of an entry. The texts differ in length, so each stream has
  // its own flag and the longer one runs on alone.
  for (bool moreA = true, moreB = true; moreA || moreB;) {
    if (moreA) {
      const auto n = sa->read(buf, sizeof buf);
      ASSERT_TRUE(n.has_value()) << n.error();
      ra.append(buf, *n);
      moreA = *n > 0;
    }
    if (moreB) {
      const auto n = sb->read(buf, sizeof buf);
      ASSERT_TRUE(n.has_value()) << n.error();
      rb.append(buf, *n);
      moreB = *n > 0;
    }
  }
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
  EXPECT_EQ(sa->entry().Name, "a.txt");
}

TEST(Archive, ManyTasksReadOneArchive) {
  Entries entries;
  // Entries differ in both letter and length, 100000 to 100007 bytes, so data mixed up between
  // threads would show.
  for (int i = 0; i < 8; ++i) entries.emplace_back("e" + std::to_string(i), std::string(100000 + i, 'a' + i));
  const auto archive = fromBytes(zipBytes(entries));
  ASSERT_TRUE(archive);
  std::vector<std::thread> tasks;
  std::vector<int> wrong(entries.size(), 0);
  for (size_t t = 0; t < entries.size(); ++t) {
    // The index is captured by value because the loop goes on changing it. A thread writes only
    // its own slot of "wrong", so no lock is needed, and the counts are read after the joins.
    tasks.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const auto data = archive->Read(entries[t].first);
        if (!data || *data != entries[t].second) ++wrong[t];
      }
    });
  }
  for (auto& task : tasks) task.join();
  for (size_t t = 0; t < entries.size(); ++t) EXPECT_EQ(wrong[t], 0) << entries[t].first;
}

}  // namespace
}  // namespace varnix
