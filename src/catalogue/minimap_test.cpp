// The minimap builder: object files streamed out of generated level
// archives, the road filter, spawn headings, simplification, cache files.
#include "catalogue/minimap.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "catalogue/archive.hpp"
#include "catalogue/minimap_objects.hpp"
#include "core/files.hpp"
#include "fake_install/minimap_level.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using Entries = test::ZipEntries;

using test::writeZip;

// The level as the catalogue scan reads it from the archive.
Level scannedLevel(const fs::path& zip) {
  // A failed open is reported with EXPECT and answered with an empty Level, because gtest's ASSERT
  // macros return nothing and do not compile in a function that returns a value. The explicit
  // return below keeps a failed archive from being dereferenced.
  auto archive = OpenArchive(zip.string());
  EXPECT_TRUE(archive) << (archive ? "" : archive.error());
  if (!archive) return {};
  // The first star unwraps the expected, the second the pointer it holds.
  auto levels = scanLevelZip(**archive);
  EXPECT_EQ(levels.size(), 1u);
  return levels.empty() ? Level{} : levels.front();
}

// Writes a generated level into the test's folder and returns what the scan makes of it, so the
// builder tests start from scanned data and not from a Level filled in by hand.
Level generatedLevel(const test::TempDir& dir, fake::MinimapLevelKind kind) {
  auto made = fake::writeMinimapLevel(dir / (fake::minimapLevelId(kind) + ".zip"), kind);
  EXPECT_TRUE(made) << (made ? "" : made.error());
  return scannedLevel(made->zip);
}

// A level of hand-written object files.
Level handLevel(const test::TempDir& dir, const Entries& objectFiles, const std::string& name = "hand.zip") {
  // Two declared spawns, spawn_a at index 0 and spawn_b at index 1, with spawn_a as the default.
  // Tests using this helper rely on that order and on the default, even when their object files
  // hold no matching sphere.
  Entries entries = {{"levels/hand/info.json",
                      R"({"spawnPoints": [{"objectname": "spawn_a"}, {"objectname": "spawn_b"}],
                          "defaultSpawnPointName": "spawn_a"})"}};
  // Paths are given relative to the level folder: "main/items.level.json" becomes
  // "levels/hand/main/items.level.json".
  for (const auto& [path, text] : objectFiles) entries.emplace_back("levels/hand/" + path, text);
  writeZip(dir / name, entries);
  return scannedLevel(dir / name);
}

// One DecalRoad line. `extra` is spliced in before "nodes", so it has to end with its own comma.
// "asphalt" contains none of the words isDecor looks for, which leaves width and drivability to
// decide whether the road stays.
std::string road(const std::string& nodes, const std::string& extra = "") {
  return R"({"class":"DecalRoad","material":"asphalt",)" + extra + R"("nodes":)" + nodes + "}\n";
}

// ---- the checked answers ----

TEST(MinimapBuild, DrivabilityLevelMatchesCheckedAnswer) {
  test::TempDir dir;
  const Level level = generatedLevel(dir, fake::MinimapLevelKind::Drivability);
  testing::internal::CaptureStderr();
  auto m = buildMinimap(level, dir.path());
  // Captured output is fetched before the ASSERT below: a failing ASSERT leaves the test at once,
  // and a capture still running would break the next CaptureStderr, as gtest allows one at a time.
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m) << m.error();
  // Kept: main_street (100 collinear nodes: two ends), harbor_loop, pier (two
  // nodes without z: one point, width 6 / 3). Dropped: a wide road without
  // drivability, drivability 0 and -1, a wrongly typed object, a road outside
  // main/. spawn_missing has no sphere; index counts it anyway.
  const std::string want =
      R"({"bounds":[0,-50,990,200.04],"roads":[[0,0,990,0],[0.1,0,0,200,200,200,200,100],[10,10]],)"
      R"("widths":[8,7.3,2],"spawns":[)"
      R"({"object":"spawn_default","title":"levels.harbor_town.spawn.spawn_default","x":10,"y":20,)"
      R"("dir":0.9272952180016123,"preview":true,"index":0},)"
      R"({"object":"spawns_harbor_east","title":"levels.harbor_town.spawn.spawns_harbor_east","x":500,"y":-50,)"
      R"("dir":0,"preview":true,"index":2}],"default":"spawn_default","count":3})";
  // Comparing the whole text also pins key order and number format. Coordinates are floats: 0.1
  // prints as 0.1 because toJson(F32) goes through the float's shortest digits, while a plain
  // widening to double would print 0.10000000149011612. The lower bound of -50 comes from the
  // spawn at y -50, as no road goes below 0.
  EXPECT_EQ(minimapJson(*m).dump(), want);
  EXPECT_NE(log.find("minimap: "), std::string::npos) << "the skipped object is logged";
  EXPECT_NE(log.find("wrong type"), std::string::npos) << log;
}

