// The game settings, upscaler, controls and performance mode through the
// running launcher on a generated installation. Tests named Desktop* start
// the stand-in game and run under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "catalogue/ljson.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The marker makes a missing file show up in a failed comparison. Two missing files compare equal,
// so a before-and-after check relies on the file existing at the start.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// An empty DISPLAY counts as no desktop, the same as an unset one.
bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

std::string phaseOf(test::LauncherProcess& launcher) {
  return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString();
}

constexpr const char* kDrive = R"({"level":"italy","model":"pickup"})";

// The steps build on each other: the first post creates the backup that is compared with
// localBefore, and the settings file is damaged after the checks that need it whole. The controls
// checks come last and work on other files.
TEST(TuningApi, GameSettingsUpscalerAndControls) {
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  auto launcher = install.start();
  const fs::path local = install.made().userFolder / "settings" / "settings.json";
  const fs::path cloud = install.made().userFolder / "settings" / "cloud" / "settings.json";
  const std::string localBefore = slurp(local);

  Json view = test::jsonBody(launcher.get("/api/gamesettings"));
  EXPECT_EQ(view["values"]["GraphicShadowsQuality"].asString(), "Ultra");  // the local file over the default
  EXPECT_EQ(view["values"]["vsync"].dump(), "true");                      // a default
  // The fallback is true, so an answer without this field fails the check.
  EXPECT_FALSE(view["running"].asBool(true));
  EXPECT_EQ(view["files"].items().size(), 2u);
  EXPECT_TRUE(view["upscaler"]["nativeLinux"].asBool());  // the stand-in is the native Linux build

  // One post with three outcomes: the shadow quality is looked for in the local file, the camera
  // value in the cloud file, and sessionOnlyHint must stay out of the local file although the post
  // succeeds. The number is compared as text, so 72.50 has to keep its final zero.
  auto r = launcher.post("/api/gamesettings", R"({"GraphicShadowsQuality":"High","cameraDriverFov":72.50,"sessionOnlyHint":3})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(test::jsonBody(r)["values"]["cameraDriverFov"].dump(), "72.50");
  EXPECT_EQ(slurp(local.string() + ".launcher-backup"), localBefore);
  EXPECT_NE(slurp(local).find("\"GraphicShadowsQuality\": \"High\""), std::string::npos);
  EXPECT_EQ(slurp(local).find("sessionOnlyHint"), std::string::npos);
  EXPECT_NE(slurp(cloud).find("\"cameraDriverFov\": 72.50"), std::string::npos);
  // Valid JSON that is not an object is refused just like text that does not parse.
  EXPECT_EQ(launcher.post("/api/gamesettings", "[1]").status, 400);
  EXPECT_EQ(launcher.post("/api/gamesettings", "{nope").status, 400);

  // A damaged settings file: a clear message, the file untouched, the view still answers.
  test::touch(local, "{\"a\": ");
  r = launcher.post("/api/gamesettings", R"({"x":1})");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(test::jsonBody(r)["error"].asString(), "settings.json ist beschädigt und wird nicht überschrieben");
  EXPECT_EQ(slurp(local), "{\"a\": ");
  EXPECT_EQ(launcher.get("/api/gamesettings").status, 200);

  // The native game has no ReShade: the endpoint says so and changes nothing.
  r = launcher.post("/api/upscaler", R"({"reshade":false})");
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(fs::exists(install.made().gameFolder / "Bin64" / "dxgi.dll"));

  Json controls = test::jsonBody(launcher.get("/api/controls"));
  // This has to be an ASSERT because the third device is accessed by index right after it.
  ASSERT_EQ(controls["devices"].items().size(), 3u) << controls.dump();
  const Json& wheel = controls["devices"].items()[2];
  EXPECT_EQ(wheel["name"].asString(), "Logitech G29 Driving Force");
  EXPECT_EQ(wheel["steering"].dump(), R"({"angle":900,"control":"xaxis","forceCoef":200,"smoothing":50})");
  // A post can be applied in part: angle and smoothing are stored, while forceCoef 2000 is listed
  // in notApplied and the wheel keeps its 200. The status is still 200, so a caller has to look at
  // notApplied.
  r = launcher.post("/api/controls", R"({"device":"wheel_g29","angle":1080,"forceCoef":2000,"smoothing":40})");
  ASSERT_EQ(r.status, 200) << r.body;
  Json answer = test::jsonBody(r);
  EXPECT_EQ(answer["stored"].dump(), R"({"angle":1080,"smoothing":40})");
  EXPECT_EQ(answer["notApplied"].dump(), R"(["forceCoef"])");
  EXPECT_EQ(answer["devices"].items()[2]["steering"].dump(),
            R"({"angle":1080,"control":"xaxis","forceCoef":200,"smoothing":40})");
  EXPECT_TRUE(fs::exists(install.made().userFolder / "settings" / "inputmaps" / "wheel_g29.diff.launcher-backup"));
  // A device name containing a path gets the same answer as a device that does not exist.
  r = launcher.post("/api/controls", R"({"device":"../wheel_g29","angle":1080})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(test::jsonBody(r)["error"].asString(), "Gerät nicht gefunden");
}

// Kills the launcher at random moments during 200 settings writes: the
// settings file and its backup always parse.
TEST(TuningApi, SettingsFileAndBackupSurviveKillDuringWrites) {
  test::LaunchInstall install(false);
  ASSERT_TRUE(install.error().empty()) << install.error();
  const fs::path local = install.made().userFolder / "settings" / "settings.json";
  // The fixed seed gives the same series of delays in each run; where a kill falls within a write
  // still depends on timing.
  std::mt19937 rng(11);
  // Counted by the writer thread and read by the test thread, across rounds.
  std::atomic<int> writes{0};
  // Ends after 20 rounds or once 200 writes are confirmed, whichever comes first.
  for (int round = 0; round < 20 && writes < 200; ++round) {
    auto launcher = install.start();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (int i = 0; !stop && writes < 200; ++i) {
        std::string big;
        // 300 consecutive numbers make the body larger and tell neighbouring writes apart: round 2
        // with i = 5 sends 2005 to 2304.
        for (int k = 0; k < 300; ++k) big += (k ? "," : "") + std::to_string(round * 1000 + i + k);
        try {
          // The digit runs from 0 to 9 with i, so the density also changes from one write to the
          // next, for example 0.5 and then 0.6.
          auto r = launcher.post("/api/gamesettings", R"({"GraphicGrassDensity":0.)" + std::to_string(i % 10) +
                                                          R"(,"bulk":[)" + big + "]}");
          // Counts confirmed writes. One that reached the disk just before the kill, but whose
          // answer was lost, is not included.
          if (r.status == 200) ++writes;
        } catch (const std::exception&) {
          break;  // the launcher is gone
        }
      }
    });
    // The kill falls among the writes, not into a slow start on a busy machine.
    const int before = writes.load();
    // Waits at most 400 times 25 ms, 10 seconds, for a new confirmed write. The random pause of 0
    // to 399 ms after it moves the kill to a different point in the stream of writes.
    for (int wait = 0; wait < 400 && writes == before; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 400));
    ::kill(static_cast<pid_t>(launcher.pid()), SIGKILL);
    // The files are read after the process has ended, when it can no longer change them.
    launcher.waitExit(5s);
    // The writer uses launcher and stop by reference, so it must be joined before both go out of
    // scope at the end of the round.
    stop = true;
    writer.join();
    for (const fs::path& file : {local, fs::path(local.string() + ".launcher-backup")}) {
      auto text = readFile(file);
      if (!text && file != local && writes == 0) continue;  // killed before the first write
      ASSERT_TRUE(text) << file;
      // Strict JSON passes, and so does text the lenient parser turns into an object. A file cut
      // off in the middle of a write is what this is meant to catch.
      EXPECT_TRUE(Json::parse(*text) || ParseLenient(*text).value.isObject()) << "round " << round << ": " << *text;
    }
  }
  // Keeps the test from passing when hardly any write got through before the kills.
  EXPECT_GE(writes.load(), 20);
}

