/*
 * Checks parking and restoring on real files in a temporary folder, calling the variants that take
 * paths so that no user folder is involved. The fixture writes one layout with two multiplayer
 * apps and one other app. The tests then follow a full round trip, an interrupted park, damaged or
 * unwritable park files and unreadable layouts, comparing file contents as well as the returned
 * counts.
 */
#include "ingame/ui_layouts.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// The placeholder makes a missing file show up as a readable difference in a failed comparison.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

std::vector<std::string> appNames(const fs::path& layout) {
  std::vector<std::string> names;
  auto read = readLayout(layout);
  if (!read) return {"<unreadable>"};
  for (const auto& e : read->apps) names.push_back(e["appName"].asString());
  return names;
}

// The "data" folder is not created here, so the first successful park also shows that writeUIPark
// makes the parent folder.
struct Layouts : ::testing::Test {
  test::TempDir dir;
  fs::path layouts = dir / "layouts";
  fs::path park = dir / "data" / "ui-mp-apps.json";
  fs::path main = layouts / "main.uilayout.json";

  void SetUp() override {
    // The details matter: "version" comes first to show the sorting of the top level, "z" stands
    // before "a" to show that entries are not sorted, and 1.0 must not turn into 1.
    test::touch(main, R"({"version": 1.0, "apps": [
      {"appName": "BeamMP-Chat", "placement": {"left": 0}},
      {"appName": "speedo", "placement": {"z": 2, "a": 1}},
      {"appName": "multiplayerPlayerList"}],
      "name": "Main"})");
  }
};

TEST(UILayouts, MultiplayerAppNames) {
  // Covers each prefix, mixed case, a bare prefix, a prefix in the middle of a name and the empty
  // name.
  const std::pair<const char*, bool> cases[] = {
      {"multiplayerchat", true}, {"MultiplayerPlayerList", true}, {"CareerMP-Hud", true}, {"BeamMP-Chat", true},
      {"beammp", true},          {"speedo", false},               {"myMultiplayer", false}, {"", false},
  };
  for (auto [name, mp] : cases) EXPECT_EQ(isMPApp(name), mp) << name;
}

TEST_F(Layouts, ParkAndRestoreKeepEverythingElse) {
  test::touch(layouts / "plain.uilayout.json", R"({"apps":[{"appName":"tacho"}]})");
  test::touch(layouts / "notes.json", R"({"apps":[{"appName":"beammpX"}]})");  // not a layout file
  const std::string plainBefore = slurp(layouts / "plain.uilayout.json");

  EXPECT_EQ(parkMPApps(layouts, park), 2);
  EXPECT_EQ(appNames(main), std::vector<std::string>{"speedo"});
  auto parked = readUIPark(park);
  ASSERT_FALSE(parked.damaged);
  ASSERT_EQ(parked.park.size(), 1u);
  ASSERT_EQ(parked.park["main.uilayout.json"].size(), 2u);
  EXPECT_EQ(parked.park["main.uilayout.json"][0].dump(), R"({"appName":"BeamMP-Chat","placement":{"left":0}})");
  EXPECT_EQ(slurp(layouts / "plain.uilayout.json"), plainBefore) << "a layout without multiplayer apps is not written";
  // Other members and the entries' own member order survive; the top level is in name order.
  const std::string text = slurp(main);
  // Expected top-level order is apps, name, version, although the fixture wrote version, apps,
  // name.
  EXPECT_LT(text.find("\"apps\""), text.find("\"name\""));
  EXPECT_LT(text.find("\"name\""), text.find("\"version\": 1.0"));
  EXPECT_LT(text.find("\"z\": 2"), text.find("\"a\": 1"));

  const std::string afterPark = slurp(main);
  // The layout has no multiplayer apps left, so a second pass must neither count nor rewrite
  // anything.
  EXPECT_EQ(parkMPApps(layouts, park), 0) << "nothing new to park";
  EXPECT_EQ(slurp(main), afterPark);

  EXPECT_EQ(restoreMPApps(layouts, park), 2);
  // Restored apps go to the end in the order they were parked, so "speedo" now comes first
  // although it was second in the fixture.
  EXPECT_EQ(appNames(main), (std::vector<std::string>{"speedo", "BeamMP-Chat", "multiplayerPlayerList"}));
  EXPECT_FALSE(fs::exists(park)) << "nothing left parked";
  // No temporary file may stay behind in the layout folder.
  EXPECT_FALSE(fs::exists(layouts / "main.uilayout.json.tmp"));
}