TEST(MinimapBuild, WithoutDrivabilityWidthAndMaterialDecide) {
  test::TempDir dir;
  auto m = buildMinimap(generatedLevel(dir, fake::MinimapLevelKind::WidthAndMaterial), dir.path());
  ASSERT_TRUE(m) << m.error();
  // 2.4 wide: dropped; 2.5: kept; a line material and mud tracks: dropped
  // whatever their width; a road of one node is no road.
  const std::string want =
      R"({"bounds":[-20,-20,100,150],"roads":[[100,0,100,30],[0,100,50,150,100,100]],"widths":[2.5,6],)"
      R"("spawns":[{"object":"spawn_default","title":"levels.country_lanes.spawn.spawn_default","x":-20,"y":-20,)"
      R"("dir":1.5707963267948966,"preview":false,"index":0}],"default":"spawn_default","count":2})";
  // The road of width 2.5 sits exactly on the limit, so the width comparison has to include it.
  // The lower corner -20,-20 is the spawn's position; the roads alone start at 0,0.
  EXPECT_EQ(minimapJson(*m).dump(), want);
}

TEST(MinimapBuild, NoRoadsFallsBackToThePicture) {
  test::TempDir dir;
  auto m = buildMinimap(generatedLevel(dir, fake::MinimapLevelKind::PictureOnly), dir.path());
  ASSERT_TRUE(m) << m.error();
  // Empty lists come out as null because minimapJson replaces them; bounds has values here and
  // stays a list. The "image" key appears here but not in the answers with roads above.
  EXPECT_EQ(minimapJson(*m).dump(),
            R"({"bounds":[-100,-100,100,100],"roads":null,"widths":null,"spawns":null,)"
            R"("default":"spawn_default","count":0,"image":"levels/desert_flats/art/desert_flats_minimap.png"})");
}

TEST(MinimapBuild, LargeLevel) {
  test::TempDir dir;
  auto made = fake::writeMinimapLevel(dir / "mega.zip", fake::MinimapLevelKind::Large);
  ASSERT_TRUE(made) << made.error();
  // Checks the generator first: with too few nodes the limits below would say little about
  // simplification.
  EXPECT_GE(made->roadNodes, 50000u);
  auto m = buildMinimap(scannedLevel(made->zip), dir.path());
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->Count, 480) << "the markings have drivability -1";
  EXPECT_EQ(m->Spawns.size(), 5u);
  size_t points = 0;
  // A road is a flat list of x and y values, so half its size is its number of points.
  for (const auto& r : m->Roads) points += r.size() / 2;
  EXPECT_LT(points, 52800u) << "simplified";
  // rdp keeps both ends of a line, so 480 roads reduced to bare ends would give 960 points. More
  // than that means some inner points survived as well.
  EXPECT_GT(points, 480u * 2);
}

// ---- the cache file ----

TEST(MinimapCache, NameFollowsArchiveVersionAndLevel) {
  // The exact name is pinned because files written earlier are found by it: a change in how it is
  // derived would leave them unread and build each map again under a new name.
  EXPECT_EQ(minimapCacheName("/tmp/a.zip|1234|1700000000", "harbor_town"), "minimap-c8d3bd50983b93369a65.json");
  EXPECT_NE(minimapCacheName("/tmp/a.zip|1234|1700000001", "harbor_town"),
            minimapCacheName("/tmp/a.zip|1234|1700000000", "harbor_town"));
}

