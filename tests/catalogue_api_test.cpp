// The catalogue API of the running launcher over a generated game installation.
#include <gtest/gtest.h>

#include <thread>

#include "catalogue/picture.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Unpacks the body before parsing it. A body that is no JSON records a failure with its first 200
// bytes and yields null, so the test goes on and its later checks fail as well.
Json jsonOf(const HttpClientResponse& r) {
  auto j = Json::parse(test::gunzip(r.body));
  EXPECT_TRUE(j) << r.body.substr(0, 200);
  return j ? *j : Json();
}

// The result points into the list, so the list must outlive it: keep the list in a variable and
// never pass a temporary. The first match wins, and nullptr means no match.
const Json* findBy(const Json& list, const char* key, const std::string& value) {
  for (const auto& item : list.items()) {
    if (item[key].asString() == value) return &item;
  }
  return nullptr;
}

// The installation is generated once and shared by the tests of the suite, while each test starts
// a launcher of its own with its own data folder. Settings and caches written by one test
// therefore do not reach another, but a change to the shared game folder would.
class CatalogueApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    auto made = fake::makeFakeInstall({.root = dir_->path() / "install"});
    ASSERT_TRUE(made) << made.error();
    install_ = new fake::FakeInstall(*made);
    fs::create_directories(install_->gameFolder / "ui" / "images");
    fs::create_directories(install_->gameFolder / "ui" / "fonts");
    // The drive id appears twice and one id has a capital letter. The logo check in Pictures
    // relies on this: the later drive group wins, and the group with the capital is left out.
    writeFileDirect(install_->gameFolder / "ui" / "images" / "logos.svg",
                    "<svg><g id=\"svg-bng-drive\"><path d=\"M0\"/>\n</g><g id=\"svg-bng-tech\">T</g>"
                    "<g id=\"svg-bng-drive\">again</g><g id=\"svg-bng-Bad\">x</g></svg>");
    writeFileDirect(install_->gameFolder / "ui" / "fonts" / "x.woff2", "font");
    writeFileDirect(install_->gameFolder / "ui" / "x.exe", "program");
    writeFileDirect(install_->gameFolder / "icon-beamng.ico", "icon");
    fs::create_directories(install_->gameFolder / "settings");
    // This file and x.exe really exist, so a 404 for them comes from the rules on folder and file
    // type and not from a missing file.
    writeFileDirect(install_->gameFolder / "settings" / "x.png", "png");
    writeFileDirect(dir_->path() / "secret.png", "outside");
    // The link lies in an allowed folder and has an allowed name, but leads out of the
    // installation. A check of the path's text alone would let it through.
    fs::create_symlink(dir_->path() / "secret.png", install_->gameFolder / "ui" / "link.png");
  }
  static void TearDownTestSuite() {
    delete install_;
    delete dir_;
  }
  // The data folder name must differ between tests, or a launcher would start with the cache and
  // settings of an earlier one. Pictures and RescanAndClearCache also build paths from the name
  // they pass here, so the two must be changed together.
  test::LauncherProcess start(const std::string& dataName) {
    return test::LauncherProcess(dir_->path() / dataName,
                                 {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                  .env = {{"VRNX_GAMEPATH", install_->gameFolder.string()},
                                          {"VRNX_USERPATH", install_->userFolder.string()}}});
  }
  // Static, because the suite's setup runs before any fixture object exists and googletest makes a
  // new object for each test.
  static test::TempDir* dir_;
  static fake::FakeInstall* install_;
};
test::TempDir* CatalogueApi::dir_ = nullptr;
fake::FakeInstall* CatalogueApi::install_ = nullptr;

