/*
 * Runs the overlay's sound, preview, start-info and install functions against fixed expectations.
 * The preview and loading-info tests work on small hand-made data, while the OverlayInstall
 * fixture points the launcher at a temporary user folder and marks the shared catalogue as loaded.
 * The record of installed files and the catalogue outlive a single test, so the fixture clears the
 * one and restores the other. The repair works on a detached thread, so tests of it poll the
 * folder for up to five seconds instead of checking at once.
 */
#include "ingame/overlay_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "catalogue/gamedata.hpp"
#include "core/embedded_files.hpp"
#include "core/files.hpp"
#include "core/settings.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Reads sample `i` behind the 44-byte header, low byte first; the cast to int16_t brings back the
// sign, so the bytes FF FF give -1.
int16_t sampleAt(const std::string& wav, size_t i) {
  const auto lo = static_cast<uint8_t>(wav[44 + 2 * i]);
  const auto hi = static_cast<uint8_t>(wav[44 + 2 * i + 1]);
  return static_cast<int16_t>(lo | (hi << 8));
}

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Takes the highest byte first: 22 56 00 00 in hex builds up to 0x5622, which is 22050.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

TEST(RainSound, HeaderLengthAndSeamlessLoop) {
  const std::string& wav = rainWAV();
  // 16 s at 22050 Hz are 352800 samples of two bytes, 705600 bytes, plus the 44 of the header.
  ASSERT_EQ(wav.size(), 705644u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first eight bytes of the file: 705644 - 8.
  EXPECT_EQ(le32(wav, 4), 705636u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 16), 16u);
  // Two 16-bit fields are read as one number: the format in the low half, the channel count in the
  // high half.
  EXPECT_EQ(le32(wav, 20), 1u | (1u << 16)) << "PCM, mono";
  EXPECT_EQ(le32(wav, 24), 22050u);
  EXPECT_EQ(le32(wav, 28), 44100u);
  EXPECT_EQ(le32(wav, 32), 2u | (16u << 16)) << "block align 2, 16 bits";
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), 705600u);
  EXPECT_EQ(rainWAV(), wav);

  constexpr size_t n = 352800;
  const std::vector<double> bed = rainBed();
  // One second (22050 samples) longer than the loop; the start of the loop is faded over from that
  // tail.
  ASSERT_EQ(bed.size(), 374850u);
  // The gain from the bed to the samples, fitted where the loop is the bed itself.
  double sx = 0, xx = 0;
  int peak = 0;
  // The peak is taken over the whole loop, but the fit skips the first second, where two stretches
  // of the bed are mixed. The sums give the least-squares gain: sample times bed, over bed
  // squared.
  for (size_t j = 0; j < n; ++j) {
    peak = std::max(peak, std::abs(static_cast<int>(sampleAt(wav, j))));
    if (j < 22050) continue;
    sx += sampleAt(wav, j) * bed[j];
    xx += bed[j] * bed[j];
  }
  const double k = sx / xx;
  EXPECT_EQ(peak, static_cast<int>(0.8 * 32767)) << "scaled to 80 % of full range";
  // The tolerance of one step leaves room for rounding to whole samples.
  for (size_t j = 22050; j < n; j += 977) EXPECT_NEAR(sampleAt(wav, j), k * bed[j], 1.0) << j;

  // The joint: the last sample is bed[352799] and the first continues with
  // bed[352800], so the loop plays on as if it were not cut.
  EXPECT_NEAR(sampleAt(wav, n - 1), k * bed[n - 1], 1.0);
  EXPECT_NEAR(sampleAt(wav, 0), k * bed[n], 1.0);
  // Within the fade, sample j is (1 - j/22050) of bed[n + j] plus j/22050 of bed[j], so j = 1 is
  // still almost wholly the tail.
  EXPECT_NEAR(sampleAt(wav, 1), k * ((1 - 1 / 22050.0) * bed[n + 1] + bed[1] / 22050.0), 1.0);
  EXPECT_NEAR(sampleAt(wav, 11025), k * 0.5 * (bed[n + 11025] + bed[11025]), 1.0) << "half-way through the fade";
  int maxStep = 0;
  for (size_t j = 1; j < n; ++j) maxStep = std::max(maxStep, std::abs(sampleAt(wav, j) - sampleAt(wav, j - 1)));
  // Going round from the last sample to the first must not jump further than the largest step
  // inside the loop, or the joint could be heard as a click.
  EXPECT_LE(std::abs(sampleAt(wav, 0) - sampleAt(wav, n - 1)), maxStep);
}

