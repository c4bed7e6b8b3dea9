/*
 * Checks the tweak rules on plain values, then runs apply and restore on real files in a temporary
 * folder. The fixture gives each file test fresh data, game and user folders and a small defaults
 * file, so no test sees another's record. Those tests look at three things together: the count
 * apply returns, the settings files and the record. Several steps build on the files left by the
 * step before, so their order within a test matters.
 */
#include "tuning/perfsettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "test_support.hpp"
#include "tuning/gamesettings.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;

// An unreadable file gives a marker text, so a comparison fails with a clear message and does not
// end in an exception.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// The reference points into the static table, so it outlives the loop. An unknown name throws,
// which makes a renamed setting show up by name.
const PerfTweak& row(const std::string& setting) {
  for (const PerfTweak& r : perfTweaks()) {
    if (r.setting == setting) return r;
  }
  throw std::runtime_error("no row " + setting);
}

TEST(PerfTweakValue, RulesTable) {
  struct Case {
    const char* setting;
    const char* current;  // JSON, nullptr when absent
    const char* wanted;   // JSON of the new value, nullptr for no change
  };
  // The wanted column is compared with dump(), so it must be spelled as the JSON writer prints it:
  // the text "0.9" has to turn into the number 0.6, without quotes.
  const Case cases[] = {
      {"GraphicShadowsQuality", R"("Ultra")", R"("High")"},
      {"GraphicShadowsQuality", R"("High")", nullptr},
      {"GraphicShadowsQuality", R"("ultra")", R"("High")"},
      {"GraphicShadowsQuality", nullptr, nullptr},
      {"PostFXSSRQuality", R"("medium")", R"("Low")"},
      {"GraphicGrassDensity", "0.8", "0.6"},
      {"GraphicGrassDensity", "0.5", nullptr},
      {"GraphicGrassDensity", nullptr, "0.6"},
      {"GraphicGrassDensity", R"("0.9")", "0.6"},
      {"GraphicGrassDensity", R"("dense")", nullptr},
      {"GraphicDynMirrorsDetail", "1", "0.35"},
      {"PostFXMotionBlurEnabled", "true", "false"},
      {"PostFXMotionBlurEnabled", "false", nullptr},
      {"PostFXMotionBlurEnabled", R"("false")", nullptr},
      {"PostFXMotionBlurEnabled", nullptr, "false"},
      {"fpsLimitBackground", "60", "30"},
      {"fpsLimitBackground", "30", nullptr},
      {"fpsLimitBackgroundEnabled", "false", "true"},
  };
  for (const Case& c : cases) {
    const Json current = c.current ? Json::parse(c.current).value() : Json();
    auto next = perfTweakValue(current, c.current != nullptr, row(c.setting));
    // An ASSERT, as the type of outcome must be right before the value can be compared; the
    // message names the failing row.
    ASSERT_EQ(next.has_value(), c.wanted != nullptr) << c.setting << " " << (c.current ? c.current : "absent");
    if (next) EXPECT_EQ(next->dump(), c.wanted) << c.setting;
  }
  // Blanks around the digits make a text no number, while an exponent is read: "1e1" is 10.
  EXPECT_EQ(numOf(Json::parse(R"(" 2 ")").value()), std::nullopt);
  EXPECT_EQ(numOf(Json::parse("true").value()), std::nullopt);
  EXPECT_EQ(numOf(Json::parse(R"("1e1")").value()), 10);
}

// Members are initialised in the order written: places needs dir, and paths needs places, so they
// must not be reordered.
class PerfSettings : public ::testing::Test {
 protected:
  TempDir dir;
  PerfSettingsPlaces places{dir / "data", dir / "game", dir / "user"};
  GameSettingsPaths paths = gameSettingsPaths(places.userFolder);
  void SetUp() override {
    fs::create_directories(places.dataFolder);
    // Each entry pairs a storage kind with a default. Grass at 1.0 lies above its ceiling, the
    // background limit already equals its fixed value, and the discard kind makes its row drop
    // out.
    touch(places.gameFolder / "settings" / "defaults.json",
          R"({"GraphicGrassDensity": ["local", 1.0], "GraphicCloudsQuality": ["cloud", "High"],
              "PostFXDOFGeneralEnabled": ["discard", true], "fpsLimitBackground": ["local", 30]})");
  }
};

