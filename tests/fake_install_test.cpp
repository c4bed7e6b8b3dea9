/*
 * Builds a small made-up game install in a temporary folder and runs the launcher's own detection,
 * JSON, translation and mod code over it, so that other tests can rely on its shape. The suite
 * fixture builds the install once; its tests share that one copy and only read it. Archives are
 * found by walking the folder, read into memory through libzip and then checked by entry name and
 * content. Two tests stand apart from the fixture: one builds an install laid out under a home
 * folder, the other looks at bytes from the picture encoders.
 */
#include "fake_install/fake_install.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "mods/moddb.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Every entry of a zip as (name, bytes); fails the test when it does not open.
std::vector<std::pair<std::string, std::string>> readZip(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> entries;
  int err = 0;
  // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive with contradictory
  // headers fails here even if a plain open would accept it.
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!zip) {
    ADD_FAILURE() << "cannot open " << file << " (libzip error " << err << ")";
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      ADD_FAILURE() << "cannot read " << st.name << " in " << file;
      continue;
    }
    // zip_fread returns the number of bytes read or -1. Comparing it with the size from the
    // directory catches both a failed and a short read.
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(f);
    entries.emplace_back(st.name, std::move(data));
  }
  zip_close(zip);
  return entries;
}

// The extension is compared in lower case, so "A.ZIP" counts too, while a folder named like an
// archive does not. Sorting is needed because directory iteration has no fixed order, and failures
// should come in the same order on each run.
std::vector<fs::path> zipsBelow(const fs::path& root) {
  std::vector<fs::path> zips;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && ext == ".zip") zips.push_back(e.path());
  }
  std::sort(zips.begin(), zips.end());
  return zips;
}

// Building the install once per suite keeps the tests quick, but makes it shared state: a test
// that changed a file or a field of install_ would affect those that run after it.
class SmallFakeInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    auto made = fake::makeFakeInstall({.root = dir_->path(), .size = fake::InstallSize::Small});
    ASSERT_TRUE(made) << made.error();
    install_ = new fake::FakeInstall(*made);
  }
  static void TearDownTestSuite() {
    delete install_;
    delete dir_;
  }
  static test::TempDir* dir_;
  static fake::FakeInstall* install_;
};
test::TempDir* SmallFakeInstall::dir_ = nullptr;
fake::FakeInstall* SmallFakeInstall::install_ = nullptr;

TEST_F(SmallFakeInstall, FoundThroughTheEnvironmentOverrides) {
  DetectInputs in;
  in.env = {{"VRNX_GAMEPATH", install_->gameFolder.string()}, {"VRNX_USERPATH", install_->userFolder.string()}};
  const std::string game = detectGamePath(in);
  EXPECT_EQ(game, install_->gameFolder.string());
  EXPECT_TRUE(validGamePath(game));
  EXPECT_EQ(readGameVersion(game), "0.34.2.0");
  EXPECT_EQ(userPath(in), install_->userFolder.string());
  EXPECT_EQ(modsDir(in), (install_->userFolder / "mods").string());
  // The two override variables cover only the game and user folders. The BeamMP launcher stays
  // unfound until its path is given as a setting, which the next lines do on the same inputs.
  EXPECT_EQ(detectBeamMP(in), "");
  in.beamMPPathSetting = install_->beamMPLauncher.string();
  EXPECT_EQ(detectBeamMP(in), install_->beamMPLauncher.string());
  EXPECT_EQ(gameExePath(game), (install_->gameFolder / "BeamNG.drive.exe").string());
  // The version sits beyond the first 8 KiB, as in the game's own file.
  EXPECT_GT(fs::file_size(install_->gameFolder / "integrity.json"), 8192u);
}