TEST(OverlayThumbs, NamesFollowTheArchive) {
  test::TempDir dir;
  // The archive does not exist, so its stamp is 0 and the hashed text is the same on every run:
  // /no/such.zip|vehicles/a/default.jpg|0.
  EXPECT_EQ(overlayThumbName("/no/such.zip", "vehicles/a/default.jpg"), "679ff84c5178cf9ddd2f.jpg");
  EXPECT_EQ(overlayThumbName("/NO/Such.ZIP", "vehicles/a/default.jpg"), "679ff84c5178cf9ddd2f.jpg")
      << "the archive path counts in lower case";
  const fs::path zip = dir / "mod.zip";
  test::touch(zip, "one");
  const std::string first = overlayThumbName(zip.string(), "a.jpg");
  EXPECT_EQ(first.size(), 24u);
  EXPECT_NE(first, overlayThumbName(zip.string(), "b.jpg"));
  // The content grows from 3 to 6 bytes, so the stamp differs even when both writes fall into the
  // same second.
  test::touch(zip, "longer");
  EXPECT_NE(first, overlayThumbName(zip.string(), "a.jpg")) << "a changed archive gives a new name";
}

TEST(OverlayThumbs, OnlyModVehiclesAndMatchingConfigurations) {
  GameData g;
  Vehicle mod{.Model = "modcar", .Preview = "vehicles/modcar/default.jpg", .Zip = "/m/modcar.zip", .Mod = "modcar"};
  mod.Configs = {{.ID = "base", .Preview = "vehicles/modcar/base.jpg"}, {.ID = "sport", .Preview = "vehicles/modcar/sport.jpg"},
                 {.ID = "bare"}};
  Vehicle noZip{.Model = "nozip", .Preview = "vehicles/nozip/default.jpg", .Mod = "nozip"};
  Vehicle game{.Model = "pickup", .Preview = "vehicles/pickup/default.jpg", .Zip = "/g/pickup.zip"};
  // The three vehicles differ in what they lack: the first has a mod, an archive and previews, the
  // second no archive, the third no Mod value, which makes it one of the game's own.
  g.Vehicles = {mod, noZip, game};
  auto vehicles = Json::parse(R"([
    {"model":"modcar","configs":[{"id":"base"},{"id":"other"},{"id":"bare"}]},
    {"model":"nozip","configs":null},
    {"model":"pickup","configs":[{"id":"base"}]},
    {"model":"unknown"}])");
  ASSERT_TRUE(vehicles);
  auto jobs = addOverlayThumbs(*vehicles, g);
  // The vehicle's own preview comes first, then those of its configurations in order; here only
  // `base` both matches by id and has a picture.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].entry, "vehicles/modcar/default.jpg");
  EXPECT_EQ(jobs[1].entry, "vehicles/modcar/base.jpg");
  const Json& car = vehicles->items()[0];
  EXPECT_EQ(car["thumb"].asString(), "thumbs/" + overlayThumbName("/m/modcar.zip", "vehicles/modcar/default.jpg"));
  EXPECT_EQ(car["configs"].items()[0]["thumb"].asString(), "thumbs/" + jobs[1].name);
  EXPECT_FALSE(car["configs"].items()[1].contains("thumb")) << "the id differs from the configuration at its place";
  EXPECT_FALSE(car["configs"].items()[2].contains("thumb")) << "no preview";
  EXPECT_FALSE(vehicles->items()[1].contains("thumb")) << "no archive";
  EXPECT_FALSE(vehicles->items()[2].contains("thumb")) << "a game vehicle";
}