TEST_F(CatalogueApi, StatusListsAndTranslations) {
  auto launcher = start("data-lists");
  // The list is asked for before the status on purpose: its answer waits for the catalogue,
  // whereas a status can be sent while loaded is still false.
  Json levels = jsonOf(launcher.get("/api/levels"));
  Json status = jsonOf(launcher.get("/api/status"));
  EXPECT_EQ(status["gamePath"].asString(), install_->gameFolder.string());
  EXPECT_EQ(status["userPath"].asString(), install_->userFolder.string());
  EXPECT_EQ(status["version"].asString(), install_->version);
  EXPECT_TRUE(status["gameFound"].asBool());
  EXPECT_TRUE(status["loaded"].asBool());
  EXPECT_GT(status["levels"].asInt().value_or(0), static_cast<int64_t>(levels.size()))
      << "auxiliary levels are counted but not listed";
  const Json* wcu = findBy(levels, "id", "west_coast_usa");
  ASSERT_NE(wcu, nullptr);
  EXPECT_EQ((*wcu)["spawns"].asInt(), 3);
  EXPECT_EQ((*wcu)["previews"].asInt(), 2);
  // An untranslated text would still show its key, which contains "levels.".
  EXPECT_EQ((*wcu)["desc"].asString().find("levels."), std::string::npos) << "keys never show";
  std::vector<std::string> ids;
  for (const auto& l : levels.items()) ids.push_back(l["id"].asString());
  // The comparison takes its strings by value because it lowers them in place. The order must hold
  // without regard to case.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [](auto a, auto b) {
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a < b;
  }));

  Json vehicles = jsonOf(launcher.get("/api/vehicles"));
  // A missing count becomes -1, which as size_t is the largest value there is and cannot equal the
  // size of a list.
  EXPECT_EQ(vehicles.size(), static_cast<size_t>(status["vehicles"].asInt().value_or(-1)));
  for (const auto& v : vehicles.items()) {
    if (v["configs"].size() > 0) {
      EXPECT_FALSE(v["defaultConfig"].asString().empty()) << v["model"].asString();
    }
  }

  // The language swaps the texts without a rescan.
  const std::string before = (*wcu)["title"].asString();
  // Both settings change in one request: the language is checked through the title, showAux
  // through the longer list.
  launcher.post("/api/settings", R"({"language":"de","showAux":true})");
  Json german = jsonOf(launcher.get("/api/levels"));
  EXPECT_GT(german.size(), levels.size()) << "showAux lists the auxiliary levels";
  const Json* wcuDe = findBy(german, "id", "west_coast_usa");
  ASSERT_NE(wcuDe, nullptr);
  EXPECT_NE((*wcuDe)["title"].asString(), before);
  EXPECT_TRUE((*wcuDe)["title"].asString().starts_with("DE ")) << (*wcuDe)["title"].asString();
  // A second load, if one were wrongly started, gets time to write its log line before the lines
  // are counted.
  std::this_thread::sleep_for(200ms);
  const std::string log = launcher.log();
  // The first and last positions of the text differ as soon as it occurs twice.
  EXPECT_EQ(log.find("game: "), log.rfind("game: ")) << "one load only";
}

// The lists of the small generated installation, checked by hand once and
// kept in tests/golden: names translated, auxiliary levels hidden, the mod's
// copies of game content dropped, configurations of a second game archive
// appended, defaults filled in.
TEST_F(CatalogueApi, ListsMatchTheCheckedAnswers) {
  auto launcher = start("data-golden");
  for (const char* name : {"levels", "vehicles"}) {
    auto want = readFile(fs::path(VARNIX_SOURCE_DIR) / "tests" / "golden" / (std::string("small_") + name + ".json"));
    ASSERT_TRUE(want);
    auto wantJson = Json::parse(*want);
    ASSERT_TRUE(wantJson);
    Json got = jsonOf(launcher.get(std::string("/api/") + name));
    // Sorting the keys makes their order irrelevant, but the order of the list entries still
    // counts. The indented form puts values on separate lines, so a failure shows which one
    // differs.
    EXPECT_EQ(got.sortKeys().dumpIndented(" "), wantJson->sortKeys().dumpIndented(" ")) << name;
  }
}

TEST_F(CatalogueApi, Pictures) {
  auto launcher = start("data-pictures");
  // The id is written in capitals here and in small letters below, and both must lead to the same
  // picture.
  auto first = launcher.get("/api/levelimg?id=WEST_COAST_USA");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(first.header("Cache-Control"), "max-age=86400");
  // The level has two previews, so 0 and 1 are the valid indexes. An index past the end, like 99,
  // and one that is no number both fall back to the first picture; index 1 gives the second, a
  // PNG.
  EXPECT_EQ(launcher.get("/api/levelimg?id=west_coast_usa&i=99").body, first.body);
  EXPECT_EQ(launcher.get("/api/levelimg?id=west_coast_usa&i=abc").body, first.body);
  EXPECT_EQ(launcher.get("/api/levelimg?id=west_coast_usa&i=1").header("Content-Type"), "image/png");
  EXPECT_EQ(launcher.get("/api/levelimg?id=nosuchlevel").status, 404);

  // A thumbnail: a JPEG of the asked width, made once and then read from its file.
  const auto thumbDir = dir_->path() / "data-pictures" / "cache" / "thumbs";
  for (int round = 0; round < 2; ++round) {
    auto thumb = launcher.get("/api/levelimg?id=west_coast_usa&w=64");
    ASSERT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.header("Content-Type"), "image/jpeg");
    auto header = probePictureHeader(thumb.body, true);
    // Two checks are needed: the outer value says that probing worked, the inner one that a
    // picture header was recognised.
    ASSERT_TRUE(header && *header);
    EXPECT_EQ((*header)->width, 64);
  }
  // Both rounds asked for the same width, so a second file would mean that the thumbnail was made
  // again under another name. The walk covers subfolders, and directories add 0.
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(thumbDir); it != fs::recursive_directory_iterator(); ++it) {
    files += it->is_regular_file();
  }
  EXPECT_EQ(files, 1u);

  Json vehicles = jsonOf(launcher.get("/api/vehicles"));
  for (const auto& v : vehicles.items()) {
    const std::string model = v["model"].asString();
    auto whole = launcher.get("/api/vehimg?m=" + model);
    EXPECT_EQ(whole.status, v["img"].asBool() ? 200 : 404) << model;
    for (const auto& c : v["configs"].items()) {
      auto pic = launcher.get("/api/vehimg?m=" + model + "&c=" + c["id"].asString());
      // A configuration without a picture of its own gets the vehicle's, byte for byte. If neither
      // has one, nothing is checked here.
      if (c["img"].asBool() || v["img"].asBool()) {
        EXPECT_EQ(pic.status, 200) << model << "/" << c["id"].asString();
        if (!c["img"].asBool()) {
          EXPECT_EQ(pic.body, whole.body) << "the vehicle's picture stands in";
        }
      }
    }
  }
  EXPECT_EQ(launcher.get("/api/vehimg?m=nosuchcar").status, 404);

  Json logos = jsonOf(launcher.get("/api/logo"));
  EXPECT_EQ(logos.dump(), R"({"drive":"again","tech":"T"})");
}