TEST(DesktopTuning, ChangesAreRefusedWhileTheGameRuns) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  const fs::path local = install.made().userFolder / "settings" / "settings.json";
  const std::string before = slurp(local);
  // The game closes by itself, so the requests between the "running" and "exited" phases have to
  // fit into the time it stays open.
  auto launcher = install.start({{"FAKE_GAME_MODE", "close"}, {"FAKE_GAME_CLOSE_AFTER_S", "6"},
                                 {"FAKE_GAME_SETTINGS_FILE", local.string()}});
  launcher.get("/api/levels");  // waits for the catalogue
  ASSERT_EQ(test::postLaunch(launcher, kDrive).status, 200) << launcher.log();
  install.startRecord();
  // The 409 answers below mean something only once the launcher has noticed the game, hence the
  // ASSERT.
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; })) << launcher.log();
  EXPECT_TRUE(test::jsonBody(launcher.get("/api/gamesettings"))["running"].asBool());
  auto r = launcher.post("/api/gamesettings", R"({"GraphicShadowsQuality":"Low"})");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(test::jsonBody(r)["error"].asString(),
            "Bitte BeamNG.drive zuerst schließen – das Spiel überschreibt diese Dateien beim Beenden.");
  EXPECT_EQ(launcher.post("/api/controls", R"({"device":"wheel_g29","angle":1080})").status, 409);
  EXPECT_EQ(launcher.post("/api/upscaler", R"({"reshade":false})").status, 409);
  EXPECT_TRUE(test::jsonBody(launcher.get("/api/controls"))["running"].asBool());
  // The game writes its settings when it quits: a change made now would have been lost.
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "exited"; }, 30s)) << launcher.log();
  // The same text as before the drive shows that the refused post left nothing behind, neither at
  // once nor after the game quit.
  EXPECT_EQ(slurp(local), before);
}