TEST(MinimapCache, SecondBuildReadsTheFileAndAChangedArchiveRebuilds) {
  test::TempDir dir;
  const Level level = generatedLevel(dir, fake::MinimapLevelKind::Drivability);
  // The folder has to exist beforehand; buildMinimap does not create it, as
  // UnwritableCacheStillBuilds shows.
  fs::create_directories(dir / "cache");
  auto first = buildMinimap(level, dir / "cache");
  ASSERT_TRUE(first) << first.error();
  auto archive = OpenArchive(level.Zip);
  ASSERT_TRUE(archive);
  // The name is worked out here from the archive's own key and the level ID, so the test finds the
  // file without searching the folder.
  const fs::path file = dir / "cache" / minimapCacheName((*archive)->Key(), level.ID);
  ASSERT_TRUE(fs::exists(file));
  // Owner may write, group and others may only read. Windows has no such permission bits, so the
  // check is left out there.
  if (!test::onWindows()) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
  auto text = readFile(file);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, minimapJson(*first).dump());

  // A marked cache file shows that the second build read it.
  Json marked = *Json::parse(*text);
  marked.set("default", "from_the_cache");
  // The archive is untouched, so its key and the cache name stay the same and the next build meets
  // the marked file.
  ASSERT_TRUE(writeFileDirect(file, marked.dump()));
  auto second = buildMinimap(level, dir / "cache");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Default, "from_the_cache");

  // A broken cache file is built again and replaced.
  ASSERT_TRUE(writeFileDirect(file, "{\"bounds\": [1, 2"));
  // The cut JSON does not parse, which must lead back to the archive and not to an error. The file
  // check below then shows that the good text was written over the broken one.
  auto rebuilt = buildMinimap(level, dir / "cache");
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(minimapJson(*rebuilt).dump(), minimapJson(*first).dump());
  EXPECT_EQ(*readFile(file), minimapJson(*first).dump());
  // The marked text goes back in so that the next step proves something: if the touched archive
  // still led to the old file, Default would be "from_the_cache" and not "spawn_default".
  ASSERT_TRUE(writeFileDirect(file, marked.dump()));

  // A touched archive has another key: a new file, built from the archive.
  fs::last_write_time(level.Zip, fs::last_write_time(level.Zip) + std::chrono::hours(1));
  // The Level is the same value as before; only the archive's modification time differs, so the
  // key has to be read from the archive at build time.
  auto touched = buildMinimap(level, dir / "cache");
  ASSERT_TRUE(touched);
  EXPECT_EQ(touched->Default, "spawn_default");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "cache")) ++files;
  // One file per archive key: nothing removes the file of the earlier key.
  EXPECT_EQ(files, 2u) << "the old file stays";
}

TEST(MinimapCache, UnwritableCacheStillBuilds) {
  test::TempDir dir;
  const Level level = generatedLevel(dir, fake::MinimapLevelKind::WidthAndMaterial);
  testing::internal::CaptureStderr();
  // None of these folders exists, so the write fails whatever rights the user has. The result must
  // still be returned, with the failure going only to the log.
  auto m = buildMinimap(level, dir / "no" / "such" / "folder");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->Count, 2);
  EXPECT_NE(log.find("minimap: cannot write"), std::string::npos) << log;
}

TEST(MinimapBuild, MissingArchiveFails) {
  test::TempDir dir;
  // Filled in by hand, because scannedLevel would already record a failure for an archive that
  // cannot be opened.
  Level level;
  level.ID = "gone";
  level.Dir = "levels/gone/";
  level.Zip = (dir / "gone.zip").string();
  auto m = buildMinimap(level, dir.path());
  EXPECT_FALSE(m);
}

// ---- the road filter and spawns ----

TEST(MinimapBuild, SomeDrivableRoadsDropTheRest) {
  test::TempDir dir;
  const Level level = handLevel(
      dir, {{"main/items.level.json",
             road("[[0,0,0,20],[10,0,0,20]]") +                               // wide, no drivability
                 road("[[0,5,0,3],[10,5,0,3]]", R"("drivability":0.25,)") +  // kept
                 road("[[0,9,0,3],[10,9,0,3]]", R"("drivability":0,)") +     // zero
                 road("[[0,7,0,3],[10,7,0,3]]", R"("drivability":null,)")}});  // null: absent
  auto m = buildMinimap(level, dir.path());
  ASSERT_TRUE(m) << m.error();
  // One road with drivability above 0 is enough to make drivability decide for the whole level, so
  // the road 20 wide is dropped for having none. The null resets the optional to absent, which
  // counts the same here.
  EXPECT_EQ(m->Count, 1);
  EXPECT_EQ(toJson(m->Roads).dump(), "[[0,5,10,5]]");
}

