/*
 * Runs installs against temporary folders and checks both the returned result and what is left on
 * disk. The helper bytes plays the source and hands out its data in pieces of a chosen size, so a
 * test can stop a copy halfway or let two of them interleave. Listing the whole folder afterwards
 * shows that no part file stayed behind. The last test checks the choice of a mod's picture with
 * one small zip for each case.
 */
#include "mods/mod_install.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Stops with its own error as soon as the sink refuses, as a real source should. Empty data never
// calls the sink and counts as success, which leaves an empty part file to be checked.
ByteSource bytes(std::string data, size_t piece = 4096) {
  return [data = std::move(data), piece](const ByteSink& sink) -> std::expected<void, std::string> {
    for (size_t at = 0; at < data.size(); at += piece) {
      if (!sink(std::string_view(data).substr(at, piece))) return std::unexpected(std::string("abgebrochen"));
    }
    return {};
  };
}

std::string zipOf(const fs::path& scratch, const test::ZipEntries& entries, bool store = false) {
  test::writeZip(scratch, entries, store);
  return readFile(scratch).value();
}

// Sorted because a directory is listed in no fixed order. Part files are not filtered out, so a
// forgotten one makes the comparison fail.
std::vector<std::string> folderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ModInstall, StoresCheckedZipsAndLeavesNothingOnFailure) {
  test::TempDir dir;
  const fs::path mods = dir / "mods";
  const std::string zip = zipOf(dir / "a.zip", {{"vehicles/a/info.json", "{}"}});
  auto stored = installModReader(mods, bytes(zip), "sub/dir/My Car");
  ASSERT_TRUE(stored) << stored.error();
  // The folders in the wished name are dropped and the missing ending is added.
  EXPECT_EQ(*stored, "My Car.zip");
  EXPECT_EQ(readFile(mods / "My Car.zip").value_or(""), zip);

  EXPECT_EQ(installModReader(mods, bytes("plain text"), "x.zip").error(), kNotAZip);
  EXPECT_EQ(installModReader(mods, bytes(""), "x.zip").error(), kNotAZip);
  // A zip is read from the record at its end, which is at least 22 bytes long, so cutting off 10
  // makes it unreadable.
  EXPECT_EQ(installModReader(mods, bytes(zip.substr(0, zip.size() - 10)), "x.zip").error(), kNotAZip);
  auto broken = [](const ByteSink& sink) -> std::expected<void, std::string> {
    sink("PK");
    return std::unexpected(std::string("Verbindung verloren"));
  };
  // The sink took the two bytes without complaint, so the source's own error comes through.
  EXPECT_EQ(installModReader(mods, broken, "x.zip").error(), "Verbindung verloren");
  EXPECT_EQ(installModReader(fs::path(), bytes(zip), "x.zip").error(), "BeamNG-Benutzerordner nicht gefunden");
  // Only the first install is left: the failed ones neither stored x.zip nor left a part file.
  EXPECT_EQ(folderNames(mods), (std::vector<std::string>{"My Car.zip"}));
}

TEST(ModInstall, CapStopsTheCopy) {
  test::TempDir dir;
  auto staged = StagedMod::create(dir / "mods", 10000);
  ASSERT_TRUE(staged);
  // Ten pieces of 1000 bytes fill the limit exactly; the eleventh would make 11000 and is refused
  // before it is written.
  auto copied = bytes(std::string(50000, 'x'), 1000)(staged->sink());
  EXPECT_FALSE(copied);
  EXPECT_NE(staged->sinkError().find("zu groß"), std::string::npos) << staged->sinkError();
  EXPECT_LE(fs::file_size(staged->partPath()), 10000u);
  // Copied, because the reference from partPath ends with the object dropped on the next line.
  const fs::path part = staged->partPath();
  staged = std::unexpected(std::string());  // dropped: its file goes
  EXPECT_FALSE(fs::exists(part));
}

