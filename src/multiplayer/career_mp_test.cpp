// CareerMP from the HTTPS stand-in: what lands where, what is refused, and
// that a failure never leaves a CareerMP that looks complete.
#include "multiplayer/career_mp.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// As named inside the archive. Unpacking drops everything up to and including "/Resources/", which
// leaves the path careerMPInstalled looks for.
const std::string kMarker = "CareerMP-main/Resources/Server/CareerMP/careerMP.lua";

struct CodeHostEnv {
  explicit CodeHostEnv(const std::string& url) { ::setenv("VRNX_CODE_HOST", url.c_str(), 1); }
  ~CodeHostEnv() { ::unsetenv("VRNX_CODE_HOST"); }
};

// Every file below `root`, relative, with "/".
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> out;
  // Folders are left out, so an empty folder that stays behind does not show up in the result.
  for (auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) out.insert(fs::relative(e.path(), root).generic_string());
  return out;
}

class CareerMP : public ::testing::Test {
 protected:
  void SetUp() override {
    auto source = careerMPDownload();
    ASSERT_TRUE(source) << source.error();
    // The archive's path on the code host, from the build's setting.
    const std::string url = source->url;
    const size_t hostEnd = url.find('/', url.find("://") + 3);
    path_ = url.substr(hostEnd + 1);
  }
  // Serves `entries` as the archive and runs ensureCareerMP into server/ResourcesCareer.
  std::expected<void, std::string> fetch(const test::ZipEntries& entries) {
    // An empty list writes no archive and leaves the one already served in place.
    if (!entries.empty()) test::writeZip(site_ / path_, entries);
    CodeHostEnv env(web_.url());
    return ensureCareerMP(resources(), [&] { ++announced_; }, [&](double p) { progress_.push_back(p); });
  }
  fs::path resources() const { return server_ / "ResourcesCareer"; }

  // Members are initialised in the order declared; server_ and web_ are built from these two
  // folders, so the folders must come first.
  test::TempDir site_, root_;
  fs::path server_ = root_ / "server";
  test::WebStandin web_{site_.path()};
  std::string path_;
  int announced_ = 0;
  std::vector<double> progress_;
};

TEST_F(CareerMP, ServerScriptsAndClientZipsAreUnpackedOnce) {
  fs::create_directories(server_);
  // Three of the eight entries are taken: the marker, the script below "Server" and the zip
  // directly in "Client". "Client/extra/nested.zip" has a second slash and "Client/readme.txt" is
  // no zip, so both are passed over.
  auto done = fetch({{"CareerMP-main/", ""},
                     {"CareerMP-main/README.md", "readme"},
                     {kMarker, "lua"},
                     {"CareerMP-main/Resources/Server/CareerMP/lib/util.lua", "util"},
                     {"CareerMP-main/Resources/Client/CareerMP.zip", "client zip"},
                     {"CareerMP-main/Resources/Client/extra/nested.zip", "nested"},
                     {"CareerMP-main/Resources/Client/readme.txt", "txt"},
                     {"CareerMP-main/Resources/Other/x.lua", "other"}});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(announced_, 1);
  ASSERT_FALSE(progress_.empty());
  EXPECT_DOUBLE_EQ(progress_.back(), 1.0);
  EXPECT_EQ(filesBelow(resources()),
            (std::set<std::string>{"Server/CareerMP/careerMP.lua", "Server/CareerMP/lib/util.lua",
                                   "Client/CareerMP.zip"}));
  EXPECT_EQ(readFile(resources() / "Client/CareerMP.zip").value_or(""), "client zip");
  EXPECT_EQ(filesBelow(server_).size(), 3u) << "careermp.zip and the unpack folder are gone";
  EXPECT_TRUE(careerMPInstalled(resources()));

  // Present: no second request.
  const size_t requests = web_.requests().size();
  ASSERT_TRUE(fetch({}));
  // The marker is found before onDownload is called, so the count stays at 1.
  EXPECT_EQ(announced_, 1);
  EXPECT_EQ(web_.requests().size(), requests);
}

