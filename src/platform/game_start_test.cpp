/*
 * Runs chooseGameStart and inSteamLibrary on made-up paths, so neither Steam nor the game has to
 * be installed. A table of StartCase rows feeds one parameterized test, which builds the inputs
 * from the row's flags and compares the chosen kind, program and leading arguments. Two plain
 * tests cover a system that needs no Steam and the recognition of library folders.
 */
#include "platform/game_start.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace varnix::platform {
namespace {

using Args = std::vector<std::string>;

// Lies outside the Flatpak Steam's folder, unlike kFlatpakGame. With both clients present, this
// difference alone decides between them.
const std::string kLibraryGame = "/home/u/Games/SteamLibrary/steamapps/common/BeamNG.drive";
const std::string kFlatpakGame =
    "/home/u/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/BeamNG.drive";

struct StartCase {
  const char* name;
  std::string gameProgram;
  bool steam;           // `steam` on PATH
  bool flatpak;         // `flatpak` on PATH
  bool flatpakSteam;    // the Flatpak Steam is installed
  std::string kind;     // "" when refused
  std::string program;  // what runs
  Args before;
};

class GameStartChoice : public ::testing::TestWithParam<StartCase> {};

TEST_P(GameStartChoice, PicksHowTheGameStarts) {
  const StartCase& c = GetParam();
  // The need for Steam is fixed to true, which puts every row in the Linux situation. A false flag
  // becomes an empty path, meaning that the program is not on PATH.
  const GameStartInputs in{
      .gameProgram = c.gameProgram,
      .windowsBuildNeedsSteam = true,
      .steamProgram = c.steam ? "/usr/bin/steam" : "",
      .flatpakProgram = c.flatpak ? "/usr/bin/flatpak" : "",
      .flatpakSteamInstalled = c.flatpakSteam,
      .flatpakSteamHome = "/home/u/.var/app/com.valvesoftware.Steam",
  };
  const auto how = chooseGameStart(in);
  if (c.kind.empty()) {
    ASSERT_FALSE(how) << c.name;
    EXPECT_EQ(how.error(), kSteamMissing);
    EXPECT_NE(how.error().find("Steam wurde nicht gefunden"), std::string::npos);
    // A refused start holds only an error, so the checks on the chosen command must not be
    // reached.
    return;
  }
  ASSERT_TRUE(how) << c.name << ": " << how.error();
  EXPECT_EQ(how->kind, c.kind) << c.name;
  EXPECT_EQ(how->program, c.program) << c.name;
  EXPECT_EQ(how->argsBefore, c.before) << c.name;
  EXPECT_EQ(how->throughSteam(), c.kind != "native") << c.name;
}

// Written out as literals, so a change to the app id or the Flatpak name in the header fails here.
const Args kSteamArgs{"-applaunch", "284160"};
const Args kFlatpakArgs{"run", "com.valvesoftware.Steam", "-applaunch", "284160"};

// Rows differ in few inputs to isolate one rule. The two "proton, both" rows have the same flags
// and differ only in the library path, and the "flatpak without its steam" and "flatpak steam
// without flatpak" rows show that neither half is enough by itself.
INSTANTIATE_TEST_SUITE_P(
    Table, GameStartChoice,
    ::testing::Values(
        // the native build runs as it is, even with Steam at hand
        StartCase{"native", kLibraryGame + "/BinLinux/BeamNG.drive.x64", true, true, true, "native",
                  kLibraryGame + "/BinLinux/BeamNG.drive.x64", {}},
        // the Windows build of a Steam library: through Steam's Proton
        StartCase{"proton, native steam", kLibraryGame + "/BeamNG.drive.exe", true, false, false, "steam",
                  "/usr/bin/steam", kSteamArgs},
        StartCase{"proton, flatpak steam", kLibraryGame + "/BeamNG.drive.exe", false, true, true, "steam-flatpak",
                  "/usr/bin/flatpak", kFlatpakArgs},
        StartCase{"proton, both, library of the native steam", kLibraryGame + "/BeamNG.drive.exe", true, true, true,
                  "steam", "/usr/bin/steam", kSteamArgs},
        StartCase{"proton, both, library inside the flatpak", kFlatpakGame + "/BeamNG.drive.exe", true, true, true,
                  "steam-flatpak", "/usr/bin/flatpak", kFlatpakArgs},
        StartCase{"upper-case program name", kLibraryGame + "/BEAMNG.DRIVE.EXE", true, false, false, "steam",
                  "/usr/bin/steam", kSteamArgs},
        // no Steam client: refused with the German message
        StartCase{"proton, neither", kLibraryGame + "/BeamNG.drive.exe", false, false, false, "", "", {}},
        StartCase{"flatpak without its steam", kLibraryGame + "/BeamNG.drive.exe", false, true, false, "", "", {}},
        StartCase{"flatpak steam without flatpak", kLibraryGame + "/BeamNG.drive.exe", false, false, true, "", "", {}},
        // a Windows build outside any Steam library is started as it is (and fails with the system's error)
        StartCase{"copied windows build", "/opt/BeamNG.drive/BeamNG.drive.exe", true, false, false, "native",
                  "/opt/BeamNG.drive/BeamNG.drive.exe", {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names. "proton, neither"
      // becomes proton__neither, and names must remain distinct after the replacement.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(GameStartChoice, ASystemThatRunsTheWindowsBuildStartsItAsItIs) {
  // The program is a Windows build in a Steam library with a client available, so the false flag
  // is the only reason for a direct start.
  const auto how = chooseGameStart(
      {.gameProgram = kLibraryGame + "/BeamNG.drive.exe", .windowsBuildNeedsSteam = false, .steamProgram = "steam"});
  ASSERT_TRUE(how);
  EXPECT_EQ(how->kind, "native");
  EXPECT_TRUE(how->argsBefore.empty());
}

TEST(GameStartChoice, SteamLibraryFolders) {
  EXPECT_TRUE(inSteamLibrary(kLibraryGame));
  // A trailing slash must not shift the folder levels being compared.
  EXPECT_TRUE(inSteamLibrary(kLibraryGame + "/"));
  // Folder names match in any case.
  EXPECT_TRUE(inSteamLibrary("/mnt/games/SteamApps/Common/BeamNG.drive"));
  // The common folder itself is no game folder: its parent is steamapps, where common is required.
  EXPECT_FALSE(inSteamLibrary("/home/u/Games/SteamLibrary/steamapps/common"));
  EXPECT_FALSE(inSteamLibrary("/home/u/steamapps/other/BeamNG.drive"));
  EXPECT_FALSE(inSteamLibrary("/opt/BeamNG.drive"));
  EXPECT_FALSE(inSteamLibrary(""));
}

}  // namespace
}  // namespace varnix::platform
