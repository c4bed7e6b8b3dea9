/*
 * Runs the record functions against a temporary folder and the name cleaning against a plain
 * table. The second test makes one record through touchSPProfile with a recording hook in place of
 * the career restore, then checks it both parsed and as raw text. The same folder is afterwards
 * filled with one good record and three that the listing has to skip.
 */
#include "launch/sp_profiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/files.hpp"
#include "core/subsystems.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

TEST(SPProfiles, SafeFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"A:B/C", "A_B_C"},
      {"   ", ""},
      {"  Meine Karriere  ", "Meine Karriere"},
      {"<>:\"/\\|?*", "_________"},
      {"tab\there\x01", "tab_here_"},
      {"Straße Ölwerk", "Straße Ölwerk"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(safeFileName(name), want) << name;
  EXPECT_EQ(spProfileBase("/p", "A:B"), fs::path("/p/SPprofileA_B"));
  EXPECT_EQ(spProfileBase("/p", "   "), fs::path("/p/SPprofile"));
}

TEST(SPProfiles, TouchWritesAndListsRecords) {
  test::TempDir dir;
  const fs::path folder = dir / "profiles";
  std::vector<std::string> restored;
  // subsystems() is shared by the whole process, so a copy is put back right after the call; the
  // hook refers to a local vector and must not outlive this test.
  Subsystems saved = subsystems();
  subsystems().restoreCareerIfMissing = [&](const std::string& name) { restored.push_back(name); };
  touchSPProfile(folder, "Karriere 1");
  subsystems() = saved;

  auto p = readSPProfile(folder, "Karriere 1");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Name, "Karriere 1");
  EXPECT_GT(p->Created, 0);
  EXPECT_EQ(p->LastPlay, p->Created);
  EXPECT_EQ(restored, std::vector<std::string>{"Karriere 1"});
  const std::string text = readFile(folder / "SPprofileKarriere 1.json").value_or("");
  EXPECT_EQ(text.find("backup"), std::string::npos) << "left out while 0";
  EXPECT_NE(text.find("\n  \"name\": \"Karriere 1\""), std::string::npos) << text;

  writeSPProfile(folder, {.Name = "B", .Created = 5, .LastPlay = 6, .Backup = 7});
  test::touch(folder / "SPprofileBroken.json", "{");
  test::touch(folder / "SPprofileNoName.json", R"({"name":"","created":1})");
  // Valid JSON with a name, so its file name without the "SPprofile" prefix is what keeps it out.
  test::touch(folder / "other.json", R"({"name":"X"})");
  std::vector<std::string> names;
  for (const auto& r : launcherProfiles(folder)) names.push_back(r.Name);
  // Directory order is unspecified, so sorting makes the comparison stable.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "Karriere 1"}));
  EXPECT_FALSE(readSPProfile(folder, "Broken"));
  EXPECT_FALSE(readSPProfile(folder, "missing"));
  EXPECT_EQ(readSPProfile(folder, "B")->Backup, 7);
}

}  // namespace
}  // namespace varnix