TEST_F(Layouts, RestoreSkipsAppsStillPresentAndDropsDeletedLayouts) {
  ASSERT_EQ(parkMPApps(layouts, park), 2);
  // An interrupted park: the app is parked and still in the layout.
  test::touch(main, R"({"apps":[{"appName":"speedo"},{"appName":"BeamMP-Chat","mine":true}]})");
  UIPark parked = readUIPark(park).park;
  // An entry for a layout file that does not exist, as if it had been deleted while its app was
  // parked.
  parked["gone.uilayout.json"] = {*Json::parse(R"({"appName":"beammpHud"})")};
  ASSERT_TRUE(writeUIPark(park, parked));

  // Two apps are parked for the main layout, but "BeamMP-Chat" is already back in it, so only
  // "multiplayerPlayerList" counts.
  EXPECT_EQ(restoreMPApps(layouts, park), 1);
  EXPECT_EQ(appNames(main), (std::vector<std::string>{"speedo", "BeamMP-Chat", "multiplayerPlayerList"}));
  EXPECT_NE(slurp(main).find("\"mine\": true"), std::string::npos) << "the layout's own entry is kept";
  EXPECT_FALSE(fs::exists(park)) << "the deleted layout's entry is dropped";
}

TEST_F(Layouts, DamagedParkFileIsKept) {
  const std::string layoutBefore = slurp(main);
  // Three kinds of damage: text that does not parse, a top level that is no object, and a member
  // that is no array.
  for (const std::string damaged : {"{\"main.uilayout.json\": [", "[1,2]", "{\"x\": 5}"}) {
    test::touch(park, damaged);
    EXPECT_EQ(parkMPApps(layouts, park), 0) << damaged;
    EXPECT_EQ(slurp(park), damaged) << "parking never overwrites it";
    EXPECT_EQ(slurp(main), layoutBefore) << "and leaves the layout alone";
    EXPECT_EQ(restoreMPApps(layouts, park), 0) << damaged;
    EXPECT_EQ(slurp(park), damaged) << "restoring never deletes it";
    EXPECT_TRUE(readUIPark(park).damaged);
    // An empty map would normally delete the file; for a damaged one even that must be refused.
    EXPECT_FALSE(writeUIPark(park, {}));
  }
}

TEST_F(Layouts, UnwritableParkFileLeavesTheLayoutAlone) {
  fs::create_directories(park.parent_path());
  test::touch(park.parent_path() / "blocker");
  // The park file's folder is a file: no park file can be written.
  const fs::path blocked = park.parent_path() / "blocker" / "ui-mp-apps.json";
  const std::string before = slurp(main);
  // The park is written before the layout, so its failure must end the work on this layout with
  // nothing moved.
  EXPECT_EQ(parkMPApps(layouts, blocked), 0);
  EXPECT_EQ(slurp(main), before);
}

TEST_F(Layouts, UnreadableLayoutsAreSkipped) {
  test::touch(layouts / "broken.uilayout.json", "{\"apps\": [");
  test::touch(layouts / "noapps.uilayout.json", "{\"apps\": 5}");
  // The two bad layouts do not stop the pass: the apps of the intact one are still parked.
  EXPECT_EQ(parkMPApps(layouts, park), 2);
  EXPECT_EQ(slurp(layouts / "broken.uilayout.json"), "{\"apps\": [");
  EXPECT_FALSE(readLayout(layouts / "noapps.uilayout.json"));
}

}  // namespace
}  // namespace varnix
