// /api/beammp/install of a launcher whose program folder is the test's: the
// installer found beside it (name order, folders skipped), started with the
// user's own rights, and the answers without one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "multiplayer/beammp_installer.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The launcher program placed in `folder` (linked when possible: it is large).
// No window and an address of its own: launchers started side by side by
// other tests must not meet on the default one.
std::vector<std::string> ownAddress() {
  return {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())};
}

fs::path placeLauncher(const fs::path& folder) {
  const fs::path copy = folder / "varnix";
  std::error_code ec;
  fs::create_hard_link(VARNIX_BINARY, copy, ec);
  if (ec) fs::copy_file(VARNIX_BINARY, copy, ec);
  EXPECT_FALSE(ec) << ec.message();
  return copy;
}

void writeProgram(const fs::path& file, const std::string& text, mode_t mode = 0755) {
  ASSERT_TRUE(writeFileDirect(file, text, mode));
  ::chmod(file.c_str(), mode);
}

Json body(const HttpClientResponse& r) {
  const std::string text = r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body;
  return Json::parse(text).value_or(Json());
}

TEST(BeamMPInstaller, FoundInNameOrderFilesOnly) {
  test::TempDir dir;
  EXPECT_EQ(findBeamMPInstallerIn(dir.path()), fs::path());
  fs::create_directories(dir / "A-BeamMP-Installer.exe");  // a folder named like one
  test::touch(dir / "BeamMP.exe");                          // no "install"
  test::touch(dir / "beammp-install.exe.txt");              // not an .exe
  test::touch(dir / "Setup-Install.exe");                   // no "beammp"
  EXPECT_EQ(findBeamMPInstallerIn(dir.path()), fs::path());
  test::touch(dir / "zz-beammp_INSTALLER.EXE");
  EXPECT_EQ(findBeamMPInstallerIn(dir.path()), dir / "zz-beammp_INSTALLER.EXE");
  test::touch(dir / "BeamMP_Installer.exe");
  EXPECT_EQ(findBeamMPInstallerIn(dir.path()), dir / "BeamMP_Installer.exe");
}

TEST(BeamMPInstaller, EndpointWithoutInstaller) {
  test::TempDir bin, data;
  test::LauncherProcess launcher(data.path(), {.args = ownAddress(), .program = placeLauncher(bin.path())});
  auto got = launcher.get("/api/beammp/install");
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(body(got)["installer"].asString(), ".");
  EXPECT_FALSE(body(got)["hasInstaller"].asBool());
  EXPECT_FALSE(body(got)["installed"].asBool());
  auto posted = launcher.post("/api/beammp/install", "");
  EXPECT_EQ(posted.status, 404);
  EXPECT_EQ(body(posted)["error"].asString(), "Kein BeamMP-Installer neben dem Launcher gefunden.");
}

TEST(BeamMPInstaller, PostStartsTheInstallerBesideTheLauncher) {
  test::TempDir bin, data;
  const fs::path program = placeLauncher(bin.path());
  fs::create_directories(bin / "A-BeamMP-Installer.exe");
  // It records its user and folder: started as this user, in its own folder.
  writeProgram(bin / "BeamMP_Installer.exe", "#!/bin/sh\nid -u > \"$(dirname \"$0\")/ran.tmp\"\npwd -P >> \"$(dirname \"$0\")/ran.tmp\"\n"
                                            "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran\"\n");
  writeProgram(bin / "beammp_installer_v2.exe", "#!/bin/sh\ntouch \"$(dirname \"$0\")/wrong\"\n");
  test::LauncherProcess launcher(data.path(), {.args = ownAddress(), .program = program});

  auto got = launcher.get("/api/beammp/install");
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(body(got)["installer"].asString(), "BeamMP_Installer.exe");
  EXPECT_TRUE(body(got)["hasInstaller"].asBool());
  EXPECT_FALSE(fs::exists(bin / "ran")) << "GET starts nothing";

  auto posted = launcher.post("/api/beammp/install", "");
  ASSERT_EQ(posted.status, 200) << posted.body;
  EXPECT_EQ(body(posted)["installer"].asString(), "BeamMP_Installer.exe");
  EXPECT_TRUE(body(posted)["hasInstaller"].asBool());
  EXPECT_FALSE(body(posted)["installed"].asBool());
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(bin / "ran") && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(bin / "ran")) << launcher.log();
  EXPECT_EQ(readFile(bin / "ran").value_or(""),
            std::to_string(::getuid()) + "\n" + fs::canonical(bin.path()).string() + "\n");
  EXPECT_FALSE(fs::exists(bin / "wrong"));
}

TEST(BeamMPInstaller, AnInstallerThatCannotStartAnswers500) {
  test::TempDir bin, data;
  const fs::path program = placeLauncher(bin.path());
  writeProgram(bin / "BeamMP_Installer.exe", "not a program", 0644);
  test::LauncherProcess launcher(data.path(), {.args = ownAddress(), .program = program});
  auto posted = launcher.post("/api/beammp/install", "");
  EXPECT_EQ(posted.status, 500) << posted.body;
  EXPECT_TRUE(body(posted)["error"].asString().starts_with("Programm konnte nicht gestartet werden"))
      << body(posted).dump();
}

}  // namespace
}  // namespace varnix