TEST_F(CatalogueApi, GameFilesStayInsideTheAllowedSet) {
  auto launcher = start("data-game");
  launcher.get("/api/levels");  // game files are served once the catalogue knows the game folder
  struct Case {
    const char* path;
    int status;
  };
  // After the three served files come a wrong file type and a wrong folder, then ways out of the
  // folder: plain dots, percent-coded dots and slashes, the link, backslashes and a drive letter.
  // The last row is an allowed path with no file behind it.
  const Case cases[] = {
      {"/game/ui/fonts/x.woff2", 200},
      {"/game/icon-beamng.ico", 200},
      {"/game/ui/images/logos.svg", 200},
      {"/game/ui/x.exe", 404},
      {"/game/settings/x.png", 404},
      {"/game/ui/../settings/x.png", 404},
      {"/game/ui/../../secret.png", 404},
      {"/game/../secret.png", 404},
      {"/game/ui/%2e%2e/%2e%2e/secret.png", 404},
      {"/game/ui/..%2f..%2fsecret.png", 404},
      {"/game/ui/link.png", 404},
      {"/game/ui\\..\\..\\secret.png", 404},
      {"/game/ui/C:/secret.png", 404},
      {"/game/ui/fonts/missing.woff2", 404},
  };
  for (const auto& c : cases) {
    auto r = launcher.get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    // Refused and missing files get the same body, so the answer does not tell whether a refused
    // file exists.
    if (c.status == 404) {
      EXPECT_EQ(r.body, "404 page not found\n") << c.path;
    }
  }
  // 604800 seconds are seven days; the level pictures get 86400, one day.
  EXPECT_EQ(launcher.get("/game/ui/fonts/x.woff2").header("Cache-Control"), "max-age=604800");
}

TEST_F(CatalogueApi, RescanAndClearCache) {
  auto launcher = start("data-rescan");
  Json levels = jsonOf(launcher.get("/api/levels"));
  // The first load writes this file, so it must be there once the levels have been answered.
  const fs::path meta = dir_->path() / "data-rescan" / "cache" / "meta-m6.json";
  EXPECT_TRUE(fs::exists(meta));
  EXPECT_EQ(jsonOf(launcher.post("/api/rescan", "")).dump(), R"({"ok":true})");
  EXPECT_EQ(jsonOf(launcher.get("/api/levels")).size(), levels.size()) << "waits for the new catalogue";
  // The log line of the second load may come after the list, so this polls up to 100 times at 20
  // ms, about two seconds, until the text is found at two places.
  for (int i = 0; i < 100 && launcher.log().find("game: ") == launcher.log().rfind("game: "); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(launcher.log().find("game: "), launcher.log().rfind("game: ")) << "a second load ran";
  EXPECT_EQ(jsonOf(launcher.post("/api/clearcache", "")).dump(), R"({"ok":true})");
  // Clearing removes the file but keeps the cache folder itself.
  EXPECT_FALSE(fs::exists(meta));
  EXPECT_TRUE(fs::is_directory(meta.parent_path()));
  EXPECT_EQ(jsonOf(launcher.get("/api/levels")).size(), levels.size()) << "the running catalogue is untouched";
}

// HOME also points at a folder that was never made, so an installation on the machine running the
// test cannot be found. The lists must then be empty arrays and the logos an empty object, not
// null or an error page.
TEST(CatalogueApiWithoutGame, EmptyListsAndAClearError) {
  test::TempDir dir;
  test::LauncherProcess launcher(dir / "data", {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                                .env = {{"VRNX_GAMEPATH", (dir / "nothing").string()},
                                                        {"VRNX_USERPATH", (dir / "nothing").string()},
                                                        {"HOME", (dir / "home").string()}}});
  EXPECT_EQ(jsonOf(launcher.get("/api/levels")).dump(), "[]");
  EXPECT_EQ(jsonOf(launcher.get("/api/vehicles")).dump(), "[]");
  Json status = jsonOf(launcher.get("/api/status"));
  EXPECT_FALSE(status["gameFound"].asBool());
  EXPECT_EQ(status["error"].asString(), "BeamNG.drive wurde nicht gefunden. Bitte den Spielordner unter Setup auswählen.");
  EXPECT_EQ(launcher.get("/game/ui/fonts/x.woff2").status, 404);
  EXPECT_EQ(jsonOf(launcher.get("/api/logo")).dump(), "{}");
}

}  // namespace
}  // namespace varnix
