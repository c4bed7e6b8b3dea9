// Mod conflicts and mod profiles through the running launcher: the report
// from the catalogue's scan, profiles saved and switched, and a share code
// whose missing mod is installed from the stand-in repository.
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "mods/share_code.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

Json jsonOf(const HttpClientResponse& r) {
  auto j = Json::parse(r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body);
  EXPECT_TRUE(j) << r.body.substr(0, 200);
  return j ? *j : Json();
}

// Each test gets its own generated installation below dir_. SetUp only prepares the files; the
// launcher starts when the test calls start(), which leaves room to move mods or set up a site
// first.
class ModProfilesApi : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fake::makeFakeInstall({.root = dir_.path() / "install"});
    ASSERT_TRUE(made) << made.error();
    install_ = *made;
    mods_ = install_.userFolder / "mods";
  }
  test::LauncherProcess start() {
    std::map<std::string, std::string> env = {{"VRNX_GAMEPATH", install_.gameFolder.string()},
                                              {"VRNX_USERPATH", install_.userFolder.string()}};
    // Without a site the two variables stay unset, so the conflict test runs with no repository
    // address. With one, the launcher gets both the address and the CA file for it.
    if (web_) {
      env["VRNX_BEAMNG_SITE"] = web_->url();
      env["VRNX_CA_FILE"] = web_->caFile().string();
    }
    fs::create_directories(dir_ / "data");
    return test::LauncherProcess(dir_ / "data",
                                 {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                  .env = env});
  }
  Json post(test::LauncherProcess& l, const Json& body) {
    return jsonOf(l.post("/api/modprofiles", body.dump(), {{"Content-Type", "application/json"}}));
  }
  // Builds the request body that the profile actions share. The extra pair is added only if its
  // key isn't empty, as with "newName" for a rename or "code" for a check.
  Json action(const std::string& a, const std::string& name, const std::string& extraKey = "",
              const std::string& extra = "") {
    Json j = Json::object();
    j.set("action", a);
    j.set("name", name);
    if (!extraKey.empty()) j.set(extraKey, extra);
    return j;
  }

  test::TempDir dir_;
  fake::FakeInstall install_;
  fs::path mods_;
  // Null unless a test creates it. Being declared after dir_, it is destroyed first, so the folder
  // it serves outlives it.
  std::unique_ptr<test::WebStandin> web_;
};

// The report is read twice: the full one carries only counts per mod, the one narrowed to a single
// mod also lists the paths.
TEST_F(ModProfilesApi, ConflictReportOfTheScannedMods) {
  auto l = start();
  Json report = jsonOf(l.get("/api/modconflicts"));
  ASSERT_TRUE(report["pairs"].isArray()) << report.dump();
  EXPECT_GT(report["mods"].asInt().value_or(0), 0);
  // The override pack ships the game's pickup and West Coast files again.
  int64_t overridden = 0;
  // An absent count adds zero, so the sum rises above zero only if override_pack really reports
  // replaced game files.
  for (const Json& g : report["gameFiles"].items()) {
    EXPECT_FALSE(g.contains("paths")) << "paths only on demand";
    if (g["mod"].asString() == "override_pack") overridden += g["count"].asInt().value_or(0);
  }
  EXPECT_GT(overridden, 0);

  Json one = jsonOf(l.get("/api/modconflicts?mod=override_pack"));
  ASSERT_FALSE(one["gameFiles"].items().empty());
  bool infoListed = false;
  for (const Json& g : one["gameFiles"].items()) {
    EXPECT_EQ(g["mod"].asString(), "override_pack");
    for (const Json& p : g["paths"].items()) infoListed |= p.asString() == "levels/WEST_COAST_USA/info.json";
  }
  EXPECT_TRUE(infoListed) << "the path as the mod stores it, matched whatever its letter case";
}