TEST(ModInstall, SameNameAtOnceAndReplacingAnOpenArchive) {
  test::TempDir dir;
  const fs::path mods = dir / "mods";
  const std::string one = zipOf(dir / "1.zip", {{"one.txt", std::string(300000, '1')}}, true);
  const std::string two = zipOf(dir / "2.zip", {{"two.txt", std::string(300000, '2')}}, true);
  ASSERT_TRUE(installModReader(mods, bytes(one), "same.zip"));
  // A reader keeps the old archive while it is replaced (Windows refuses to
  // replace a file that is open elsewhere).
  auto held = OpenArchive((mods / "same.zip").string());
  ASSERT_TRUE(held);
  // On Windows the test lets go of its own reference, so at most the cache still holds the file,
  // and place closes that. Elsewhere the reader stays open through both replacements.
  if (test::onWindows()) held->reset();
  // Two installs of the same name interleave piece by piece; each file stays whole.
  std::vector<std::expected<std::string, std::string>> results(2, std::unexpected(std::string()));
  // Each thread writes only its own element, so the vector needs no lock. Both elements start as
  // errors, so an install that stored no result would be noticed.
  std::thread a([&] { results[0] = installModReader(mods, bytes(one, 512), "same.zip"); });
  std::thread b([&] { results[1] = installModReader(mods, bytes(two, 512), "same.zip"); });
  a.join();
  b.join();
  ASSERT_TRUE(results[0] && results[1]) << (results[0] ? "" : results[0].error()) << " / "
                                        << (results[1] ? "" : results[1].error());
  const std::string now = readFile(mods / "same.zip").value_or("");
  // Which install comes last is open; the file just has to be one of the two, whole.
  EXPECT_TRUE(now == one || now == two);
  // Opened past the cache, so the check reads what is on disk now.
  EXPECT_TRUE(OpenArchiveNoCache((mods / "same.zip").string()));
  EXPECT_EQ(folderNames(mods), (std::vector<std::string>{"same.zip"}));
}

TEST(ModInstall, IconEntry) {
  test::TempDir dir;
  struct Case {
    const char* name;
    test::ZipEntries entries;
    std::string modID;
    std::string icon;
  };
  // The cases follow the order of preference: the mod's own id, then a mod_info icon.jpg, then the
  // first fitting preview or default picture. Big_Preview.PNG wins over an earlier entry that lies
  // one folder too deep, and default.png over the jpg after it, because archive order decides
  // there.
  const std::vector<Case> cases = {
      {"id png", {{"mod_info/ABC/icon.png", "p"}, {"levels/x/x_preview.jpg", "j"}}, "ABC", "mod_info/ABC/icon.png"},
      {"id jpg first", {{"mod_info/ABC/icon.png", "p"}, {"mod_info/ABC/icon.jpg", "j"}}, "ABC", "mod_info/ABC/icon.jpg"},
      {"no id: png not found", {{"mod_info/ABC/icon.png", "p"}}, "", ""},
      {"no id: any jpg", {{"levels/x/x_preview.jpg", "j"}, {"mod_info/Q/icon.jpg", "i"}}, "", "mod_info/Q/icon.jpg"},
      {"level preview", {{"levels/x/info.json", "{}"}, {"levels/x/sub/preview.jpg", "a"}, {"levels/x/Big_Preview.PNG", "b"}},
       "", "levels/x/Big_Preview.PNG"},
      {"vehicle picture", {{"vehicles/car/default.png", "d"}, {"vehicles/car/default.jpg", "e"}}, "", "vehicles/car/default.png"},
      {"nothing", {{"lua/x.lua", ""}}, "", ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Each case has its own file name, so the cache cannot answer with the archive of an earlier
    // one.
    const fs::path zip = dir / ("icon" + std::to_string(i) + ".zip");
    test::writeZip(zip, cases[i].entries);
    auto archive = OpenArchive(zip.string());
    ASSERT_TRUE(archive);
    EXPECT_EQ(modIconEntry(**archive, cases[i].modID), cases[i].icon);
  }
}

}  // namespace
}  // namespace varnix
