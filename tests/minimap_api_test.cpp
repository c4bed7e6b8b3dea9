// The minimap endpoints of the running launcher over a generated game
// installation with minimap levels.
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "fake_install/minimap_level.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Runs one launcher over a generated installation with three minimap levels and checks its answers
// from outside: the map data, the cache file behind it, the two picture endpoints and the
// failures. The levels and the translated spawn title are written before the process starts, and
// the steps build on each other, so their order matters. Successful map answers pass through
// jsonOf, which unpacks gzip first; a body that doesn't parse is recorded as a failure and becomes
// an empty value, so the test goes on to its next check.
Json jsonOf(const HttpClientResponse& r) {
  auto j = Json::parse(test::gunzip(r.body));
  EXPECT_TRUE(j) << r.body.substr(0, 200);
  return j ? *j : Json();
}

TEST(MinimapApi, MapsPicturesAndFailures) {
  test::TempDir dir;
  auto made = fake::makeFakeInstall({.root = dir / "install"});
  ASSERT_TRUE(made) << made.error();
  const fs::path levels = made->gameFolder / "content" / "levels";
  for (auto kind : {fake::MinimapLevelKind::Drivability, fake::MinimapLevelKind::PictureOnly,
                    fake::MinimapLevelKind::WidthAndMaterial}) {
    auto level = fake::writeMinimapLevel(levels / (fake::minimapLevelId(kind) + ".zip"), kind);
    ASSERT_TRUE(level) << level.error();
  }
  // A translated spawn title; the other spawn of the level has none.
  ASSERT_TRUE(writeFileDirect(made->gameFolder / "locales/translations/en-US/minimap.json",
                              R"({"levels.harbor_town.spawn.spawn_default": "Harbour Gate"})"));
  test::LauncherProcess launcher(dir / "data",
                                 {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                  .env = {{"VRNX_GAMEPATH", made->gameFolder.string()},
                                          {"VRNX_USERPATH", made->userFolder.string()}}});

  // The id is asked for in upper case although the archive is harbor_town, so this also checks
  // that level ids match whatever their letter case.
  auto answer = launcher.get("/api/minimap?id=HARBOR_TOWN");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Cache-Control"), "max-age=600");
  Json map = jsonOf(answer);
  EXPECT_EQ(map["count"].asInt(), 3);
  ASSERT_EQ(map["spawns"].size(), 2u);
  EXPECT_EQ(map["spawns"].items()[0]["title"].asString(), "Harbour Gate");
  EXPECT_EQ(map["spawns"].items()[1]["title"].asString(), "Harbor East") << "spawns_ goes, prettyID does the rest";
  EXPECT_FALSE(map.contains("image"));
  // The cache keeps the title keys, the answer the names.
  size_t cacheFiles = 0;
  for (const auto& e : fs::directory_iterator(dir / "data" / "cache")) {
    // Other files may share the cache folder, so the count takes only names starting with
    // "minimap-".
    if (!e.path().filename().string().starts_with("minimap-")) continue;
    ++cacheFiles;
    auto text = readFile(e.path());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("Harbour Gate"), std::string::npos);
  }
  EXPECT_EQ(cacheFiles, 1u);
  // The same level in its own spelling must give an equal map, translated title included, although
  // the cached text lacks that title.
  EXPECT_EQ(jsonOf(launcher.get("/api/minimap?id=harbor_town")), map) << "from the cache file";

  auto unknown = launcher.get("/api/minimap?id=nowhere");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "404 page not found\n");

  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  // Each row is a path, its expected status and, for a 200, the content type. The type stays empty
  // on 404 rows because it is compared only after a success.
  const Case cases[] = {
      {"/api/spawnimg?id=harbor_town&sp=spawns_harbor_east", 200, "image/jpeg"},
      {"/api/spawnimg?id=harbor_town&sp=spawn_missing", 200, "image/jpeg"},  // no sphere, but a preview
      {"/api/spawnimg?id=harbor_town&sp=SPAWNS_HARBOR_EAST", 404, ""},      // object names are exact
      {"/api/spawnimg?id=country_lanes&sp=spawn_default", 404, ""},         // no preview
      {"/api/spawnimg?id=nowhere&sp=spawn_default", 404, ""},
      {"/api/minimapimg?id=desert_flats", 200, "image/png"},
      {"/api/minimapimg?id=harbor_town", 404, ""},  // it has roads
      {"/api/minimapimg?id=nowhere", 404, ""},
  };
  for (const Case& c : cases) {
    auto r = launcher.get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(r.header("Content-Type"), c.type) << c.path;
      EXPECT_EQ(r.header("Cache-Control"), "max-age=86400") << c.path;
      EXPECT_FALSE(r.body.empty());
    } else {
      EXPECT_EQ(r.body, "404 page not found\n") << c.path;
    }
  }
  EXPECT_EQ(jsonOf(launcher.get("/api/minimap?id=desert_flats"))["image"].asString(),
            "levels/desert_flats/art/desert_flats_minimap.png");

  // An archive gone since the scan: the map cannot be built.
  fs::remove(levels / "country_lanes.zip");
  // No earlier step asked for this level's map, so no cached copy can answer in place of the
  // removed archive.
  auto gone = launcher.get("/api/minimap?id=country_lanes");
  EXPECT_EQ(gone.status, 500);
  // This body is parsed as it came, not through jsonOf, which would try to unpack it as gzip.
  auto error = Json::parse(gone.body);
  ASSERT_TRUE(error) << gone.body;
  EXPECT_FALSE((*error)["ok"].asBool(true));
  EXPECT_FALSE((*error)["error"].asString().empty());
}

}  // namespace
}  // namespace varnix