TEST(MinimapBuild, DecorativeMaterials) {
  struct Case {
    const char* material;
    bool decor;
  };
  // isDecor lowers the text and looks for its words anywhere in it: "SKIDMARKS" matches through
  // "skid". The false cases are near misses: "stop" lacks the underscore of "stop_", "gravel_road"
  // is not "gravel_border", and "bridge" contains "idge", not "edge".
  const Case cases[] = {{"road_line_white", true}, {"m_Crossing_zebra", true}, {"SKIDMARKS", true},
                        {"tyre_marks", true},      {"curb_concrete", true},    {"gravel_border_01", true},
                        {"stop_sign_paint", true}, {"oil_stain", true},        {"m_blend_dirt", true},
                        {"asphalt_new", false},    {"concrete_bridge", false}, {"gravel_road", false},
                        {"", false},               {"stop", false}};
  for (const Case& c : cases) EXPECT_EQ(isDecor(c.material), c.decor) << c.material;
}

TEST(MinimapBuild, SpawnSpheresAndHeadings) {
  test::TempDir dir;
  // Ends inside the open quote of the name, so each use below continues with the name itself and
  // closes the quote.
  const std::string sphere = R"({"class":"SpawnSphere","name":")";
  const Level level = handLevel(
      dir, {{"main/MissionGroup/spawns/items.level.json",
             sphere + R"(SPAWN_B","position":[3,4,0],"rotationMatrix":[0,0,0,0,-1,0,0,0,1]})" "\n" +
                 sphere + R"(spawn_a","position":[1]})" "\n" +                     // one value: no spawn
                 sphere + R"(","position":[1,2]})" "\n" +                          // no name
                 R"({"class":"Marker","name":"spawn_a","position":[8,8]})" "\n"}});  // not a sphere
  auto m = buildMinimap(level, dir.path());
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->Spawns.size(), 1u);
  const MapSpawn& b = m->Spawns[0];
  // The sphere is called SPAWN_B and the level info says spawn_b: matching ignores case, and the
  // result carries the lower-case name.
  EXPECT_EQ(b.Object, "spawn_b");
  // The index is the place in the level's spawn list, not among the spawns found, so it stays 1
  // although spawn_a yielded nothing.
  EXPECT_EQ(b.Index, 1);
  EXPECT_EQ(b.X, 3);
  // atan2(-1, 0) is minus a quarter turn, about -1.5708.
  EXPECT_DOUBLE_EQ(b.Dir, std::atan2(-1.0, 0.0));
  EXPECT_EQ(m->Bounds, (std::vector<double>{3, 4, 3, 4})) << "spawns widen the bounds";
  // The default name is passed on even though that spawn has no usable sphere and is not in
  // Spawns.
  EXPECT_EQ(m->Default, "spawn_a");
}

TEST(MinimapBuild, CoordinatesBeyondAFloatStayValidJson) {
  test::TempDir dir;
  // 1e300 fits a double, so the decoder accepts the object; it is the later narrowing to float
  // that overflows.
  const Level level = handLevel(dir, {{"main/items.level.json", road("[[1e300,0,0,5],[-1e300,0,0,5]]")}});
  auto m = buildMinimap(level, dir.path());
  ASSERT_TRUE(m) << m.error();
  const float largest = std::numeric_limits<float>::max();
  // Values out of range are held at the largest float of the same sign. An infinity would have no
  // JSON form.
  EXPECT_EQ(m->Roads, (std::vector<std::vector<F32>>{{{largest}, {0}, {-largest}, {0}}}));
  auto again = Json::parse(minimapJson(*m).dump());
  ASSERT_TRUE(again) << minimapJson(*m).dump();
  // Compared as floats, because the text holds the float's shortest digits and these read back as
  // a slightly different double.
  EXPECT_EQ(static_cast<float>((*again)["roads"].items()[0].items()[0].asDouble()), largest);
}

// ---- damaged object files ----

