/*
 * Builds a small game folder and four mods as real zip files, scans them and checks the conflict
 * report made from the scan's file lists. ConflictSetup writes the archives and the register; its
 * scan can be repeated over the same folders and the same cache, which is how the second test
 * tells a cold scan from a warm one. The first test checks winners, counts, paths and the filter
 * for one mod, the second what becomes of the lists when nothing changes, when they are damaged
 * and when a mod is switched on.
 */
#include "mods/mod_conflicts.hpp"

#include <gtest/gtest.h>

#include "catalogue/gamedata.hpp"
#include "mods/moddb.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::touch;
using test::writeZip;

// A game with one vehicle archive and four mods. The register's titles set
// the load order (the mod list is sorted by title): "Alpha" (file zz_first)
// before "Beta" (aa_second) before "Gamma"; "Off" is switched off.
struct ConflictSetup {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  test::TempDir dir;
  fs::path game = dir / "game";
  fs::path mods = dir / "mods";
  fs::path meta = dir / "cache" / "meta-m6.json";

  ConflictSetup() {
    // The last entry is a bare folder; its name ends in "/", so it never enters the file list.
    writeZip(game / "content" / "vehicles" / "pickup.zip",
             {{"vehicles/pickup/info.json", "{}"}, {"vehicles/pickup/pickup.jbeam", "{}"}, {"vehicles/pickup/", ""}});
    writeZip(mods / "zz_first.zip", {{"vehicles/shared/part.jbeam", "a"},
                                     {"Vehicles\\Pickup\\Pickup.jbeam", "mine"},
                                     {"scripts/only_first.lua", ""},
                                     {"art/common.dds", "1"}});
    // The first two names differ only in letter case and the leading slash, so both stand for
    // vehicles/shared/part.jbeam and must match Alpha's entry once.
    writeZip(mods / "aa_second.zip", {{"/VEHICLES/Shared/Part.JBEAM", "b"},
                                      {"vehicles/shared/Part.jbeam", "twice in one archive"},
                                      {"art/common.dds", "2"},
                                      {"scripts/only_second.lua", ""}});
    writeZip(mods / "gamma.zip", {{"art/common.dds", "3"}});
    // Shares two paths with zz_first, so it would show up as a further pair if a switched-off mod
    // were counted.
    writeZip(mods / "off.zip", {{"vehicles/shared/part.jbeam", "off"}, {"scripts/only_first.lua", ""}});
    touch(mods / "db.json", R"({"mods":{
      "zz_first":{"fullpath":"/mods/zz_first.zip","modData":{"title":"Alpha"}},
      "aa_second":{"fullpath":"/mods/aa_second.zip","modData":{"title":"Beta"}},
      "gamma":{"fullpath":"/mods/gamma.zip","modData":{"title":"Gamma"}},
      "off":{"fullpath":"/mods/off.zip","active":false,"modData":{"title":"AAA off"}}}})");
    fs::create_directories(meta.parent_path());
  }

  ScanResult scan() { return scanContent(game, activeModZips(mods), meta); }
};

// Gives nullptr when the pair is missing or stored the other way round; the pointer is good only
// while `r` lives.
const ModConflict* pair(const ConflictReport& r, const std::string& winner, const std::string& loser) {
  for (const auto& c : r.Pairs) {
    if (c.Winner == winner && c.Loser == loser) return &c;
  }
  return nullptr;
}