TEST_F(ModProfilesApi, SaveSwitchRestoreAndInstallFromACode) {
  // The repository's download is the installation's unregistered van mod.
  fs::create_directories(dir_ / "site" / "files");
  for (const auto& e : fs::directory_iterator(fs::path(VARNIX_SOURCE_DIR) / "tests/fixtures/repo_site")) {
    fs::copy_file(e.path(), dir_ / "site" / e.path().filename());
  }
  // Moving the archive rather than copying it matters: the van has to be absent from the mods
  // folder so that the code check below reports it as installable.
  fs::rename(mods_ / "New_Download.zip", dir_ / "site" / "files" / "van.zip");
  web_ = std::make_unique<test::WebStandin>(dir_ / "site");
  web_->setRoutes(R"({"/resources/super-truck.201/": {"file": "mod_201.html"},
    "/resources/super-truck.201/download": {"file": "files/van.zip",
      "headers": {"Content-Disposition": "attachment; filename=\"Repo_Van.zip\""}}})");
  auto l = start();

  // Quotes, markup characters and Cyrillic letters in the name must survive saving, listing and
  // switching unchanged.
  const std::string name = "Drift \"Abend\" <b>ночь</b>";
  Json saved = post(l, action("save", name));
  ASSERT_TRUE(saved["ok"].asBool()) << saved.dump();
  const size_t count = saved["profile"]["mods"].items().size();
  EXPECT_GT(count, 2u);
  Json list = jsonOf(l.get("/api/modprofiles"));
  EXPECT_EQ(list["current"].asString(), name);

  Json allOff = jsonOf(l.post("/api/mods", R"({"action":"toggleAll","active":false})"));
  ASSERT_TRUE(allOff["ok"].asBool()) << allOff.dump();
  // With the mods switched off, the state no longer matches the saved profile, so no profile
  // counts as current until the switch below restores it.
  EXPECT_EQ(jsonOf(l.get("/api/modprofiles"))["current"].asString(), "");
  Json back = post(l, action("switch", name));
  ASSERT_TRUE(back["ok"].asBool()) << back.dump();
  EXPECT_GT(back["changed"].asInt().value_or(0), 0);
  EXPECT_EQ(jsonOf(l.get("/api/modprofiles"))["current"].asString(), name);

  // A name of nothing but a space counts as empty and is refused.
  Json refused = post(l, action("rename", name, "newName", " "));
  EXPECT_EQ(refused["error"].asString(), "Bitte einen Namen für das Profil eingeben.");

  // A friend's code: one mod here, one in the repository, one nowhere.
  const std::string code = encodeShareCode(
      {"Geteilt", {{"super_car.zip", "", ""}, {"Repo_Van.zip", "super-truck.201", "1.4.2"}, {"nirgends.zip", "", ""}}});
  Json check = post(l, action("check", "", "code", code));
  ASSERT_TRUE(check["ok"].asBool()) << check.dump();
  // Of the three mods in the code, super_car.zip is already here, Repo_Van.zip has a repository id
  // to fetch it by, and nirgends.zip has neither, which gives one entry per list.
  EXPECT_EQ(check["report"]["present"].items().size(), 1u);
  ASSERT_EQ(check["report"]["installable"].items().size(), 1u);
  ASSERT_EQ(check["report"]["missing"].items().size(), 1u);
  EXPECT_EQ(check["report"]["missing"].items()[0]["file"].asString(), "nirgends.zip");

  Json installed = post(l, action("install", "", "code", code));
  ASSERT_TRUE(installed["ok"].asBool()) << installed.dump();
  // Only the installable mod is attempted; the missing one neither appears here nor turns the
  // whole answer into a failure.
  ASSERT_EQ(installed["installed"].items().size(), 1u);
  EXPECT_TRUE(installed["installed"].items()[0]["ok"].asBool()) << installed.dump();
  EXPECT_TRUE(fs::exists(mods_ / "Repo_Van.zip"));
  Json after = post(l, action("check", "", "code", code));
  // Present grows from 1 to 2: super_car.zip as before and now Repo_Van.zip, which has left the
  // installable list.
  EXPECT_EQ(after["report"]["present"].items().size(), 2u);
  EXPECT_TRUE(after["report"]["installable"].items().empty());

  // The installed mod now carries its repository id into the next code.
  Json imported = post(l, action("import", "", "code", code));
  ASSERT_TRUE(imported["ok"].asBool()) << imported.dump();
  EXPECT_EQ(imported["name"].asString(), "Geteilt");
  ASSERT_TRUE(post(l, action("save", "Mit Van"))["ok"].asBool());
  Json exported = post(l, action("export", "Mit Van"));
  auto decoded = decodeShareCode(exported["code"].asString());
  ASSERT_TRUE(decoded) << exported.dump();
  bool vanWithId = false;
  // File name and id must match in the same entry; the two found in different entries wouldn't
  // count.
  for (const auto& m : decoded->Mods) vanWithId |= m.File == "Repo_Van.zip" && m.RepoID == "super-truck.201";
  EXPECT_TRUE(vanWithId) << exported.dump();

  std::string broken = exported["code"].asString();
  // The swap changes the character whatever it was: a Q becomes R, anything else becomes Q. The
  // code keeps its length, so the damage has to be noticed from its content.
  broken[12] = broken[12] == 'Q' ? 'R' : 'Q';
  Json bad = post(l, action("check", "", "code", broken));
  EXPECT_FALSE(bad["ok"].asBool(true));
  EXPECT_EQ(bad["error"].asString(),
            "Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde.");
}

}  // namespace
}  // namespace varnix