ObjectFileStats readText(const std::string& text, size_t chunk, std::vector<levelObj>* out = nullptr) {
  // Feeds a text to the reader in pieces of at most `chunk` bytes. The lambda keeps its position
  // in `pos`; once the text is used up the minimum is 0, which the reader takes as the end of the
  // file.
  size_t pos = 0;
  ChunkSource source = [&](char* buffer, size_t capacity) -> std::expected<size_t, std::string> {
    const size_t n = std::min({chunk, capacity, text.size() - pos});
    std::copy_n(text.data() + pos, n, buffer);
    pos += n;
    return n;
  };
  return readLevelObjects(source, [&](levelObj& o) {
    // The object is copied, since the reference points into a decoder that lives for one object
    // only.
    if (out) out->push_back(o);
  });
}

TEST(MinimapObjects, DamagedFilesGivePartialResults) {
  struct Case {
    const char* name;
    std::string text;
    size_t objects;
    size_t skipped;
    bool stopped;
  };
  const std::string good = R"({"class":"DecalRoad","nodes":[[0,0,0,3],[1,1,1,3]]})";
  // The 200000 nested lists belong to an unknown member, so the decoder merely counts depth up and
  // down and stores nothing.
  const std::string deep = "{\"other\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  // The numbers are objects handed on, then values skipped. A wrong type costs just its own value,
  // because the parser still reads to its end; a syntax error stops the file, so a good object
  // after it is not counted. In "list in a node" the inner list opens at depth 3 within nodes,
  // which marks the object wrong.
  const Case cases[] = {
      {"objects one after the other", good + "\n" + good + good + "\r\n\t " + good, 4, 0, false},
      {"cut in the middle", good + "\n" + good.substr(0, 20), 1, 0, true},
      {"cut inside a number", good + "\n{\"class\":\"X\",\"position\":[1.", 1, 0, true},
      {"syntax error ends the file", good + "\n{\"class\" \"X\"}\n" + good, 1, 0, true},
      {"text for a number", "{\"class\":\"DecalRoad\",\"drivability\":\"1\"}\n" + good, 1, 1, false},
      {"number for a text", "{\"class\":5}\n" + good, 1, 1, false},
      {"object for a list", "{\"nodes\":{\"a\":1}}\n" + good, 1, 1, false},
      {"bare number as a node", "{\"nodes\":[1,2]}\n" + good, 1, 1, false},
      {"text inside a node", "{\"nodes\":[[1,\"2\"]]}\n" + good, 1, 1, false},
      {"list in a node", "{\"nodes\":[[1,[2]]]}\n" + good, 1, 1, false},
      {"boolean position", "{\"position\":[true]}\n" + good, 1, 1, false},
      // The parser stops at such a number; the objects before it stay.
      {"number beyond a double ends the file", good + "{\"position\":[1e999,0]}\n" + good, 1, 0, true},
      {"top-level list and number", "[1,2]\n7\n" + good, 1, 2, false},
      {"unknown members of any type", "{\"x\":{\"class\":5},\"y\":[[\"a\"]],\"class\":\"A\"}", 1, 0, false},
      {"deeply nested unknown member", deep + good, 2, 0, false},
      {"empty file", "", 0, 0, false},
      {"blanks only", " \n\n ", 0, 0, false},
  };
  for (const Case& c : cases) {
    // The result must not depend on where the reads fall. With 1 byte each token is split between
    // refills; 1 << 16 equals the reader's whole buffer.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{1} << 16}) {
      const ObjectFileStats stats = readText(c.text, chunk);
      EXPECT_EQ(stats.objects, c.objects) << c.name << " chunk " << chunk;
      EXPECT_EQ(stats.skipped, c.skipped) << c.name << " chunk " << chunk;
      EXPECT_EQ(!stats.error.empty(), c.stopped) << c.name << " chunk " << chunk << ": " << stats.error;
    }
  }
}