TEST(ModConflicts, SharedPathsGroupedByPairWithTheLoadOrderWinner) {
  ConflictSetup s;
  auto scan = s.scan();
  ASSERT_TRUE(scan.files);
  const ConflictReport r = buildConflictReport(*scan.files, true);
  EXPECT_EQ(r.Mods, 3) << "the switched-off mod is not looked at";
  // art/common.dds is in all three active mods and so gives one pair for each combination of two.
  ASSERT_EQ(r.Pairs.size(), 3u);

  // Letter case, "\" and a leading "/" are one path for the game; a name
  // stored twice in one archive counts once.
  const ModConflict* firstSecond = pair(r, "zz_first", "aa_second");
  ASSERT_TRUE(firstSecond) << "Alpha comes first in the load order, whatever the file names";
  EXPECT_EQ(firstSecond->Count, 2);
  EXPECT_EQ(firstSecond->Paths, (std::vector<std::string>{"art/common.dds", "vehicles/shared/part.jbeam"}));
  EXPECT_EQ(r.Pairs.front().Winner, "zz_first") << "most shared files first";

  const ModConflict* firstGamma = pair(r, "zz_first", "gamma");
  const ModConflict* secondGamma = pair(r, "aa_second", "gamma");
  ASSERT_TRUE(firstGamma && secondGamma);
  EXPECT_EQ(firstGamma->Count, 1);
  EXPECT_EQ(secondGamma->Count, 1);
  for (const auto& c : r.Pairs) EXPECT_NE(c.Loser, "off");

  ASSERT_EQ(r.GameFiles.size(), 1u);
  EXPECT_EQ(r.GameFiles[0].Mod, "zz_first");
  EXPECT_EQ(r.GameFiles[0].Archive, "pickup.zip");
  EXPECT_EQ(r.GameFiles[0].Paths, (std::vector<std::string>{"Vehicles\\Pickup\\Pickup.jbeam"}));

  // Counts only, and one mod's part.
  const ConflictReport counts = buildConflictReport(*scan.files, false);
  EXPECT_TRUE(counts.Pairs.front().Paths.empty());
  const ConflictReport gamma = buildConflictReport(*scan.files, true, "gamma");
  // gamma is the loser in both pairs, so the filter has to match either side; the pair of zz_first
  // and aa_second drops out.
  EXPECT_EQ(gamma.Pairs.size(), 2u);
  EXPECT_TRUE(gamma.GameFiles.empty());
}

TEST(ModConflicts, UnchangedArchivesKeepTheirListsWithoutBeingRead) {
  ConflictSetup s;
  const auto cold = s.scan();
  ASSERT_GT(cold.archivesRead, 0u);
  const auto warm = s.scan();
  EXPECT_EQ(warm.archivesRead, 0u);
  ASSERT_TRUE(warm.files);
  // Comparing the dumps covers the whole reports, the order of pairs and paths included.
  EXPECT_EQ(toJson(buildConflictReport(*warm.files, true)).dump(),
            toJson(buildConflictReport(*cold.files, true)).dump());

  // A damaged list file makes the next scan read the archives again.
  touch(s.meta.parent_path() / "files-v1.bin", "VRNXFILES1\n\xff\xff\xff\x7f");
  // The format line is right, but the archive count that follows claims over two billion entries
  // with no bytes behind it, so reading fails at the first path.
  const auto again = s.scan();
  EXPECT_GT(again.archivesRead, 0u);
  EXPECT_EQ(buildConflictReport(*again.files, false).Pairs.size(), 3u);

  // Switching a mod on brings its files in.
  touch(s.mods / "db.json", R"({"mods":{
      "zz_first":{"fullpath":"/mods/zz_first.zip","modData":{"title":"Alpha"}},
      "aa_second":{"fullpath":"/mods/aa_second.zip","modData":{"title":"Beta"}},
      "gamma":{"fullpath":"/mods/gamma.zip","modData":{"title":"Gamma"}},
      "off":{"fullpath":"/mods/off.zip","modData":{"title":"AAA off"}}}})");
  const ConflictReport r = buildConflictReport(*s.scan().files, true);
  EXPECT_EQ(r.Mods, 4);
  // "AAA off" sorts before "Alpha", so the mod now wins against zz_first although its file name
  // did not change.
  ASSERT_TRUE(pair(r, "off", "zz_first"));
  EXPECT_EQ(pair(r, "off", "zz_first")->Paths,
            (std::vector<std::string>{"scripts/only_first.lua", "vehicles/shared/part.jbeam"}));
}

}  // namespace
}  // namespace varnix