TEST_F(PerfSettings, ApplyThenRestoreGivesTheFilesBackByteForByte) {
  // The uneven spacing, the last zero of 0.80 and the final line break are there so that a restore
  // with a different layout fails the byte comparison.
  const std::string local = "{\"GraphicShadowsQuality\":\"Ultra\", \"GraphicGrassDensity\": 0.80, \"fpsLimitBackground\": 30}\n";
  const std::string cloud = "{\"GraphicCloudsQuality\": \"Ultra\"}";
  touch(paths.local, local);
  touch(paths.cloud, cloud);
  auto changed = perfSettingsApply(places);
  ASSERT_TRUE(changed) << changed.error();
  // Motion blur, reflections and mirrors are absent and have no defaults; the
  // defaults file is not empty, so those rows are skipped.
  EXPECT_EQ(*changed, 3);
  auto now = readJSONMapChecked(paths.local).value();
  EXPECT_EQ(now["GraphicShadowsQuality"].asString(), "High");
  EXPECT_EQ(now["GraphicGrassDensity"].dump(), "0.6");
  EXPECT_EQ(readJSONMapChecked(paths.cloud).value()["GraphicCloudsQuality"].asString(), "Normal");
  // Old values are JSON inside a JSON string, hence the escaped quotes around Ultra and the
  // unchanged 0.80.
  EXPECT_EQ(slurp(perfSettingsFile(places.dataFolder)),
            "{\n  \"cloud\": {\n    \"GraphicCloudsQuality\": \"\\\"Ultra\\\"\"\n  },\n  \"local\": {\n"
            "    \"GraphicGrassDensity\": \"0.80\",\n    \"GraphicShadowsQuality\": \"\\\"Ultra\\\"\"\n  }\n}");
  // In force: a second apply does nothing.
  EXPECT_EQ(perfSettingsApply(places).value(), 0);

  ASSERT_TRUE(perfSettingsRestore(places));
  EXPECT_EQ(slurp(paths.local), local);
  EXPECT_EQ(slurp(paths.cloud), cloud);
  EXPECT_FALSE(fs::exists(perfSettingsFile(places.dataFolder)));
}

TEST_F(PerfSettings, AbsentSettingIsRemovedAgainAndOtherChangesSurvive) {
  fs::remove(places.gameFolder / "settings" / "defaults.json");  // no defaults: every row goes to the local file
  touch(paths.local, R"({"Mine": 1})");
  // Four fixed and three ceiling rows write their value when the setting is absent; a mapping has
  // no text to match.
  ASSERT_EQ(perfSettingsApply(places).value(), 7);  // every row but the six text mappings
  auto during = readJSONMapChecked(paths.local).value();
  EXPECT_EQ(during["GraphicGrassDensity"].dump(), "0.6");
  EXPECT_EQ(during["fpsLimitBackground"].dump(), "30");
  during["Mine"] = Json(2);  // the player changes something else meanwhile
  ASSERT_TRUE(writeJSONMap(paths.local, during));
  ASSERT_TRUE(perfSettingsRestore(places));
  // The seven added settings were recorded with empty text and are erased, while Mine keeps the
  // later 2.
  EXPECT_EQ(slurp(paths.local), "{\n  \"Mine\": 2\n}");
}

TEST_F(PerfSettings, NothingToChangeStillRecordsTheTweaksAsInForce) {
  touch(paths.local, R"({"GraphicGrassDensity": 0.2, "fpsLimitBackground": 30})");
  touch(paths.cloud, R"({"GraphicCloudsQuality": "Low"})");
  // Grass 0.2 is below 0.6, the limit is already 30, and "Low" is not among the texts the clouds
  // row replaces.
  ASSERT_EQ(perfSettingsApply(places).value(), 0);
  EXPECT_EQ(slurp(perfSettingsFile(places.dataFolder)), R"({"cloud":{},"local":{}})");
  ASSERT_TRUE(perfSettingsRestore(places));
  EXPECT_FALSE(fs::exists(perfSettingsFile(places.dataFolder)));
}

TEST_F(PerfSettings, DamagedFilesAndRecords) {
  touch(paths.local, "{ broken");
  auto r = perfSettingsApply(places);
  // Apply reads the settings before it writes its record, so the failure leaves no record behind.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "settings.json ist beschädigt und wird nicht überschrieben");
  EXPECT_EQ(slurp(paths.local), "{ broken");
  EXPECT_FALSE(fs::exists(perfSettingsFile(places.dataFolder)));
  // An unreadable record is set aside, never deleted.
  touch(perfSettingsFile(places.dataFolder), "{\"local\": ");
  ASSERT_TRUE(perfSettingsRestore(places));
  EXPECT_EQ(slurp(places.dataFolder / "perf-settings.json.broken"), "{\"local\": ");
  EXPECT_FALSE(fs::exists(perfSettingsFile(places.dataFolder)));
  // A restore into a damaged file fails and keeps its record.
  touch(perfSettingsFile(places.dataFolder), R"({"local":{"GraphicGrassDensity":"1"},"cloud":{}})");
  // The local file is still the broken one from the first step, but this time the record itself is
  // readable.
  EXPECT_FALSE(perfSettingsRestore(places));
  EXPECT_TRUE(fs::exists(perfSettingsFile(places.dataFolder)));
  EXPECT_EQ(slurp(paths.local), "{ broken");
  // The record kept by the failed restore is needed here: without it the call would succeed before
  // looking at the user folder.
  EXPECT_EQ(perfSettingsRestore({places.dataFolder, places.gameFolder, ""}).error(),
            "BeamNG-Benutzerordner nicht gefunden");
}

}  // namespace
}  // namespace varnix