TEST(MinimapObjects, FieldsAsDecoded) {
  // The first object repeats "class" and "drivability" on purpose: a repeated member overwrites
  // the earlier one, and a null after 0 makes the number absent again.
  std::vector<levelObj> objects;
  readText(R"({"class":"MeshRoad","name":"r","material":"m","drivability":0,"nodes":[[1,2,null],null,[4]],)"
           R"("position":[1,2,3],"rotationMatrix":[9],"class":"DecalRoad","drivability":null})"
           "\n"
           R"({"drivability":-2,"nodes":null,"position":null})",
           5, &objects);
  ASSERT_EQ(objects.size(), 2u);
  const levelObj& a = objects[0];
  EXPECT_EQ(a.Class, "DecalRoad") << "a later member wins";
  EXPECT_EQ(a.Name, "r");
  EXPECT_EQ(a.Material, "m");
  EXPECT_FALSE(a.Drivability) << "null is absent";
  // A null number becomes 0 and keeps its place, a null node becomes an empty one, and a short
  // node stays short. Nodes can therefore have fewer than the usual values, and users of them must
  // check the size.
  EXPECT_EQ(a.Nodes, (std::vector<std::vector<double>>{{1, 2, 0}, {}, {4}}));
  EXPECT_EQ(a.Position, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.RotationMatrix, (std::vector<double>{9}));
  // This object names no class or name; each object gets a fresh decoder, so nothing is carried
  // over from the one before.
  EXPECT_EQ(objects[1].Drivability, -2.0);
  EXPECT_TRUE(objects[1].Nodes.empty());
}

TEST(MinimapBuild, CutObjectFileKeepsWhatCameBeforeAndLogs) {
  test::TempDir dir;
  const std::string first = road("[[0,0,0,5],[100,0,0,5]]");
  const std::string second = road("[[0,50,0,5],[100,50,0,5]]");
  // File a ends halfway through its second road; file b starts with a road whose material is a
  // number. The first kind of damage ends its file, the second costs one object, and neither
  // touches the other file.
  const Level level = handLevel(
      dir, {{"main/a/items.level.json", first + second.substr(0, second.size() / 2)},
            {"main/b/items.level.json", "{\"class\":\"DecalRoad\",\"material\":5,\"nodes\":[[0,9,0,9],[1,9,0,9]]}\n" +
                                            road("[[0,-50,0,5],[100,-50,0,5]]")}});
  testing::internal::CaptureStderr();
  auto m = buildMinimap(level, dir.path());
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m) << m.error();
  // The roads at y 50 and y 9 are gone, and the rest follow the order of the files.
  EXPECT_EQ(toJson(m->Roads).dump(), "[[0,0,100,0],[0,-50,100,-50]]");
  EXPECT_NE(log.find("minimap: "), std::string::npos);
  EXPECT_NE(log.find("main/a/items.level.json: read 1 objects, stopped"), std::string::npos) << log;
  EXPECT_NE(log.find("main/b/items.level.json: skipped 1 objects"), std::string::npos) << log;
}

TEST(MinimapBuild, AllObjectsBrokenGivesThePicture) {
  test::TempDir dir;
  // The only object is cut off, so no road is left. The picture's content is not a real image: the
  // builder goes by its name and does not decode it.
  const Level level = handLevel(dir, {{"main/items.level.json", "{\"class\":\"DecalRoad\",\"nodes\":[[0,0,0,9],"},
                                      {"hand_minimap.jpg", "jpeg"}});
  auto m = buildMinimap(level, dir.path());
  ASSERT_TRUE(m) << m.error();
  // A level without readable roads is still a success with a count of 0, not an error.
  EXPECT_EQ(m->Count, 0);
  EXPECT_EQ(m->Image, "levels/hand/hand_minimap.jpg");
}

// ---- simplification ----

std::vector<MapPoint> pts(std::initializer_list<double> xy) {
  std::vector<MapPoint> out;
  // Takes two values per step, so the list must hold an even number of them; an odd one would read
  // past the end.
  for (auto it = xy.begin(); it != xy.end(); it += 2) out.push_back({*it, *(it + 1)});
  return out;
}

