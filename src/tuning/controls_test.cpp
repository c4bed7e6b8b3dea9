/*
 * Runs the input-map code against real files in a temporary folder holding a game tree and a user
 * tree. The fixture writes the game's default maps, each test adds the player's .diff files it
 * needs, and the results are compared as device fields, JSON text or whole file contents. Steering
 * writes are also checked through the backup file beside the map.
 */
#include "tuning/controls.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::touch;

std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

class Controls : public ::testing::Test {
 protected:
  // Members initialise in declaration order, and the paths below are built from dir, so it has to
  // stay first.
  TempDir dir;
  fs::path game = dir / "game";
  fs::path user = dir / "user";
  fs::path maps = user / "settings" / "inputmaps";
  // Two of the four entries are meant to be dropped: one has no category part, the other a
  // different prefix.
  ActionTitles titles = actionTitles({
      {"ui.inputActions.vehicle.steering.title", "Lenken"},
      {"ui.inputActions.camera.sub.zoom_in.title", "Hineinzoomen"},
      {"ui.inputActions.single.title", "ignored"},
      {"ui.other.horn.title", "ignored"},
  });
  void SetUp() override {
    // The entries cover a translated title, a nested translation key, an own "cat" without a
    // label, and an action with neither title nor category. The last has an empty action and must
    // not be listed.
    touch(game / "settings" / "inputmaps" / "keyboard.json",
          R"({"displayName": "Keyboard", "bindings": [
               {"action": "steering", "control": "left"},
               {"action": "zoom_in", "control": "numpad8"},
               {"action": "toggle_walk_mode", "control": "ctrl e", "cat": "on-foot"},
               {"action": "horn", "control": "h"},
               {"action": "", "control": "x"}]})");
    // Has a display name but no bindings, to test the last step of the name fallback.
    touch(game / "settings" / "inputmaps" / "wheel_x.json", R"({"displayName": "Wheel X Default"})");
  }
  // A failed call is recorded and yields an empty list, so the size assertion in the calling test
  // stops it before indexing.
  std::vector<ctlDevice> list() {
    auto devices = listControls(game, user, titles);
    EXPECT_TRUE(devices) << devices.error();
    return devices.value_or(std::vector<ctlDevice>{});
  }
};

TEST_F(Controls, TitlesFromTranslations) {
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles["steering"], (std::pair<std::string, std::string>{"Lenken", "vehicle"}));
  EXPECT_EQ(titles["zoom_in"], (std::pair<std::string, std::string>{"Hineinzoomen", "camera"}));
}

TEST_F(Controls, WithoutOwnMapsOnlyKeyboardAndMouseWithDefaults) {
  const auto devices = list();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].ID, "keyboard");
  EXPECT_EQ(devices[0].Name, "Tastatur");
  EXPECT_EQ(devices[1].Name, "Maus");
  EXPECT_FALSE(devices[0].HasDiff);
  // Joining all bindings into one string checks order, labels and completeness in a single
  // comparison.
  std::string listed;
  for (const ctlBinding& b : devices[0].Bindings) {
    EXPECT_FALSE(b.Custom);
    listed += b.Category + "/" + b.Title + "/" + b.Control + ";";
  }
  // Sorted by category label, then title; unknown ids made readable.
  EXPECT_EQ(listed, "Fahrzeug/Lenken/left;Kamera/Hineinzoomen/numpad8;On Foot/Toggle Walk Mode/ctrl e;Sonstiges/Horn/h;");
  // The default binding has neither angle nor "ffb": the angle appears as null and the force
  // values are absent.
  EXPECT_EQ(toJson(devices[0])["steering"].dump(), R"({"control":"left","angle":null})");
  // The mouse has no map in either tree, so no steering key is sent at all.
  EXPECT_FALSE(toJson(devices[1]).contains("steering"));
}

TEST_F(Controls, OwnMapsNamesAndMergedBindings) {
  touch(maps / "keyboard.diff", R"({"bindings": [{"action": "steering", "control": "left"}, {"action": "horn", "control": "j"}]})");
  touch(maps / "wheel_a.diff", R"({"name": "Wheel A", "devicetype": "wheel",
        "bindings": [{"action": "steering", "control": "xaxis", "angle": 900, "ffb": {"forceCoef": 150, "smoothing": 20}}]})");
  touch(maps / "wheel_b.diff", R"({"displayNames": ["Pad B", "other"], "bindings": []})");
  // The trailing comma is deliberate: the lenient reader must accept it, so HasDiff is expected to
  // be true below.
  touch(maps / "wheel_x.diff", R"({"bindings": [],})");
  touch(maps / "notes.txt", "");
  fs::create_directories(maps / "folder.diff");
  const auto devices = list();
  // Keyboard and mouse plus three wheel maps; the text file and the directory with the .diff
  // ending are left out.
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_TRUE(devices[0].HasDiff);
  int steering = 0, horn = 0;
  for (const ctlBinding& b : devices[0].Bindings) {
    if (b.Action == "steering") {
      ++steering;
      EXPECT_TRUE(b.Custom);
    }
    if (b.Action == "horn") ++horn;
  }
  EXPECT_EQ(steering, 1);  // listed once, as the player's own
  EXPECT_EQ(horn, 2);      // another control is another binding
  EXPECT_EQ(devices[2].Name, "Wheel A");
  EXPECT_EQ(devices[2].Type, "wheel");
  EXPECT_EQ(toJson(devices[2])["steering"].dump(), R"({"control":"xaxis","angle":900,"forceCoef":150,"smoothing":20})");
  EXPECT_EQ(devices[3].Name, "Pad B");
  EXPECT_EQ(devices[3].Type, "controller");
  // Neither "name" nor "displayNames" is in this map, so the name comes from the game's
  // wheel_x.json.
  EXPECT_EQ(devices[4].Name, "Wheel X Default");
  EXPECT_TRUE(devices[4].HasDiff);
  EXPECT_FALSE(listControls("", user, titles));
}

