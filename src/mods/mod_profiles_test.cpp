/*
 * Exercises mod profiles end to end on temporary folders: a small hand-written register and
 * empty-looking zips stand in for the game's mods. The fixture swaps the process-wide window probe
 * for a flag, so a test can claim that the game is running. The tests then save, switch, rename,
 * delete, export and import profiles, and check both the returned values and the files left on
 * disk.
 */
#include "mods/mod_profiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/files.hpp"
#include "launch/game_state.hpp"
#include "mods/game_running.hpp"
#include "mods/moddb.hpp"
#include "mods/repo_installs.hpp"
#include "mods/share_code.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::touch;

class ModProfiles : public ::testing::Test {
 protected:
  // The probe is global and the lambda captures this, so TearDown has to put the old one back
  // before the fixture is destroyed.
  void SetUp() override {
    saved_ = gameDesktop().windowVisible;
    gameDesktop().windowVisible = [this] { return gameWindow_; };
    for (const char* f : {"drift.zip", "map_a.zip", "map_b.zip", "car.zip", "multiplayer/beammp.zip"}) {
      touch(at_.mods / f, "x");
    }
    // Each entry has its zip created above, because listMods drops entries whose file is missing.
    // At the start car, drift and beammp are on and both maps are off.
    touch(at_.mods / "db.json", R"({"header":{"version":1.1},"mods":{
      "drift":{"fullpath":"/mods/drift.zip","active":true},
      "map_a":{"fullpath":"/mods/map_a.zip","active":false},
      "map_b":{"fullpath":"/mods/map_b.zip","active":false},
      "car":{"fullpath":"/mods/car.zip","active":true},
      "beammp":{"fullpath":"/mods/multiplayer/beammp.zip","active":true}}})");
  }
  void TearDown() override { gameDesktop().windowVisible = saved_; }

  // Asks listMods rather than the raw register, so an entry without a file does not count and an
  // unregistered zip counts as active. The names are sorted here because listMods orders by title.
  std::vector<std::string> activeNames() {
    std::vector<std::string> out;
    const auto mods = listMods(at_.mods).value();
    for (const auto& m : mods) {
      if (m.Active) out.push_back(m.Name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Sets each entry except beammp on or off, so the multiplayer mod stays active throughout and
  // can show that profiles leave it alone.
  void setActive(const std::vector<std::string>& on) {
    auto db = readModDB(at_.mods).value();
    for (auto& [key, entry] : db.find("mods")->members()) {
      if (key != "beammp") entry.set("active", std::find(on.begin(), on.end(), key) != on.end());
    }
    ASSERT_TRUE(writeModDB(at_.mods, db));
  }

  bool gameWindow_ = false;
  std::function<bool()> saved_;
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  ProfilePlaces at_{dir_ / "data", dir_ / "mods"};
};

TEST_F(ModProfiles, SaveSwitchAndRestore) {
  // Has to come before the save, since the repository ID is expected inside the saved profile.
  rememberRepoInstall(at_.data, "drift.zip", {"drift-pack.201", "2.0"});
  auto drift = saveCurrentModProfile(at_, "Drift-Abend");
  ASSERT_TRUE(drift) << drift.error();
  ASSERT_EQ(drift->Mods.size(), 2u) << "multiplayer mods stay out of profiles";
  EXPECT_EQ(drift->Mods[1].Name, "drift");  // sorted by title: Car, Drift
  EXPECT_EQ(drift->Mods[1].RepoID, "drift-pack.201");

  setActive({"map_a", "map_b"});
  ASSERT_TRUE(saveCurrentModProfile(at_, "Nur Karten"));

  auto back = switchModProfile(at_, "drift-abend");  // letter case aside
  ASSERT_TRUE(back) << back.error();
  // All four ordinary entries flip: car and drift go on, map_a and map_b go off. beammp is not
  // counted.
  EXPECT_EQ(back->Changed, 4);
  EXPECT_EQ(activeNames(), (std::vector<std::string>{"beammp", "car", "drift"}));
  EXPECT_TRUE(fs::exists(at_.mods / "db.json.launcher-backup")) << "written through the register's writer";

  const std::string before = readFile(at_.mods / "db.json").value();
  auto same = switchModProfile(at_, "Drift-Abend");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->Changed, 0);
  EXPECT_EQ(readFile(at_.mods / "db.json").value(), before) << "nothing written when nothing changes";

  ASSERT_TRUE(switchModProfile(at_, "Nur Karten"));
  EXPECT_EQ(activeNames(), (std::vector<std::string>{"beammp", "map_a", "map_b"}));

  // Refused while the game runs, the register untouched.
  gameWindow_ = true;
  // The maps are active at this point, so a switch to the other profile would have to change the
  // file. Equal bytes therefore prove the refusal came before any write.
  const std::string maps = readFile(at_.mods / "db.json").value();
  auto refused = switchModProfile(at_, "Drift-Abend");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kGameRunningMessage);
  EXPECT_EQ(readFile(at_.mods / "db.json").value(), maps);
  gameWindow_ = false;

  // A profile mod that is gone is reported, the rest switched.
  fs::remove(at_.mods / "map_b.zip");
  // The entry goes as well as the zip. With only the entry erased, listMods would still offer the
  // zip as a new, active mod.
  auto db = readModDB(at_.mods).value();
  db.find("mods")->erase("map_b");
  ASSERT_TRUE(writeModDB(at_.mods, db));
  auto partial = switchModProfile(at_, "Nur Karten");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->Missing, (std::vector<std::string>{"map_b"}));
  EXPECT_FALSE(switchModProfile(at_, "Unbekannt"));
}