TEST(LoadingInfo, StartDetailsFromTheCatalogue) {
  GameData g;
  g.Levels = {{.ID = "Italy", .TitleKey = "levels.italy.title", .Previews = {"levels/italy/a.jpg", "levels/italy/b.jpg"}},
              {.ID = "bare_level"}};
  // Both indexes are keyed by lower-case id and hold positions in their lists, so the spellings
  // ModCar and BARE_LEVEL in the starts below must still find their entries.
  g.levelBy = {{"italy", 0}, {"bare_level", 1}};
  Vehicle car{.Model = "modcar", .NameKey = "<b>Mod</b> Car", .Brand = "Brand & Co", .Preview = "vehicles/modcar/default.jpg",
              .Zip = "/m/modcar.zip", .Mod = "modcar"};
  car.Configs = {{.ID = "sport", .NameKey = "Sport", .Power = 210, .Preview = "vehicles/modcar/sport.jpg"},
                 {.ID = "eco", .NameKey = "vehicles.modcar.eco.name"}};
  g.Vehicles = {car};
  g.vehBy = {{"modcar", 0}};
  g.tr = {{"levels.italy.title", "Italien"}};
  Settings s;
  s.Accent = "#00aaff";
  s.Language = "en";
  s.Animations = "reduced";
  s.EnvTime = 450;
  s.EnvWeather = "rain";

  auto game = Json::parse(R"({"phase":"starting","mode":"sp","level":"italy","model":"ModCar","config":"sport"})");
  Json info = loadingInfo(*game, s, g);
  // The whole text is compared, so the order of the members counts, and so does the escaping of <,
  // > and &. The configuration's picture wins over the vehicle's, and the model keeps the spelling
  // of the start.
  EXPECT_EQ(info.dump(),
            R"({"mode":"sp","server":"","level":"italy","model":"ModCar","config":"sport","accent":"#00aaff",)"
            R"("language":"en","animations":"reduced","time":450,"weather":"rain","levelTitle":"Italien",)"
            R"("levelPreviews":["levels/italy/a.jpg","levels/italy/b.jpg"],"vehicleName":"\u003cb\u003eMod\u003c/b\u003e Car",)"
            R"("brand":"Brand \u0026 Co","vehicleImg":"vehicles/modcar/sport.jpg","configName":"Sport","power":210,)"
            R"("vehicleThumb":"thumbs/)" + overlayThumbName("/m/modcar.zip", "vehicles/modcar/sport.jpg") + R"("})");

  // An untranslated key as the name, a level without title or pictures, a configuration named by key only.
  game = Json::parse(R"({"mode":"sp","level":"BARE_LEVEL","model":"modcar","config":"eco"})");
  info = loadingInfo(*game, s, g);
  // Without a title the name is made from the id: bare_level becomes Bare Level.
  EXPECT_EQ(info["levelTitle"].asString(), "Bare Level");
  EXPECT_FALSE(info.contains("levelPreviews"));
  // The name key has no translation, so no configuration name is given; `eco` has no picture
  // either, and the vehicle's is used.
  EXPECT_FALSE(info.contains("configName"));
  EXPECT_FALSE(info.contains("power"));
  EXPECT_EQ(info["vehicleImg"].asString(), "vehicles/modcar/default.jpg");

  // A configuration path is not a configuration id; unknown level and vehicle add nothing.
  game = Json::parse(R"({"mode":"mp","server":"My Server","model":"nosuch","config":"vehicles/modcar/sport.pc"})");
  info = loadingInfo(*game, s, g);
  EXPECT_EQ(info["server"].asString(), "My Server");
  EXPECT_FALSE(info.contains("levelTitle"));
  EXPECT_FALSE(info.contains("vehicleName"));
}

TEST(LoadingInfo, WhichStartsShowTheLoadingScreen) {
  // For `mp` and `career` the mode alone is not enough: a level must be there, or `mpJoin` for
  // `mp`. `host` and `join` show the screen without either.
  struct Case {
    const char* game;
    bool on;
  } cases[] = {
      {R"({"mode":"sp","level":"italy"})", true},
      {R"({"mode":"mp"})", false},
      {R"({"mode":"mp","mpJoin":true})", true},
      {R"({"mode":"mp","level":"italy"})", true},
      {R"({"mode":"career"})", false},
      {R"({"mode":"career","level":"west_coast_usa"})", true},
      {R"({"mode":"host"})", true},
      {R"({"mode":"join"})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(loadingScreenOn(*Json::parse(c.game)), c.on) << c.game;
}

// A user folder and a loaded (empty) catalogue for the install functions.
class OverlayInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = dir_.path() / "user";
    fs::create_directories(user_);
    ::setenv("VRNX_USERPATH", user_.c_str(), 1);
    // The record is global to the process and would carry over from one test to the next.
    forgetOverlayFiles();
    // The flag changes under the exclusive lock because writeOverlayData reads the catalogue under
    // the shared one; the old value is kept for TearDown.
    std::unique_lock lock(gameData().mu);
    wasLoaded_ = gameData().Loaded;
    gameData().Loaded = true;
  }
  void TearDown() override {
    {
      std::unique_lock lock(gameData().mu);
      gameData().Loaded = wasLoaded_;
    }
    forgetOverlayFiles();
    ::unsetenv("VRNX_USERPATH");
  }
  fs::path overlay(const std::string& name) const { return user_ / "ui" / "varnix" / name; }
  static size_t pageFiles() {
    size_t n = 0;
    for (const auto& f : embeddedUiFiles()) n += isOverlayPageFile(f.path);
    return n;
  }

  test::TempDir dir_;
  fs::path user_;
  bool wasLoaded_ = false;
};