TEST_F(Controls, SteeringWritesInRangeValuesAndReportsTheRest) {
  // The unrelated "brake" binding and the key "zzz" must survive the write, the number even with
  // its spelling 2.50.
  const std::string original = R"({"name": "Wheel A", "bindings": [{"action": "brake", "control": "z"}, {"action": "steering", "control": "xaxis", "angle": 540}], "zzz": 2.50})";
  touch(maps / "wheel_a.diff", original);
  // 900 and 35.5 lie in range, while 1200 exceeds the upper limit of 1000, so one request shows
  // both outcomes. The binding has no "ffb" yet and must gain one holding smoothing alone.
  auto r = setSteering(user, "wheel_a", {.angle = 900, .forceCoef = 1200, .smoothing = 35.5});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->stored.dump(), R"({"angle":900,"smoothing":35.5})");
  EXPECT_EQ(r->notApplied, std::vector<std::string>{"forceCoef"});
  // The exact text pins the output format too: keys come back sorted, which puts "angle" before
  // "control" although the original had them the other way round.
  EXPECT_EQ(slurp(maps / "wheel_a.diff"),
            "{\n  \"bindings\": [\n    {\n      \"action\": \"brake\",\n      \"control\": \"z\"\n    },\n    {\n"
            "      \"action\": \"steering\",\n      \"angle\": 900,\n      \"control\": \"xaxis\",\n      \"ffb\": {\n"
            "        \"smoothing\": 35.5\n      }\n    }\n  ],\n  \"name\": \"Wheel A\",\n  \"zzz\": 2.50\n}");
  // The backup holds the bytes from before the write.
  EXPECT_EQ(slurp(maps / "wheel_a.diff.launcher-backup"), original);
  // Out of range alone: nothing is written and the backup stays.
  const std::string written = slurp(maps / "wheel_a.diff");
  // A marker text stands in for the backup, so an unwanted second write would show up as its
  // replacement.
  touch(maps / "wheel_a.diff.launcher-backup", "kept");
  r = setSteering(user, "wheel_a", {.angle = 60});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->notApplied, std::vector<std::string>{"angle"});
  EXPECT_EQ(slurp(maps / "wheel_a.diff"), written);
  EXPECT_EQ(slurp(maps / "wheel_a.diff.launcher-backup"), "kept");
}

TEST_F(Controls, SteeringRefusals) {
  touch(maps / "empty.diff", "{}");
  touch(maps / "nosteer.diff", R"({"bindings": [{"action": "brake", "control": "z"}]})");
  touch(maps / "damaged.diff", R"({"bindings": [)");
  // A usable map one level above the input-map folder. "../x" would reach it, which proves that
  // the name is refused and not that a file was missing.
  touch(user / "settings" / "x.diff", R"({"bindings": [{"action": "steering", "control": "x"}]})");
  struct Case {
    std::string device;
    std::string error;
  };
  const std::string noOwn =
      "Für dieses Gerät gibt es noch keine eigene Belegung – bitte einmal im Spiel unter Optionen › Steuerung "
      "einrichten.";
  // The first five names fail before any file access, the other four on what the folder holds.
  const Case cases[] = {
      {"", "Gerät nicht gefunden"},
      {"../x", "Gerät nicht gefunden"},
      {"a.b", "Gerät nicht gefunden"},
      {"..\\x", "Gerät nicht gefunden"},
      {"c:x", "Gerät nicht gefunden"},
      {"missing", noOwn},
      {"empty", noOwn},
      {"nosteer", "Keine Lenkachse in der Belegung dieses Geräts gefunden."},
      {"damaged", "damaged.diff ist beschädigt und wird nicht überschrieben"},
  };
  for (const Case& c : cases) {
    // The angle is in range, so a refusal can only come from the device or its map.
    auto r = setSteering(user, c.device, {.angle = 900});
    ASSERT_FALSE(r) << c.device;
    EXPECT_EQ(r.error(), c.error) << c.device;
  }
  // A refusal must neither alter the damaged file nor create the missing one.
  EXPECT_EQ(slurp(maps / "damaged.diff"), R"({"bindings": [)");
  EXPECT_FALSE(fs::exists(maps / "missing.diff"));
  // Without a user folder even a plain device name is refused.
  EXPECT_EQ(setSteering("", "wheel", {}).error(), "Gerät nicht gefunden");
}

}  // namespace
}  // namespace varnix