TEST_F(SmallFakeInstall, SizeIsSmall) {
  size_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_->path())) {
    if (e.is_regular_file()) bytes += e.file_size();
  }
  EXPECT_LT(bytes, 5u * 1024 * 1024);
  EXPECT_GE(install_->levelIds.size(), 5u);
  EXPECT_GE(install_->vehicleModels.size(), 4u);
  EXPECT_GE(install_->modArchives, 8u);
}

TEST_F(SmallFakeInstall, EveryArchiveOpensAndItsInfoFilesParseAsIntended) {
  const auto zips = zipsBelow(dir_->path());
  // The three counts must add up to the archives on disk, so an archive that is written but not
  // counted, or counted but not written, shows up here.
  EXPECT_EQ(zips.size(), install_->levelArchives + install_->vehicleArchives + install_->modArchives);
  size_t levelInfos = 0, vehicleInfos = 0, configInfos = 0, jpegs = 0, pngs = 0;
  for (const auto& zip : zips) {
    SCOPED_TRACE(zip.string());
    for (const auto& [name, data] : readZip(zip)) {
      SCOPED_TRACE(name);
      const fs::path entry(name);
      const std::string file = entry.filename().string();
      // Iterating a path yields its components: "levels/x/info.json" gives 3. An info.json at
      // another depth matches none of the branches below and is not examined.
      const auto parts = std::distance(entry.begin(), entry.end());
      if (file == "info.json" && parts == 3 && (name.starts_with("levels/") || name.starts_with("vehicles/"))) {
        // The game writes these in its relaxed form: strict JSON fails, the relaxed reader reads it whole.
        EXPECT_FALSE(Json::parse(data).has_value());
        const LenientResult lenient = ParseLenient(data);
        EXPECT_EQ(lenient.error, "");
        ASSERT_TRUE(lenient.value.isObject());
        if (name.starts_with("levels/")) {
          ++levelInfos;
          EXPECT_TRUE(lenient.value["spawnPoints"].isArray());
          EXPECT_FALSE(lenient.value["spawnPoints"].items().empty());
          EXPECT_EQ(lenient.value["biome"].asString(), "levels.common.biome.temperate");
        } else {
          ++vehicleInfos;
          EXPECT_TRUE(lenient.value["paints"].isObject());
          EXPECT_EQ(lenient.value["Type"].asString(), "Car");
        }
      } else if (file.starts_with("info_") && file.ends_with(".json")) {
        // Unlike the info.json files above, the per-configuration files must already parse as
        // strict JSON.
        ++configInfos;
        auto strict = Json::parse(data);
        ASSERT_TRUE(strict.has_value()) << strict.error();
        EXPECT_TRUE((*strict)["Years"].isObject());
      } else if (file.ends_with(".jpg")) {
        ++jpegs;
        // The size is asserted before the bytes are indexed. FF D8 is the marker that opens a JPEG
        // stream.
        ASSERT_GE(data.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(data[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(data[1]), 0xD8);
      } else if (file.ends_with(".png")) {
        ++pngs;
        EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
      }
    }
  }
  // The lower bounds also prove that the branches above ran: without them, a wrong entry name
  // would skip the checks and the test would still pass.
  EXPECT_GE(levelInfos, install_->levelIds.size());
  EXPECT_GE(vehicleInfos, install_->vehicleModels.size());
  EXPECT_GT(configInfos, 10u);
  EXPECT_GT(jpegs, 10u);
  EXPECT_GT(pngs, 5u);
}

TEST_F(SmallFakeInstall, TranslationsAreStrictExceptTheHotfix) {
  const fs::path translations = install_->gameFolder / "locales" / "translations";
  for (const char* locale : {"en-US", "de_DE", "fr_FR", "ru_RU"}) {
    auto text = readFile(translations / locale / (std::string(locale) + ".json"));
    ASSERT_TRUE(text) << locale;
    auto strict = Json::parse(*text);
    ASSERT_TRUE(strict) << locale << ": " << strict.error();
    EXPECT_TRUE(strict->isObject());
  }
  auto extra = readFile(translations / "en-US" / "extra.json");
  ASSERT_TRUE(extra);
  // The strict reader must refuse this one file while the lenient one still gets its value. The
  // key is a single flat name containing dots, not a nested path.
  EXPECT_FALSE(Json::parse(*extra));
  EXPECT_EQ(ParseLenient(*extra).value["ui.extra.bye"].asString(), "Bye");
}

TEST_F(SmallFakeInstall, ModRegisterAndDiskAgree) {
  const fs::path mods = install_->userFolder / "mods";
  auto listed = listMods(mods);
  ASSERT_TRUE(listed) << listed.error();
  // The pointer leads into the vector held by listed, so it is valid only while that stays
  // unchanged. It is null for an unknown name, which is why each mod is asserted before a field is
  // read.
  auto find = [&](const std::string& name) -> const ModInfo* {
    for (const auto& m : *listed) {
      if (m.Name == name) return &m;
    }
    return nullptr;
  };
  EXPECT_EQ(find("deleted_by_hand"), nullptr);
  ASSERT_TRUE(find("new_download"));
  EXPECT_EQ(find("new_download")->Type, "neu");
  ASSERT_TRUE(find("old_map"));
  EXPECT_FALSE(find("old_map")->Active);
  ASSERT_TRUE(find("my_unpacked_mod"));
  EXPECT_TRUE(find("my_unpacked_mod")->Unpacked);
  ASSERT_TRUE(find("repo_truck"));
  EXPECT_TRUE(find("repo_truck")->Repo);

  const auto active = activeModZips(mods);
  auto has = [&](const fs::path& p) { return std::find(active.begin(), active.end(), p.string()) != active.end(); };
  EXPECT_TRUE(has(mods / "override_pack.zip"));
  // The register lists this mod as "new_download", but the active list must carry the file name as
  // spelled on disk, since the comparison is case-sensitive.
  EXPECT_TRUE(has(mods / "New_Download.zip"));
  EXPECT_TRUE(has(mods / "repo" / "repo_truck.zip"));
  EXPECT_FALSE(has(mods / "old_map.zip"));
}

// Only HOME is set, and the search places are derived from it. Here the BeamMP launcher must be
// found as well, without the setting that the override test needed.
TEST(FakeInstallHomeLayout, FoundWithTheHomeFolderAlone) {
  test::TempDir home;
  auto made = fake::makeFakeInstall(
      {.root = home.path(), .size = fake::InstallSize::Small, .layout = fake::InstallLayout::Home});
  ASSERT_TRUE(made) << made.error();
  DetectInputs in;
  in.env = {{"HOME", home.path().string()}};
  in.places = platform::linuxGameSearchPlaces(in.env);
  EXPECT_EQ(detectGamePath(in), made->gameFolder.string());
  EXPECT_EQ(userPath(in), made->userFolder.string());
  EXPECT_EQ(detectBeamMP(in), made->beamMPLauncher.string());
}

TEST(FakeInstallPictures, AreDecodableSizes) {
  const std::string jpeg = fake::encodeJpeg(32, 20, 3);
  const std::string png = fake::encodePng(32, 20, 3);
  ASSERT_GT(jpeg.size(), 100u);
  ASSERT_GT(png.size(), 30u);
  // PNG width and height are the first IHDR fields.
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
  };
  // Offset 16 is the 8-byte signature plus the 4-byte chunk length and the 4-byte chunk type. The
  // width bytes 00 00 00 20 give 32, and the height follows 4 bytes later.
  EXPECT_EQ(be32(16), 32u);
  EXPECT_EQ(be32(20), 20u);
  // FF D9 is the end marker of a JPEG, so finding it last shows that the stream was written to its
  // end.
  EXPECT_EQ(static_cast<unsigned char>(jpeg[jpeg.size() - 2]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg.back()), 0xD9);
}

}  // namespace
}  // namespace varnix
