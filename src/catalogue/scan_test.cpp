/*
 * Tests the archive readers, the merge rules, the translations and the whole content scan on small
 * zip files written to temporary folders. The reader tests open one archive and compare the
 * records with its entries, while the merge rules work on records built by hand. The last test
 * scans the same folder three times with one cache file, so its steps build on each other and
 * cannot be reordered.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <thread>

#include "catalogue/archive.hpp"
#include "catalogue/gamedata.hpp"
#include "core/files.hpp"
#include "core/json_record.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

using Entries = test::ZipEntries;

using test::writeZip;

// An ASSERT cannot stand in a function that returns a value, so a failure is noted with EXPECT and
// the caller gets a null pointer.
std::shared_ptr<const Archive> open(const fs::path& path) {
  auto a = OpenArchive(path.string());
  EXPECT_TRUE(a) << (a ? "" : a.error());
  return a ? *a : nullptr;
}

// Four folders try the info reader: Alpha with relaxed syntax and a missing picture, Beta with
// paths that resolve, Gamma with an array for its info, and Delta with an empty object.
TEST(CatalogueScan, LevelInfoAndPreviews) {
  test::TempDir dir;
  writeZip(dir / "l.zip",
           {{"levels/Alpha/info.json", R"({
              // the game's relaxed syntax
              title: "levels.alpha.info.title", "isAuxiliary": "true",
              "size": [1024, 1024,],
              "previews": ["missing.jpg"],
              "spawnPoints": [{"objectname": "spawn_a", "translationId": "sp.a", "preview": "/levels/alpha/sp_a.jpg"},
                              {"objectname": ""}, 5]
            })"},
            {"levels/Alpha/preview_2.png", "x"},
            {"levels/Alpha/Preview.jpg", "x"},
            {"levels/Alpha/minimap.png", "x"},
            {"levels/alpha/sp_a.jpg", "x"},
            {"levels/Beta/info.json", R"({"isAuxiliary": true, "previews": ["/levels/beta/shot.jpg", "rel.png", ""]})"},
            {"levels/Beta/shot.jpg", "x"},
            {"levels/Beta/rel.png", "x"},
            {"levels/Gamma/info.json", "[1,2]"},
            {"levels/Delta/info.json", "{}"},
            {"levels/Delta/screens/screenshot_1.jpg", "x"},
            {"levels/Delta/heightmap.png", "x"},
            {"levels/Delta/overview.jpg", "x"},
            {"levels/x/y/info.json", "{}"}});
  auto archive = open(dir / "l.zip");
  ASSERT_TRUE(archive);
  auto levels = scanLevelZip(*archive);
  ASSERT_EQ(levels.size(), 3u) << "Gamma's info is not an object; x/y is too deep";
  const Level& a = levels[0];
  EXPECT_EQ(a.ID, "Alpha");
  EXPECT_EQ(a.Dir, "levels/Alpha/");
  EXPECT_FALSE(a.Aux) << "only the boolean true makes a level auxiliary";
  EXPECT_EQ(a.Size.dump(), "[1024,1024]");
  // "missing.jpg" is not in the archive, so the previews are guessed. The two files named preview
  // win over sp_a.jpg, and the capital P sorts before the small one.
  EXPECT_EQ(a.Previews, (std::vector<std::string>{"levels/Alpha/Preview.jpg", "levels/Alpha/preview_2.png"}));
  // The point with an empty name and the bare 5 are dropped.
  ASSERT_EQ(a.SpawnPoints.size(), 1u);
  EXPECT_EQ(a.SpawnPoints[0].Preview, "levels/alpha/sp_a.jpg") << "the stored name";
  const Level& b = levels[1];
  EXPECT_TRUE(b.Aux);
  // The first path keeps the small "beta" of the info file although the archive stores "Beta"; the
  // empty text is skipped.
  EXPECT_EQ(b.Previews, (std::vector<std::string>{"levels/beta/shot.jpg", "levels/Beta/rel.png"})) << "as resolved";
  EXPECT_TRUE(b.Size.isNull());
  const Level& d = levels[2];
  // overview.jpg belongs to the last group and loses to the screenshot one folder down; the
  // heightmap is in no group.
  EXPECT_EQ(d.Previews, (std::vector<std::string>{"levels/Delta/screens/screenshot_1.jpg"}));
}

TEST(CatalogueScan, GuessedPreviewGroups) {
  test::TempDir dir;
  // No name contains "preview", so the last group decides: heightmap and icon are shut out, and
  // the ending .PNG counts in capitals too.
  Entries entries = {{"levels/m/heightmap.png", ""}, {"levels/m/icon.png", ""}, {"levels/m/b.jpg", ""}, {"levels/m/a.PNG", ""}};
  // Stored from preview7 down to preview0, so the expected first file proves that the list is
  // sorted before it is cut to six.
  for (int i = 0; i < 8; ++i) entries.push_back({"levels/n/preview" + std::to_string(7 - i) + ".jpg", ""});
  writeZip(dir / "g.zip", entries);
  auto archive = open(dir / "g.zip");
  EXPECT_EQ(guessLevelPreviews(*archive, "levels/m/"), (std::vector<std::string>{"levels/m/a.PNG", "levels/m/b.jpg"}));
  // The capital N finds the entries stored under "levels/n/", as the folder is compared without
  // regard to case.
  auto six = guessLevelPreviews(*archive, "levels/N/");
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six.front(), "levels/n/preview0.jpg");
  EXPECT_TRUE(guessLevelPreviews(*archive, "levels/none/").empty());
}

// One vehicle with two configurations: base_m with a full set of files, and z_last with an info
// file that cannot be used.
TEST(CatalogueScan, VehicleConfigurations) {
  test::TempDir dir;
  writeZip(dir / "v.zip", {{"vehicles/Pickup/info.json",
                            R"({"Name": "Gavril D-Series", "paints": {"Red": {"baseColor": [1,0,0]}}, "paintCollections": ["a", 2]})"},
                           {"vehicles/Pickup/default.png", "x"},
                           {"vehicles/Pickup/z_last.pc", "{}"},
                           {"vehicles/Pickup/base_m.pc", "{}"},
                           {"vehicles/Pickup/info_base_m.json", R"({"Configuration": "Base", "Power": "250", "Years": {"min": 1990, "max": 2000}})"},
                           {"vehicles/Pickup/base_m.jpeg", "x"},
                           {"vehicles/Pickup/sub/ignored.pc", "{}"},
                           {"vehicles/Pickup/info_z_last.json", "not json"}});
  auto archive = open(dir / "v.zip");
  auto vehicles = scanVehicleZip(*archive);
  ASSERT_EQ(vehicles.size(), 1u);
  const Vehicle& v = vehicles[0];
  EXPECT_EQ(v.Model, "Pickup");
  EXPECT_EQ(v.Preview, "vehicles/Pickup/default.png");
  EXPECT_EQ(v.DefaultConfig, "base_m") << "no default_pc: the first configuration";
  // sub/ignored.pc lies in a subfolder and is not counted; z_last is stored first but sorts last.
  ASSERT_EQ(v.Configs.size(), 2u);
  EXPECT_EQ(v.Configs[0].ID, "base_m");
  EXPECT_EQ(v.Configs[0].Power, 250) << "numbers written as text are converted";
  EXPECT_EQ(v.Configs[0].YearMax, 2000);
  // Neither .jpg nor .png exists for this configuration, so the last ending tried is found.
  EXPECT_EQ(v.Configs[0].Preview, "vehicles/Pickup/base_m.jpeg");
  EXPECT_EQ(v.Configs[0].Pc, "vehicles/Pickup/base_m.pc");
  EXPECT_EQ(v.Configs[1].ID, "z_last");
  // "not json" gives no object, yet the configuration stays, with its ID from the .pc file and a
  // blank name.
  EXPECT_EQ(v.Configs[1].NameKey, "");
  // The number 2 comes back as text, because the collections are kept as strings.
  EXPECT_EQ(toJson(v.Collections).dump(), R"(["a","2"])");
  EXPECT_TRUE(v.Paints && v.Paints->contains("Red"));
}

TEST(CatalogueScan, MergeRules) {
  auto level = [](std::string id, std::string mod) {
    Level l;
    l.ID = std::move(id);
    l.Mod = std::move(mod);
    return l;
  };
  // The mod's italy takes place 0 and is replaced by the game's Italy; ITALY then finds a game
  // level there and is dropped. Of b and B the earlier one stays.
  auto levels = dedupeLevels({level("italy", "italymod"), level("Italy", ""), level("ITALY", ""), level("b", "m1"),
                              level("B", "m2")});
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].ID, "Italy") << "the game's level wins over the mod's, as the game writes its id";
  EXPECT_EQ(levels[1].Mod, "m1") << "among mods the first wins";

  auto vehicle = [](std::string model, std::string mod, std::vector<std::string> configs) {
    Vehicle v;
    v.Model = std::move(model);
    v.Mod = std::move(mod);
    for (auto& c : configs) v.Configs.push_back(VConfig{.ID = c});
    return v;
  };
  // The second pickup is a mod's and is dropped, while the third has the same empty Mod as the
  // first and adds c and b. For van, the game's record comes later and replaces the mod's,
  // configurations included.
  auto vehicles = dedupeVehicles({vehicle("pickup", "", {"a"}), vehicle("pickup", "modded", {"m"}),
                                  vehicle("Pickup", "", {"c", "b"}), vehicle("van", "x", {"1"}), vehicle("van", "", {"2"})});
  ASSERT_EQ(vehicles.size(), 2u);
  std::vector<std::string> ids;
  for (auto& c : vehicles[0].Configs) ids.push_back(c.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "b"})) << "game configurations appended, the mod's not merged";
  EXPECT_EQ(vehicles[1].Mod, "") << "the game's vehicle replaces the mod's";
}

TEST(CatalogueScan, Translations) {
  const Translations tr = {{"levels.italy.info.title", "Italien"}, {"gone", "empty"}};
  struct Case {
    const char* key;
    const char* t;
    const char* tor;
  };
  // The columns are the key, the answer of translate and that of translateOrEmpty. They differ for
  // a key without a translation and for the text "empty": translate gives back the key or the
  // text, the other nothing. Plain words such as "Italy" pass through both.
  const Case cases[] = {{"", "", ""},
                        {"levels.italy.info.title", "Italien", "Italien"},
                        {"levels.utah.info.title", "levels.utah.info.title", ""},
                        {"Italy", "Italy", "Italy"},
                        {"A plain sentence.", "A plain sentence.", "A plain sentence."},
                        {"gone", "empty", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(translate(tr, c.key), c.t) << c.key;
    EXPECT_EQ(translateOrEmpty(tr, c.key), c.tor) << c.key;
  }

  test::TempDir dir;
  const fs::path loc = dir / "locales" / "translations";
  ASSERT_TRUE(fs::create_directories(loc / "en-US") && fs::create_directories(loc / "ru_RU"));
  ASSERT_TRUE(writeFileDirect(loc / "en-US" / "a.json", R"({"k1": "one", "k2": "two", "n": 5})"));
  // The unquoted key and the comment check the relaxed syntax here too, and the folder ru_RU has
  // to be found for the language "ru".
  ASSERT_TRUE(writeFileDirect(loc / "ru_RU" / "a.json", "{k1: \"один\", // relaxed\n}"));
  auto ru = readTranslations(dir.path(), "ru");
  EXPECT_EQ(ru["k1"], "один");
  EXPECT_EQ(ru["k2"], "two") << "missing Russian texts keep the English ones";
  // The value 5 is a number and not a text, so it is left out.
  EXPECT_FALSE(ru.contains("n"));
  EXPECT_EQ(readTranslations(dir.path(), "en")["k1"], "one");
}

TEST(CatalogueScan, ContentScanWithMetadataCache) {
  test::TempDir dir;
  const fs::path game = dir / "game";
  // b.zip is written before a.zip, so the order of creation does not help the sorted result.
  writeZip(game / "content" / "levels" / "b.zip", {{"levels/b/info.json", "{}"}});
  writeZip(game / "content" / "levels" / "a.zip", {{"levels/a/info.json", "{}"}});
  writeZip(game / "content" / "vehicles" / "common.zip", {{"vehicles/common/info.json", "{}"}});
  writeZip(game / "content" / "vehicles" / "car.zip", {{"vehicles/car/info.json", "{}"}, {"vehicles/car/one.pc", ""}});
  writeZip(game / "content" / "vehicles" / "car2.zip", {{"vehicles/car/info.json", "{}"}, {"vehicles/car/two.pc", ""}});
  // "levels/A" differs from the game's "a" just in case, so the two must merge.
  writeZip(dir / "mods" / "cool_mod.zip", {{"levels/A/info.json", "{}"}, {"vehicles/modcar/info.json", "{}"}});
  writeFileDirect(dir / "mods" / "broken.zip", "this is no zip");
  const fs::path meta = dir / "meta-m6.json";
  // Two kinds of failure: broken.zip exists but cannot be opened, and missing.zip has no file, so
  // it gets no key and is not even tried.
  const std::vector<std::string> mods = {(dir / "mods" / "cool_mod.zip").string(), (dir / "mods" / "broken.zip").string(),
                                         (dir / "mods" / "missing.zip").string()};

  auto first = scanContent(game, mods, meta);
  // The five are a, b, car, car2 and cool_mod.
  EXPECT_EQ(first.archivesRead, 5u) << "common.zip is skipped, the broken mod fails";
  ASSERT_EQ(first.levels.size(), 2u);
  EXPECT_EQ(first.levels[0].ID, "a");
  EXPECT_EQ(first.levels[0].Mod, "") << "the game's level wins over the mod's";
  ASSERT_EQ(first.vehicles.size(), 2u);
  EXPECT_EQ(first.vehicles[0].Model, "car");
  ASSERT_EQ(first.vehicles[0].Configs.size(), 2u);
  // car.zip sorts before car2.zip, so its "one" comes first and "two" is appended by the merge.
  EXPECT_EQ(first.vehicles[0].Configs[0].ID, "one") << "job order decides, not timing";
  EXPECT_EQ(first.vehicles[1].Mod, "cool_mod");

  auto warm = scanContent(game, mods, meta);
  // broken.zip is tried again here but does not count, as the number covers archives that opened.
  EXPECT_EQ(warm.archivesRead, 0u);
  EXPECT_EQ(toJson(warm.vehicles).dump(), toJson(first.vehicles).dump());

  // Touching one archive re-reads only that one; a deleted one leaves the cache.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The new title also changes the file's size, and the pause above its time, so the key differs
  // in both.
  writeZip(game / "content" / "levels" / "b.zip", {{"levels/b/info.json", R"({"title": "B!"})"}});
  // The game's second car archive goes away, which leaves an unused entry in the old cache.
  fs::remove(game / "content" / "vehicles" / "car2.zip");
  auto touched = scanContent(game, mods, meta);
  // Just b.zip is read; the others still match their keys, and the removed archive is no longer a
  // job.
  EXPECT_EQ(touched.archivesRead, 1u);
  EXPECT_EQ(touched.levels[1].TitleKey, "B!");
  auto cache = loadMetaCache(meta);
  // The cache file is read back directly, which shows that the entry is gone from the disk and not
  // merely from the result.
  EXPECT_FALSE(cache.contains((game / "content" / "vehicles" / "car2.zip").string()));
  EXPECT_TRUE(cache.contains((game / "content" / "vehicles" / "car.zip").string()));
  EXPECT_FALSE(cache.contains(mods[1])) << "a failed archive is tried again next time";
}

}  // namespace
}  // namespace varnix
