/*
 * Checks the diagnostics archive by writing real zip files into a temporary folder and reading
 * them back with libzip. The fixture supplies inputs with planted secrets and a fixed local time,
 * so names and contents can be compared exactly. The cases cover the full archive, missing
 * sources, a very large game log and the choice of the target folder.
 */
#include "services/setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>

#include "core/settings.hpp"
#include "core/json_record.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// An archive read back: names keeps the order of the entries, data maps a name to its unpacked
// bytes, and deflated turns false as soon as one entry uses another method.
struct ZipContent {
  std::vector<std::string> names;
  std::map<std::string, std::string> data;
  bool deflated = true;
};

ZipContent readZip(const fs::path& file) {
  ZipContent out;
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
  // An archive that cannot be opened gives an empty result, so the caller's comparison of names
  // fails instead of the test crashing.
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    out.names.push_back(st.name);
    if (st.comp_method != ZIP_CM_DEFLATE) out.deflated = false;
    zip_file_t* f = zip_fopen_index(za, i, 0);
    // st.size is the unpacked size, so the buffer has room for the whole entry.
    std::string data(st.size, '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    out.data[st.name] = data;
  }
  zip_close(za);
  return out;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Diagnostics : public ::testing::Test {
 protected:
  // Builds inputs with recognisable secrets. It also writes the launcher log on each call, so a
  // test that wants the log missing has to change launcherLog afterwards.
  DiagnosticsInputs inputs(const std::string& user) {
    Settings s = defaultSettings();
    s.BeamMPAuthKey = "AUTHKEY-1234-secret";
    s.BeamMPAutoKey = "AUTOKEY-5678-secret";
    s.GamePath = "/games/BeamNG.drive";
    Json settings = toJson(s);
    // Set directly on the JSON to cover the words token and password, and a secret-sounding name
    // with an empty value.
    settings.set("repoToken", "TOKEN-abc-secret");
    settings.set("hostPassword", "PASSWORD-xyz-secret");
    settings.set("emptyKey", "");
    test::touch(dir_ / "data" / "launcher.log", "2025/03/07 14:05:00 listening on http://127.0.0.1:47821/\n");
    return {.gamePath = "/games/BeamNG.drive",
            .gameVersion = "0.34.2.0",
            .userPath = user,
            .beammpPath = "/opt/BeamMP-Launcher",
            .browser = "/usr/bin/chromium",
            .system = "linux/amd64",
            .launcherLog = dir_ / "data" / "launcher.log",
            .settings = settings};
  }
  // 2025-03-07 14:05, written in tm's own terms: the year counts from 1900 and the month from 0.
  std::tm when() {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    return t;
  }
  test::TempDir dir_;
};

TEST_F(Diagnostics, ArchiveHoldsWhatSupportNeedsAndNoSecret) {
  const fs::path user = dir_ / "user";
  test::touch(user / "beamng.log", "game log\n");
  test::touch(user / "settings" / "settings.json", "{\"GraphicOverallQuality\": \"High\"}");
  fs::create_directories(dir_ / "out");
  auto written = writeDiagnostics(dir_ / "out", inputs(user.string()), when());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->filename(), "Varnix-Diagnose-2025-03-07_14-05.zip");
  // After success the temporary name must be gone, since the part file was moved and not copied.
  EXPECT_FALSE(fs::exists(written->string() + ".part"));

  auto zip = readZip(*written);
  // The order is that of the add calls in writeDiagnostics, so reordering them breaks this check.
  EXPECT_EQ(zip.names, (std::vector<std::string>{"info.txt", "launcher.log", "launcher-settings.json", "beamng.log",
                                                 "game-settings-local.json"}));
  EXPECT_TRUE(zip.deflated);
  EXPECT_EQ(zip.data["info.txt"],
            "Launcher 1.6.3\nOS linux/amd64\nGame /games/BeamNG.drive (0.34.2.0)\nUser " + user.string() +
                "\nBeamMP /opt/BeamMP-Launcher\nBrowser /usr/bin/chromium\n");
  EXPECT_EQ(zip.data["beamng.log"], "game log\n");
  auto settings = Json::parse(zip.data["launcher-settings.json"]);
  ASSERT_TRUE(settings);
  // The JSON names differ from the Settings fields: BeamMPAuthKey is written as beammpAuthKey.
  EXPECT_EQ((*settings)["beammpAuthKey"].asString(), "(hidden)");
  EXPECT_EQ((*settings)["beammpAutoKey"].asString(), "(hidden)");
  EXPECT_EQ((*settings)["repoToken"].asString(), "(hidden)");
  EXPECT_EQ((*settings)["hostPassword"].asString(), "(hidden)");
  EXPECT_EQ((*settings)["emptyKey"].asString(), "");
  // An ordinary setting must come through unchanged, which shows that not everything is being
  // hidden.
  EXPECT_EQ((*settings)["gamePath"].asString(), "/games/BeamNG.drive");

  // No secret anywhere: neither in the archive's bytes nor in any entry.
  const std::string raw = fileBytes(*written);
  for (const char* secret : {"AUTHKEY-1234", "AUTOKEY-5678", "TOKEN-abc", "PASSWORD-xyz"}) {
    EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
    // Deflated text does not normally show up as such in the raw bytes, so the unpacked entries
    // have to be searched as well.
    for (const auto& [name, data] : zip.data) EXPECT_EQ(data.find(secret), std::string::npos) << secret << " in " << name;
  }

  // The same minute again replaces the archive.
  test::touch(user / "beamng.log", "second\n");
  ASSERT_TRUE(writeDiagnostics(dir_ / "out", inputs(user.string()), when()));
  EXPECT_EQ(readZip(*written).data["beamng.log"], "second\n");
  // A count of one shows that the second run left neither another archive nor a part file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

TEST_F(Diagnostics, WithoutUserFolderThreeEntriesAndUnreadableFilesLeftOut) {
  fs::create_directories(dir_ / "out");
  // An empty user path skips both game files without trying to read them.
  auto in = inputs("");
  auto written = writeDiagnostics(dir_ / "out", in, when());
  ASSERT_TRUE(written);
  EXPECT_EQ(readZip(*written).names, (std::vector<std::string>{"info.txt", "launcher.log", "launcher-settings.json"}));
  in.launcherLog = dir_ / "missing.log";
  // Here the user path is set but the folder does not exist, so both reads are tried and fail; the
  // missing launcher log drops out the same way and two entries remain.
  in.userPath = (dir_ / "nouser").string();
  EXPECT_EQ(readZip(*writeDiagnostics(dir_ / "out", in, when())).names,
            (std::vector<std::string>{"info.txt", "launcher-settings.json"}));
  // Missing target folders are not created on the way; the call returns an error.
  EXPECT_FALSE(writeDiagnostics(dir_ / "no" / "such" / "folder", in, when()));
}

TEST_F(Diagnostics, HugeGameLogGivesOnlyItsLastThreeMiB) {
  // A sparse 2 GiB log: only its end is real text.
  const fs::path user = dir_ / "user";
  fs::create_directories(user);
  const std::string tail = "the last line of the game log\n";
  // 2147483648 bytes, one more than a signed 32-bit number can hold, so sizes and offsets must be
  // 64-bit all the way through.
  const int64_t size = int64_t(2) << 30;
  {
    int fd = ::open((user / "beamng.log").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data, which keeps the test quick and the disk use
    // small. The file first ends at 2147483618, and the 30 bytes of tail then fill it up to
    // exactly size.
    ASSERT_EQ(::ftruncate(fd, size - static_cast<int64_t>(tail.size())), 0);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<int64_t>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  fs::create_directories(dir_ / "out");
  const auto start = std::chrono::steady_clock::now();
  auto written = writeDiagnostics(dir_ / "out", inputs(user.string()), when());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(written);
  // The time is printed but not checked, so a slow machine cannot fail the test.
  std::printf("diagnostics with a 2 GiB game log: %lld ms\n", static_cast<long long>(ms.count()));
  auto log = readZip(*written).data["beamng.log"];
  // The size shows that the log was cut, and the ending shows that the cut kept the right side of
  // it.
  EXPECT_EQ(static_cast<int64_t>(log.size()), kGameLogTail);
  EXPECT_TRUE(log.ends_with(tail));
}

// The folders are created from the least preferred to the most preferred, so each step must change
// the answer. The data folder never exists here: it is returned without a check.
TEST(DiagnosticsPlace, DownloadsElseDesktopElseDataFolder) {
  test::TempDir dir;
  const fs::path data = dir / "data";
  EXPECT_EQ(diagnosticsFolder("", data), data);
  EXPECT_EQ(diagnosticsFolder(dir / "home", data), data);
  fs::create_directories(dir / "home" / "Desktop");
  EXPECT_EQ(diagnosticsFolder(dir / "home", data), dir / "home" / "Desktop");
  fs::create_directories(dir / "home" / "Downloads");
  EXPECT_EQ(diagnosticsFolder(dir / "home", data), dir / "home" / "Downloads");
}

}  // namespace
}  // namespace varnix