TEST_F(CareerMP, HostileEntriesLandNowhere) {
  fs::create_directories(server_);
  // An entry with ".." or a drive colon is skipped and does not fail the unpacking. "Client/..zip"
  // goes too, since two dots anywhere in the part are enough. The last two entries show that a
  // leading slash before "Resources" or a doubled separator after "Server" does no harm.
  auto done = fetch({{kMarker, "lua"},
                     {"x/Resources/Server/../../../escape1.lua", "evil"},
                     {"x/Resources/Server/..\\..\\..\\escape2.lua", "evil"},
                     {"x/Resources/Server/C:/escape3.lua", "evil"},
                     {"x/Resources/Server/C:\\escape4.lua", "evil"},
                     {"x/Resources/Client/../../escape5.zip", "evil"},
                     {"x/Resources/Client/..zip", "evil"},
                     {"/x/Resources/Server/\\inside.lua", "fine"},
                     {"/Resources/Server/ok.lua", "fine"}});
  ASSERT_TRUE(done) << done.error();
  // Looks at the whole root, not just the resource folder: three climbs from "Server" in the
  // unpack folder would put escape1.lua directly into root_.
  EXPECT_EQ(filesBelow(root_.path()),
            (std::set<std::string>{"server/ResourcesCareer/Server/CareerMP/careerMP.lua",
                                   "server/ResourcesCareer/Server/inside.lua", "server/ResourcesCareer/Server/ok.lua"}));
}

TEST_F(CareerMP, FailuresLeaveNoCareerMPBehind) {
  struct Case {
    std::string name;
    std::function<void()> serve;
    std::string error;
  } cases[] = {
      {"404", [&] { web_.setRoutes(R"({"/)" + path_ + R"(": {"status": 404}})"); }, "HTTP 404"},
      {"not a zip", [&] { test::touch(site_ / path_, "<html>not a zip</html>"); }, ""},
      {"no marker", [&] { test::writeZip(site_ / path_, {{"x/Resources/Server/Other/a.lua", "a"}}); },
       "careerMP.lua"},
      {"damaged entry after the marker",
       [&] {
         test::writeZip(site_ / path_, {{kMarker, "lua"}, {"x/Resources/Server/big.lua", std::string(4096, 'b')}},
                        true);
         // Flip bytes inside the stored data of the second entry: its checksum fails.
         std::string bytes = readFile(site_ / path_).value();
         // A run of 64 "b" occurs only in the entry's data, not in its name "big.lua".
         const size_t at = bytes.find(std::string(64, 'b'));
         ASSERT_NE(at, std::string::npos);
         // Overwrites 100 of the 4096 data bytes and keeps the length, so the zip's structure
         // still reads well. The marker is listed first and is already unpacked when this entry
         // fails.
         for (size_t i = at + 100; i < at + 200; ++i) bytes[i] = 'X';
         ASSERT_TRUE(writeFileDirect(site_ / path_, bytes));
       },
       ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(server_);
    fs::remove_all(site_ / path_);
    // Drops the 404 answer of the first case, which would otherwise hide what the later ones
    // serve.
    web_.setRoutes("{}");
    fs::create_directories(server_);
    c.serve();
    CodeHostEnv env(web_.url());
    auto done = ensureCareerMP(resources(), nullptr, nullptr);
    ASSERT_FALSE(done) << c.name;
    EXPECT_NE(done.error().find(c.error), std::string::npos) << c.name << ": " << done.error();
    EXPECT_FALSE(careerMPInstalled(resources())) << c.name;
    // Checked from the parent folder, so a leftover careermp.zip or unpacked file beside the
    // resource folder counts as well.
    EXPECT_EQ(filesBelow(server_), std::set<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace varnix
