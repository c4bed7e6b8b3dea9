// The Linux places of the game search, tried on a fake home folder.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/detect.hpp"
#include "platform/game_places.hpp"
#include "steam_fixture.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

using test::touch;

using test::makeGameFolder;
using test::vdfFor;

// Without HOME the function returns before it fills in anything, so no path relative to the
// working folder can slip in.
TEST(GameSearchPlaces, LinuxWithoutHomeHasNoPlaces) {
  const auto places = platform::linuxGameSearchPlaces({});
  EXPECT_TRUE(places.steamRoots.empty());
  EXPECT_TRUE(places.userFolderBases.empty());
  EXPECT_TRUE(places.beamMPCandidates.empty());
}

// A fake home: each case builds some of the usual places and expects the
// detection to end in a given game and user folder (relative to home).
struct LinuxHomeCase {
  const char* name;
  std::function<void(const fs::path& home)> build;
  // An empty string means that nothing should be found.
  std::string game;
  std::string user;
};

TEST(Detect, LinuxCandidatesFromAFakeHome) {
  // Written out again here, relative to a Steam library, so that a change to the searched path
  // makes the test fail.
  const std::string proton = "steamapps/compatdata/284160/pfx/drive_c/users/steamuser/AppData/Local";
  const std::vector<LinuxHomeCase> cases = {
      {"nothing installed", [](const fs::path&) {}, "", ""},
      {"native Steam",
       [&](const fs::path& h) {
         makeGameFolder(h / ".local/share/Steam/steamapps/common/BeamNG.drive");
         fs::create_directories(h / ".local/share/Steam" / proton / "BeamNG/BeamNG.drive/current");
       },
       ".local/share/Steam/steamapps/common/BeamNG.drive",
       ".local/share/Steam/" + proton + "/BeamNG/BeamNG.drive/current"},
      {"the ~/.steam/steam root comes first",
       [](const fs::path& h) {
         // Both roots hold the game, so the order of steamRoots decides. No user folder is built,
         // so that answer stays empty.
         makeGameFolder(h / ".steam/steam/steamapps/common/BeamNG.drive");
         makeGameFolder(h / ".local/share/Steam/steamapps/common/BeamNG.drive");
       },
       ".steam/steam/steamapps/common/BeamNG.drive", ""},
      {"Flatpak Steam with a second library from libraryfolders.vdf",
       [&](const fs::path& h) {
         const fs::path root = h / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
         // The game lies only in the second library, which can be found through this file alone.
         // The user folder is built in that same library, as Proton keeps its prefix beside the
         // game.
         touch(root / "steamapps/libraryfolders.vdf", vdfFor({root.string(), (h / "Games/Lib").string()}));
         makeGameFolder(h / "Games/Lib/steamapps/common/BeamNG.drive");
         fs::create_directories(h / "Games/Lib" / proton / "BeamNG.drive/0.31");
       },
       "Games/Lib/steamapps/common/BeamNG.drive", "Games/Lib/" + proton + "/BeamNG.drive/0.31"},
      {"native user folder of the game's Linux build",
       [&](const fs::path& h) {
         // Both user folders are a "current" one, so the native base has to be searched before the
         // Proton one. No game folder is needed for that.
         fs::create_directories(h / ".local/share/BeamNG/BeamNG.drive/current");
         fs::create_directories(h / ".local/share/Steam" / proton / "BeamNG/BeamNG.drive/current");
       },
       "", ".local/share/BeamNG/BeamNG.drive/current"},
      {"a current folder wins over a versioned one in an earlier base",
       [&](const fs::path& h) {
         // The native base comes first but holds only version 0.30, so a search that stopped at
         // the first base with a match would give the wrong folder.
         fs::create_directories(h / ".local/share/BeamNG.drive/0.30");
         fs::create_directories(h / ".local/share/Steam" / proton / "BeamNG/BeamNG.drive/current");
       },
       "", ".local/share/Steam/" + proton + "/BeamNG/BeamNG.drive/current"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh home, so nothing built for an earlier one can be found.
    test::TempDir home;
    c.build(home.path());
    DetectInputs in;
    // Only HOME is set, which keeps the variables of the machine running the test out of the
    // result.
    in.env = {{"HOME", home.path().string()}};
    in.places = platform::linuxGameSearchPlaces(in.env);
    EXPECT_EQ(detectGamePath(in), c.game.empty() ? "" : (home.path() / c.game).string());
    EXPECT_EQ(userPath(in), c.user.empty() ? "" : (home.path() / c.user).string());
  }
}

// The same folder is asked twice: with only the Windows program it gives that one, and once the
// native program is there as well, the native one wins.
TEST(Detect, GameExecutablePrefersTheNativeBuild) {
  test::TempDir dir;
  makeGameFolder(dir.path());
  touch(dir / "BeamNG.drive.exe");
  EXPECT_EQ(gameExePath(dir.path().string()), (dir / "BeamNG.drive.exe").string());
  touch(dir / "BinLinux/BeamNG.drive.x64");
  EXPECT_EQ(gameExePath(dir.path().string()), (dir / "BinLinux/BeamNG.drive.x64").string());
  // An empty game folder gives an empty path, not a relative program name.
  EXPECT_EQ(gameExePath(""), "");
}

}  // namespace
}  // namespace varnix