TEST_F(OverlayInstall, CopiesEveryPageFileOnceAndWritesData) {
  // Guards the comparisons below against passing with hardly any pages to compare.
  ASSERT_GT(pageFiles(), 5u);
  EXPECT_EQ(installOverlayFiles(), static_cast<int>(pageFiles()));
  for (const auto& f : embeddedUiFiles()) {
    if (!isOverlayPageFile(f.path)) {
      EXPECT_FALSE(fs::exists(overlay(std::string(f.path)))) << f.path;
      continue;
    }
    EXPECT_EQ(readFile(overlay(std::string(f.path))).value_or("missing"), f.data) << f.path;
  }
  EXPECT_TRUE(fs::exists(overlay("pause.html")));
  EXPECT_TRUE(fs::exists(overlay("loading.html")));
  auto data = Json::parse(readFile(overlay("data.json")).value_or(""));
  ASSERT_TRUE(data);
  EXPECT_TRUE((*data)["settings"].contains("accent"));
  EXPECT_TRUE((*data)["levels"].isArray());
  EXPECT_TRUE((*data)["vehicles"].isArray());
  EXPECT_TRUE(brokenOverlayFiles().empty());

  // The second install finds equal bytes in data.json as well and must not touch it, which the
  // modification time shows.
  const auto before = fs::last_write_time(overlay("data.json"));
  EXPECT_EQ(installOverlayFiles(), 0) << "nothing changed: nothing written";
  EXPECT_EQ(fs::last_write_time(overlay("data.json")), before);
}

TEST_F(OverlayInstall, RepairPutsBackMissingAndChangedFiles) {
  installOverlayFiles();
  ensureRainSound();
  const fs::path rain = user_ / "mods" / "varnix" / "rain.wav";
  ASSERT_EQ(readFile(rain).value_or(""), rainWAV());

  fs::remove(overlay("pause.html"));
  fs::remove(overlay("data.json"));
  // Kept to show later that the repair restores the original bytes.
  std::string app = readFile(overlay("js/app.js")).value_or("");
  test::touch(overlay("js/app.js"), "changed");
  // Same length, other content: only a content check notices.
  std::string noise = rainWAV();
  noise[1000] ^= 0x55;
  test::touch(rain, noise);
  // The record is a map sorted by path, which fixes the order of the names.
  EXPECT_EQ(brokenOverlayFiles(),
            (std::vector<std::string>{"mods/varnix/rain.wav", "ui/varnix/data.json", "ui/varnix/js/app.js",
                                      "ui/varnix/pause.html"}));

  // The install above recorded pause.html, so the repair works from the recorded bytes alone and
  // starts no full install.
  ensureOverlayFiles();
  bool repaired = false;
  for (int i = 0; i < 100 && !repaired; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    repaired = brokenOverlayFiles().empty();
  }
  EXPECT_TRUE(repaired);
  EXPECT_EQ(readFile(overlay("js/app.js")).value_or(""), app);
  EXPECT_TRUE(fs::exists(overlay("pause.html")));
  EXPECT_TRUE(fs::exists(overlay("data.json")));
  EXPECT_EQ(readFile(rain).value_or(""), rainWAV());
}

TEST_F(OverlayInstall, RainSoundIsWrittenWhenMissingOrDifferent) {
  const fs::path rain = user_ / "mods" / "varnix" / "rain.wav";
  ensureRainSound();
  ASSERT_EQ(readFile(rain).value_or(""), rainWAV());
  const auto written = fs::last_write_time(rain);
  // Gives a needless rewrite the time to show as a later modification time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ensureRainSound();
  EXPECT_EQ(fs::last_write_time(rain), written) << "a correct file is left alone";
  test::touch(rain, "short");
  ensureRainSound();
  EXPECT_EQ(readFile(rain).value_or(""), rainWAV());
}

TEST_F(OverlayInstall, LoadingInfoAndItsSwitch) {
  // An `mp` start without a level or `mpJoin` switches the screen off, yet its details are still
  // written to loading.json.
  writeLoadingInfo(*Json::parse(R"({"mode":"mp","server":"S"})"));
  EXPECT_EQ(readFile(user_ / "mods" / "varnix" / "vrnx_loading.json").value_or(""), R"({"on":false})");
  auto info = Json::parse(readFile(overlay("loading.json")).value_or(""));
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["server"].asString(), "S");
  writeLoadingInfo(*Json::parse(R"({"mode":"sp","level":"italy"})"));
  EXPECT_EQ(readFile(user_ / "mods" / "varnix" / "vrnx_loading.json").value_or(""), R"({"on":true})");
  fs::remove(overlay("loading.json"));
  // Nothing has installed pause.html in this test, so the repair first restores loading.json from
  // the record and then runs a full install as well.
  ensureOverlayFiles();
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    back = fs::exists(overlay("loading.json"));
  }
  EXPECT_TRUE(back) << "the kept start details are written again";
}

}  // namespace
}  // namespace varnix