// Adds a 21 MiB mod to the register, rewritten as strict JSON; returns its bytes.
std::string addLargeMod(const test::LaunchInstall& install) {
  const fs::path mods = install.made().userFolder / "mods";
  // Stored without compression, because 21 MiB of the same letter would shrink to almost nothing
  // and the archive would no longer count as a large mod.
  test::writeZip(mods / "big_pack.zip", {{"data/big.bin", std::string(21 * 1024 * 1024, 'x')}}, true);
  // Read leniently and written back strictly, since modActive parses the register as strict JSON.
  Json db = ParseLenient(slurp(mods / "db.json")).value;
  Json entry = Json::object();
  entry.set("active", true);
  entry.set("fullpath", "/mods/big_pack.zip");
  entry.set("filename", "big_pack.zip");
  // The result of find is used without a check, so the generated register must already contain
  // "mods".
  db.find("mods")->set("big_pack", std::move(entry));
  const std::string text = db.dumpIndented("    ") + "\n";
  test::touch(mods / "db.json", text);
  return text;
}

// Only an explicit "active": false counts as switched off. An unreadable register, an unknown mod
// or a missing field gives true, so a failed read cannot pass for a mod that was turned off.
bool modActive(const test::LaunchInstall& install, const std::string& name) {
  auto db = Json::parse(slurp(install.made().userFolder / "mods" / "db.json"));
  if (!db) return true;
  const Json* a = (*db)["mods"][name].find("active");
  return !(a && a->isBool() && !a->asBool());
}