TEST_F(ModProfiles, NamesRenameAndDelete) {
  struct Case {
    std::string name;
    std::string stored;  // "" when refused
  };
  // Three names are accepted and five refused. The 81 letters are one over the limit, and the last
  // name is not valid UTF-8.
  const std::vector<Case> cases = {
      {"  Drift \"Abend\"  ", "Drift \"Abend\""},
      {"<script>alert(1)</script> & <b>", "<script>alert(1)</script> & <b>"},
      {"Только карты", "Только карты"},
      {"", ""},
      {"   ", ""},
      {"a\nb", ""},
      {std::string(81, 'x'), ""},
      {std::string("\xff\xfe"), ""},
  };
  for (const auto& c : cases) {
    auto saved = saveCurrentModProfile(at_, c.name);
    EXPECT_EQ(saved.has_value(), !c.stored.empty()) << c.name;
    if (saved) {
      EXPECT_EQ(saved->Name, c.stored);
    }
  }
  // 80 Cyrillic letters are 160 bytes and still allowed.
  std::string longRu;
  // This letter takes two bytes in UTF-8, so the save below passes only if the limit counts
  // characters instead of bytes.
  for (int i = 0; i < 80; ++i) longRu += "ж";
  EXPECT_TRUE(saveCurrentModProfile(at_, longRu));

  auto list = listModProfiles(at_).value();
  // Three accepted cases plus the long name. The Cyrillic profile is at index 2 because the list
  // keeps the order of saving; sorted by bytes it would come last.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2].Name, "Только карты");

  // Differs from an existing profile only in letter case, which is enough to collide.
  auto taken = renameModProfile(at_, "Только карты", "drift \"abend\"");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "Ein Profil mit diesem Namen gibt es schon.");
  ASSERT_TRUE(renameModProfile(at_, "Только карты", "Карты ночью"));
  ASSERT_TRUE(renameModProfile(at_, "Карты ночью", "карты ночью")) << "its own name in another case";
  ASSERT_TRUE(deleteModProfile(at_, "Drift \"Abend\""));
  EXPECT_FALSE(deleteModProfile(at_, "Drift \"Abend\""));
  list = listModProfiles(at_).value();
  ASSERT_EQ(list.size(), 3u);
  // The profile moved from index 2 to 1 because the one at the front was deleted; renaming kept
  // its place.
  EXPECT_EQ(list[1].Name, "карты ночью");

  // A damaged file is an error and never overwritten.
  touch(at_.data / "mod-profiles.json", "{\"profiles\": [");
  EXPECT_FALSE(listModProfiles(at_));
  EXPECT_FALSE(saveCurrentModProfile(at_, "Neu"));
  EXPECT_EQ(readFile(at_.data / "mod-profiles.json").value(), "{\"profiles\": [");
}

TEST_F(ModProfiles, ShareCodeExportCheckAndImport) {
  rememberRepoInstall(at_.data, "drift.zip", {"drift-pack.201", "2.0"});
  ASSERT_TRUE(saveCurrentModProfile(at_, "Drift <Abend>"));
  auto code = exportModProfile(at_, "Drift <Abend>");
  ASSERT_TRUE(code) << code.error();

  // A friend has neither mod; one of them is known in the repository.
  test::TempDir friendDir;
  ProfilePlaces other{friendDir / "data", friendDir / "mods"};
  // Upper case on purpose: the mod must still be found as "car".
  touch(other.mods / "CAR.zip", "x");
  auto report = checkShareCode(other, *code);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->Name, "Drift <Abend>");
  ASSERT_EQ(report->Present.size(), 1u);
  EXPECT_EQ(report->Present[0].Name, "car");
  ASSERT_EQ(report->Installable.size(), 1u);
  EXPECT_EQ(report->Installable[0].RepoID, "drift-pack.201");
  EXPECT_EQ(report->Installable[0].Version, "2.0");
  EXPECT_TRUE(report->Missing.empty());
  fs::remove(at_.data / "repo-installs.json");

  auto imported = importShareCode(other, *code);
  ASSERT_TRUE(imported);
  EXPECT_EQ(*imported, "Drift <Abend>");
  // The same code again does not replace the first import; the second is stored under a numbered
  // name.
  EXPECT_EQ(importShareCode(other, *code).value(), "Drift <Abend> (2)");
  auto list = listModProfiles(other).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Mods.size(), 2u);

  std::string changed = *code;
  // Picks a letter that differs from the present one, so the code is altered whatever it held at
  // this position.
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(checkShareCode(other, changed));
  EXPECT_FALSE(importShareCode(other, changed));
  // Still the two earlier imports: the refused code stored nothing.
  EXPECT_EQ(listModProfiles(other).value().size(), 2u);
}

}  // namespace
}  // namespace varnix