TEST(MinimapRdp, Cases) {
  std::vector<MapPoint> collinear;
  // Steps of 1.5 and 0.5 are exact in binary, so the inner points lie at distance 0 without
  // rounding noise.
  for (int i = 0; i < 100; ++i) collinear.push_back({i * 1.5, i * 0.5});
  struct Case {
    const char* name;
    std::vector<MapPoint> in;
    double tolerance;
    std::vector<MapPoint> want;
  };
  // At the exact tolerance, (5,1) gives 10 / 10 = 1, and 1 > 1 is false. For equal distances,
  // (2,3) and (5,3) both lie 3 from the base line and the first is kept; (5,3) is then about 1.05
  // from the new span and falls under 2.8. In the loop the ends coincide, so (3,4) counts with its
  // plain distance 5, and (0,1) is then 0.6 from the span.
  const Case cases[] = {
      {"empty", {}, 1, {}},
      {"two points", pts({0, 0, 5, 5}), 1, pts({0, 0, 5, 5})},
      {"100 collinear points", collinear, 0.3, {collinear.front(), collinear.back()}},
      {"a corner is kept", pts({0, 0, 5, 5, 10, 0}), 1, pts({0, 0, 5, 5, 10, 0})},
      {"exactly the tolerance is dropped", pts({0, 0, 5, 1, 10, 0}), 1, pts({0, 0, 10, 0})},
      {"just above is kept", pts({0, 0, 5, 1.0001, 10, 0}), 1, pts({0, 0, 5, 1.0001, 10, 0})},
      {"the first of equal distances wins", pts({0, 0, 2, 3, 5, 3, 8, 0.5, 10, 0}), 2.8,
       pts({0, 0, 2, 3, 10, 0})},
      {"closed loop: distance to the start", pts({0, 0, 3, 4, 0, 1, 0, 0}), 2, pts({0, 0, 3, 4, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(rdp(c.in, c.tolerance), c.want) << c.name;
}

// A zig-zag whose farthest point is always the last but one: each split
// leaves a span one point shorter, so splitting by recursion would nest once
// per point.
std::vector<MapPoint> peelingRoad(size_t zigzag, size_t total) {
  std::vector<MapPoint> points;
  // Point i swings to i on even and -i on odd indexes, so the swings grow towards the end of the
  // zig-zag. With 40000 points the last two reach 39998 and -39999.
  for (size_t i = 0; i < zigzag; ++i) points.push_back({double(i), (i % 2 ? -1.0 : 1.0) * double(i)});
  for (size_t i = zigzag; i < total; ++i) points.push_back({double(i), 0});
  return points;
}

TEST(MinimapRdp, ThreeHundredThousandPointsDoNotExhaustTheStack) {
  const size_t zigzag = 40000, total = 300000;
  const auto out = rdp(peelingRoad(zigzag, total), 0.3);
  // Every zig-zag point, the first straight point, the end.
  ASSERT_EQ(out.size(), zigzag + 2);
  // Indexes 0 to 39999 are the zig-zag, so index 40000 is the first straight point. The straight
  // part after it lies at distance 0 and shrinks to its two ends.
  EXPECT_EQ(out[zigzag], (MapPoint{double(zigzag), 0}));
  EXPECT_EQ(out.back(), (MapPoint{double(total - 1), 0}));
}

TEST(MinimapBuild, CraftedRoadOfThreeHundredThousandNodes) {
  test::TempDir dir;
  std::string nodes = "[";
  for (const MapPoint& p : peelingRoad(40000, 300000)) {
    // The list already holds "[" when the loop starts, so a size above 1 means a node has been
    // written and a comma is due. Width 4 is above the 2.5 limit that applies to roads without
    // drivability.
    nodes += (nodes.size() > 1 ? ",[" : "[") + std::to_string(p.x) + "," + std::to_string(p.y) + ",0,4]";
  }
  nodes += "]";
  const Level level = handLevel(dir, {{"main/items.level.json", road(nodes)}});
  auto m = buildMinimap(level, dir.path());
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->Count, 1);
  // The y limits are the last two swings, -39999 at an odd index and 39998 at an even one.
  EXPECT_EQ(m->Bounds, (std::vector<double>{0, -39999, 299999, 39998}));
  // The tolerance of a map this size (about 120) drops the small swings at
  // the start and the straight end; the large swings stay.
  const auto& line = m->Roads[0];
  EXPECT_LT(line.size() / 2, 40000u);
  EXPECT_GT(line.size() / 2, 39800u);
  // The last but one value is the x of the final point, which rdp keeps whatever the tolerance.
  EXPECT_EQ(line[line.size() - 2].v, 299999.0f);
}

}  // namespace
}  // namespace varnix
