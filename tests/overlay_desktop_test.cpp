// The overlay files during a real start of the stand-in game: installed with
// every page file, the data beside them matching the catalogue and the start,
// previews for mod vehicles, the rain sound, and the repair while the game
// runs. Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/picture.hpp"
#include "core/embedded_files.hpp"
#include "ingame/overlay_files.hpp"
#include "launch_fixture.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

Json fileJson(const fs::path& file) {
  auto text = readFile(file);
  if (!text) return Json();
  return Json::parse(*text).value_or(Json());
}

// The vehicle list without the preview keys the overlay adds.
Json withoutThumbs(Json vehicles) {
  for (Json& v : vehicles.items()) {
    v.erase("thumb");
    if (Json* configs = v.find("configs")) {
      for (Json& c : configs->items()) c.erase("thumb");
    }
  }
  return vehicles;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DesktopOverlay, AStartInstallsTheOverlayAndTheRepairKeepsIt) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  auto launcher = install.start();
  const Json levels = test::jsonBody(launcher.get("/api/levels"));
  const Json vehicles = test::jsonBody(launcher.get("/api/vehicles"));
  auto r = test::postLaunch(launcher, R"({"level":"italy","model":"modcar_0001","config":"mod_sport","time":480,"weather":"rain"})");
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(test::eventually([&] {
    return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString() == "running";
  }, 30s)) << launcher.log();

  const fs::path user = install.made().userFolder;
  const fs::path overlay = user / "ui" / "varnix";
  size_t pages = 0;
  for (const auto& f : embeddedUiFiles()) {
    if (!isOverlayPageFile(f.path)) continue;
    ++pages;
    EXPECT_EQ(readFile(overlay / std::string(f.path)).value_or("missing"), f.data) << f.path;
  }
  EXPECT_GT(pages, 20u);

  const Json data = fileJson(overlay / "data.json");
  EXPECT_EQ(data["levels"], levels);
  EXPECT_EQ(withoutThumbs(data["vehicles"]), vehicles);
  EXPECT_EQ(data["settings"]["accent"].asString(), "#ff6b1a");

  const Json loading = fileJson(overlay / "loading.json");
  EXPECT_EQ(loading["mode"].asString(), "sp");
  EXPECT_EQ(loading["level"].asString(), "Italy");
  EXPECT_EQ(loading["levelTitle"].asString(), "Italy");
  EXPECT_EQ(loading["levelPreviews"].dump(), R"(["levels/Italy/Italy_preview.jpg","levels/Italy/Italy_preview_2.png"])");
  EXPECT_EQ(loading["model"].asString(), "modcar_0001");
  EXPECT_EQ(loading["vehicleName"].asString(), "Mod Car 1");
  EXPECT_EQ(loading["brand"].asString(), "Modder");
  EXPECT_EQ(loading["configName"].asString(), "mod_sport");
  EXPECT_EQ(loading["power"].asDouble(), 164);
  EXPECT_EQ(loading["vehicleImg"].asString(), "vehicles/modcar_0001/mod_sport.png");
  EXPECT_EQ(loading["time"].asInt().value_or(-1), 480);
  EXPECT_EQ(loading["weather"].asString(), "rain");
  // vrnx_loading.json is taken (and rewritten as off) by the game at once; its content is checked by the unit tests.

  // Every mod vehicle and configuration with a picture has its preview, 320 px wide at most.
  std::vector<std::string> thumbs;
  for (const Json& v : data["vehicles"].items()) {
    if (v.contains("thumb")) thumbs.push_back(v["thumb"].asString());
    for (const Json& c : v["configs"].items()) {
      if (c.contains("thumb")) thumbs.push_back(c["thumb"].asString());
    }
    EXPECT_EQ(v.contains("thumb"), !v["mod"].asString().empty() && v["img"].asBool()) << v["model"].asString();
  }
  ASSERT_GT(thumbs.size(), 5u);
  EXPECT_NE(std::find(thumbs.begin(), thumbs.end(), loading["vehicleThumb"].asString()), thumbs.end());
  EXPECT_TRUE(test::eventually([&] {
    for (const auto& t : thumbs) {
      if (!fs::exists(overlay / t)) return false;
    }
    return true;
  }, 30s));
  for (const auto& t : thumbs) {
    auto picture = decodeJpeg(readFile(overlay / t).value_or(""));
    ASSERT_TRUE(picture) << t;
    EXPECT_LE(picture->width, 320) << t;
  }

  const fs::path rain = user / "mods" / "varnix" / "rain.wav";
  EXPECT_TRUE(test::eventually([&] { return readFile(rain).value_or("") == rainWAV(); }));
  EXPECT_EQ(fs::file_size(rain), 705644u);

  // The game moves files away and changes others while it runs.
  fs::remove(overlay / "pause.html");
  fs::remove(overlay / "js" / "app.js");
  test::touch(overlay / "css" / "app.css", "/* changed */");
  std::string rainBytes = rainWAV();
  rainBytes[5000] ^= 0x21;
  test::touch(rain, rainBytes);
  EXPECT_TRUE(test::eventually([&] {
    return fs::exists(overlay / "pause.html") && fs::exists(overlay / "js" / "app.js") &&
           readFile(overlay / "css" / "app.css").value_or("").size() > 100 && readFile(rain).value_or("") == rainWAV();
  }, 20s)) << launcher.log();
  std::this_thread::sleep_for(5s);  // two more repair checks
  EXPECT_EQ(count(launcher.log(), "Pausenmenü-Dateien fehlen"), 1u) << launcher.log();
  install.killGames();
}

}  // namespace
}  // namespace varnix