// Two separate restores are checked: the mod register comes back after the drive, the game
// settings when the mode is switched off. Their markers are perf-restore.json and
// perf-settings.json in the data folder, and the disappearance of each is taken as the sign that
// its restore is complete.
TEST(DesktopTuning, PerformanceModeDriveAndBackExactly) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // The register is rewritten before the launcher starts, so dbBefore is the text the restore has
  // to reproduce.
  const std::string dbBefore = addLargeMod(install);
  const fs::path db = install.made().userFolder / "mods" / "db.json";
  const fs::path local = install.made().userFolder / "settings" / "settings.json";
  const fs::path cloud = install.made().userFolder / "settings" / "cloud" / "settings.json";
  const std::string localBefore = slurp(local), cloudBefore = slurp(cloud);
  auto launcher = install.start({{"FAKE_GAME_MODE", "close"}, {"FAKE_GAME_CLOSE_AFTER_S", "6"}});

  ASSERT_EQ(launcher.post("/api/settings", R"({"perfMode":true})").status, 200);
  // The post can be answered before the settings are changed, so the test waits for the marker
  // file before reading the values.
  ASSERT_TRUE(test::eventually([&] { return fs::exists(install.data() / "perf-settings.json"); })) << launcher.log();
  Json values = test::jsonBody(launcher.get("/api/gamesettings"))["values"];
  EXPECT_EQ(values["GraphicShadowsQuality"].asString(), "High");
  EXPECT_EQ(values["GraphicGrassDensity"].dump(), "0.6");
  EXPECT_EQ(values["PostFXMotionBlurEnabled"].dump(), "false");
  EXPECT_EQ(values["GraphicCloudsQuality"].asString(), "Normal");

  launcher.get("/api/levels");  // waits for the catalogue
  ASSERT_EQ(test::postLaunch(launcher, kDrive).status, 200) << launcher.log();
  install.startRecord();
  ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; })) << launcher.log();
  // Checked while the game runs, because the register is put back soon after it closes.
  EXPECT_FALSE(modActive(install, "big_pack"));
  EXPECT_TRUE(modActive(install, "mod_city_map"));  // small mods stay
  EXPECT_TRUE(fs::exists(install.data() / "perf-restore.json"));

  // After the drive the mods are back, byte for byte.
  ASSERT_TRUE(test::eventually([&] { return !fs::exists(install.data() / "perf-restore.json"); }, 60s)) << launcher.log();
  // Compared as raw text: a register with the same content but different spacing or order would
  // fail.
  EXPECT_EQ(slurp(db), dbBefore);

  // Switching the mode off puts the settings back exactly as they were.
  ASSERT_EQ(launcher.post("/api/settings", R"({"perfMode":false})").status, 200);
  ASSERT_TRUE(test::eventually([&] { return !fs::exists(install.data() / "perf-settings.json"); }, 30s)) << launcher.log();
  EXPECT_EQ(slurp(local), localBefore);
  EXPECT_EQ(slurp(cloud), cloudBefore);
}

TEST(DesktopTuning, KilledDuringADriveRestoresAtTheNextStartOnceTheGameIsClosed) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  const std::string dbBefore = addLargeMod(install);
  const fs::path db = install.made().userFolder / "mods" / "db.json";
  // Written before the first start, so performance mode is on without a post to the API.
  test::touch(install.data() / "settings.json", R"({"perfMode":true,"afterLaunch":"keep"})");
  {
    // In this mode the game stays open until killGames, so it outlives the launcher that started
    // it.
    auto launcher = install.start({{"FAKE_GAME_MODE", "window"}});
    launcher.get("/api/levels");  // waits for the catalogue
  ASSERT_EQ(test::postLaunch(launcher, kDrive).status, 200) << launcher.log();
    install.startRecord();
    ASSERT_TRUE(test::eventually([&] { return phaseOf(launcher) == "running"; })) << launcher.log();
    ASSERT_FALSE(modActive(install, "big_pack"));
    // Killed while the mod is off, so this launcher has no chance to restore the register. The
    // marker in the data folder is what the next one has to go by.
    launcher.kill();
  }
  auto next = install.start({{"FAKE_GAME_MODE", "window"}});
  // The game still runs: the mods stay off.
  next.get("/api/status");
  EXPECT_TRUE(fs::exists(install.data() / "perf-restore.json"));
  EXPECT_FALSE(modActive(install, "big_pack"));
  // Closing the game is what allows the restore; until then the register must stay as it is.
  install.killGames();
  ASSERT_TRUE(test::eventually([&] { return !fs::exists(install.data() / "perf-restore.json"); }, 60s)) << next.log();
  EXPECT_EQ(slurp(db), dbBefore);
}

}  // namespace
}  // namespace varnix
