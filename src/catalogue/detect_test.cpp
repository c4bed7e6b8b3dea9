/*
 * Runs the detection on hand-filled DetectInputs and throw-away folder trees, so the order in
 * which sources win can be checked without a real game install. The order tests keep one set of
 * inputs, add or remove a competing source and ask again, which works because each look-up reads
 * the file system afresh. Their steps build on one another and can't be reordered. The table tests
 * name the running row through SCOPED_TRACE, so a failure shows which case broke.
 */
#include "catalogue/detect.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "steam_fixture.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

using test::touch;

using test::makeGameFolder;
using test::vdfFor;

// ---- the places of each system ----

struct WindowsPlacesCase {
  const char* name;
  platform::EnvMap env;
  // Steam folder as the registry would give it; "" stands for no entry.
  std::string registry;
  // The three expected lists are compared element by element, so their order counts as well as
  // their content.
  std::vector<std::string> steamRoots;
  std::vector<std::string> userBases;
  std::vector<std::string> beamMP;
};

// Calls the Windows rules directly with a given environment, and compares texts rather than paths,
// so the backslashes are plain characters on other systems too.
TEST(GameSearchPlaces, WindowsListsFollowTheEnvironment) {
  const std::vector<std::string> fixedBeamMP = {"C:\\Program Files\\BeamMP-Launcher\\BeamMP-Launcher.exe",
                                                "C:\\Program Files (x86)\\BeamMP-Launcher\\BeamMP-Launcher.exe",
                                                "C:\\BeamMP-Launcher\\BeamMP-Launcher.exe"};
  // Puts the three fixed places between those that depend on the environment: the full environment
  // row expects 3 + 3 + 2 = 8 entries, the home only row 0 + 3 + 2 = 5.
  auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), fixedBeamMP.begin(), fixedBeamMP.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  // In the home only row the user folder base is derived from USERPROFILE, but the BeamMP list
  // gains no AppData entries; those appear only when the variables themselves are set.
  const std::vector<WindowsPlacesCase> cases = {
      {"nothing known", {}, "", {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"}, {}, fixedBeamMP},
      {"registry root with forward slashes",
       {},
       "c:/games/steam",
       {"c:\\games\\steam", "C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"},
       {},
       fixedBeamMP},
      {"full environment",
       {{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"},
        {"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local"},
        {"USERPROFILE", "C:\\Users\\ann"}},
       "",
       {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"},
       {"C:\\Users\\ann\\AppData\\Local"},
       with({"C:\\Users\\ann\\AppData\\Roaming\\BeamMP-Launcher\\BeamMP-Launcher.exe",
             "C:\\Users\\ann\\AppData\\Local\\BeamMP-Launcher\\BeamMP-Launcher.exe",
             "C:\\Users\\ann\\AppData\\Local\\Programs\\BeamMP-Launcher\\BeamMP-Launcher.exe"},
            {"C:\\Users\\ann\\Desktop\\BeamMP-Launcher.exe", "C:\\Users\\ann\\Downloads\\BeamMP-Launcher.exe"})},
      {"home only: local app data below it",
       {{"USERPROFILE", "C:\\Users\\bob"}},
       "",
       {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"},
       {"C:\\Users\\bob\\AppData\\Local"},
       with({}, {"C:\\Users\\bob\\Desktop\\BeamMP-Launcher.exe", "C:\\Users\\bob\\Downloads\\BeamMP-Launcher.exe"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto places = platform::windowsGameSearchPlaces(c.env, c.registry);
    auto texts = [](const std::vector<fs::path>& paths) {
      std::vector<std::string> out;
      for (const auto& p : paths) out.push_back(p.string());
      return out;
    };
    EXPECT_EQ(texts(places.steamRoots), c.steamRoots);
    EXPECT_EQ(texts(places.userFolderBases), c.userBases);
    EXPECT_EQ(texts(places.beamMPCandidates), c.beamMP);
    // Must stay empty in every row, whatever the environment holds.
    EXPECT_TRUE(places.userFolderBasesInLibrary.empty());
    // The usual drives, in the order they are tried after every Steam library.
    EXPECT_EQ(texts(places.gameFolderFallbacks),
              (std::vector<std::string>{"E:\\SteamLibrary\\steamapps\\common\\BeamNG.drive",
                                        "D:\\SteamLibrary\\steamapps\\common\\BeamNG.drive",
                                        "C:\\Program Files (x86)\\Steam\\steamapps\\common\\BeamNG.drive",
                                        "C:\\Program Files\\Steam\\steamapps\\common\\BeamNG.drive",
                                        "F:\\SteamLibrary\\steamapps\\common\\BeamNG.drive",
                                        "G:\\SteamLibrary\\steamapps\\common\\BeamNG.drive"}));
  }
}

// ---- game folder ----

TEST(Detect, ValidGamePath) {
  test::TempDir dir;
  EXPECT_FALSE(validGamePath(""));
  // An existing folder is not enough while content/vehicles is missing.
  EXPECT_FALSE(validGamePath(dir.path().string()));
  fs::create_directories(dir / "content");
  touch(dir / "content" / "vehicles");  // a file of that name is enough
  EXPECT_TRUE(validGamePath(dir.path().string()));
}

// Four sources compete: the setting, VRNX_GAMEPATH, a Steam library and a fallback. Each has its
// own folder, so the returned path tells which one won.
TEST(Detect, GamePathOrder) {
  test::TempDir dir;
  const fs::path steam = dir / "steam";
  const fs::path library = dir / "library";
  const fs::path fromEnv = dir / "env-game";
  const fs::path fallback = dir / "fallback";
  makeGameFolder(library / "steamapps/common/BeamNG.drive");
  makeGameFolder(fromEnv);
  makeGameFolder(fallback);
  // The Steam root holds no game itself; the library is reachable only through this file, so the
  // first expectation also covers reading it.
  touch(steam / "steamapps/libraryfolders.vdf", vdfFor({library.string()}));

  DetectInputs in;
  in.places.steamRoots = {steam};
  in.places.gameFolderFallbacks = {fallback};
  // The folder is created below, so it is refused for lacking content/vehicles and not for being
  // absent.
  in.gamePathSetting = (dir / "not-a-game").string();
  fs::create_directories(in.gamePathSetting);

  // A settings path without content/vehicles is ignored.
  EXPECT_EQ(fs::path(detectGamePath(in)), library / "steamapps/common/BeamNG.drive");
  // VRNX_GAMEPATH comes before every Steam library.
  in.env["VRNX_GAMEPATH"] = fromEnv.string();
  EXPECT_EQ(detectGamePath(in), fromEnv.string());
  // A valid settings path comes first of all.
  in.gamePathSetting = fallback.string();
  EXPECT_EQ(detectGamePath(in), fallback.string());
  // The usual places are the last resort.
  in.gamePathSetting.clear();
  // With the setting and the variable cleared, the library must go too. The vdf file still names
  // it, so this also shows that a listed library without a game is passed over.
  in.env.clear();
  fs::remove_all(library);
  EXPECT_EQ(detectGamePath(in), fallback.string());
}

TEST(Detect, SteamLibrariesReduceDoubledBackslashes) {
  test::TempDir dir;
  // Four backslashes in this literal are two in the file and must come back as one. The second
  // entry sits on one line with blanks instead of tabs, so the layout must not matter.
  touch(dir / "steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n"
        "\t\"1\" { \"path\"   \"E:\\\\Games\\\\Steam\" }\n}\n");
  const auto libraries = steamLibraries({dir.path(), dir / "missing"});
  // Two roots plus two listed paths. A root is followed by its own libraries before the next root,
  // and a root without a vdf file is still returned. ASSERT stops here on a wrong count, since the
  // indexes below would run past the end.
  ASSERT_EQ(libraries.size(), 4u);
  EXPECT_EQ(libraries[0], dir.path());
  EXPECT_EQ(libraries[1].string(), "D:\\SteamLibrary");
  EXPECT_EQ(libraries[2].string(), "E:\\Games\\Steam");
  EXPECT_EQ(libraries[3], dir / "missing");
}

// ---- user folder ----

struct StartupIniCase {
  const char* name;
  // Full text of startup.ini, line ends included.
  std::string ini;
  std::vector<std::string> folders;  // created below the temp folder
  std::string expected;              // relative to the temp folder, "" for none
};

// Relative values are resolved against the game folder, so "../userdir" is found beside "game".
// The ".." stays in the result, as in "game/../userdir".
TEST(Detect, UserFolderFromStartupIni) {
  const std::vector<StartupIniCase> cases = {
      {"relative value with blanks, key in mixed case",
       "[general]\n  UserPath = ../userdir  \n",
       {"userdir"},
       "game/../userdir"},
      {"current sub-folder preferred", "userpath=../userdir\n", {"userdir/current"}, "game/../userdir/current"},
      {"comment naming userpath", ";userpath=../userdir\n", {"userdir"}, ""},
      {"missing folder goes on to the next line",
       "userpath=../gone\nUSERPATH=../second\n",
       {"second"},
       "game/../second"},
      {"no equals sign, empty value", "userpath ../userdir\nuserpath=   \n", {"userdir"}, ""},
      {"key must begin the line", "my_userpath=../userdir\n", {"userdir"}, ""},
      {"windows line ends", "userpath=../userdir\r\n", {"userdir"}, "game/../userdir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new temp folder for each row keeps folders made by an earlier row from satisfying a later
    // one.
    test::TempDir dir;
    const fs::path game = dir / "game";
    makeGameFolder(game);
    touch(game / "startup.ini", c.ini);
    for (const auto& f : c.folders) fs::create_directories(dir / f);
    // Compared as paths: Windows joins with "\\" what the file names with "/".
    EXPECT_EQ(fs::path(userPathFromStartupIni(game)), c.expected.empty() ? fs::path() : dir / c.expected);
  }
  {
    // An absolute value is returned as it stands, not joined to the game folder. This game folder
    // has no content/vehicles, so reading startup.ini does not depend on validGamePath.
    test::TempDir dir;
    fs::create_directories(dir / "abs");
    touch(dir / "game/startup.ini", "userpath=" + (dir / "abs").string() + "\n");
    EXPECT_EQ(userPathFromStartupIni(dir / "game"), (dir / "abs").string());
  }
}

// Adds the sources from weakest to strongest: version folder, "current" folder, startup.ini,
// VRNX_USERPATH, setting. Each step leaves the weaker ones in place, so the new one has to beat
// them all.
TEST(Detect, UserFolderOrder) {
  test::TempDir dir;
  const fs::path base = dir / "local";
  fs::create_directories(base / "BeamNG.drive/0.31");
  fs::create_directories(base / "BeamNG.drive/0.9");
  // Both "notes" and the file "1.0.zip" sort after "0.9", so either would win if it were counted.
  fs::create_directories(base / "BeamNG.drive/notes");
  touch(base / "BeamNG.drive/1.0.zip");
  DetectInputs in;
  in.places.userFolderBases = {base};

  // Byte order: 0.9 sorts after 0.31; files and non-version folders don't count.
  EXPECT_EQ(fs::path(userPath(in)), base / "BeamNG.drive/0.9");
  fs::create_directories(base / "BeamNG/BeamNG.drive/current");
  EXPECT_EQ(fs::path(userPath(in)), base / "BeamNG/BeamNG.drive/current");

  fs::create_directories(dir / "game");
  fs::create_directories(dir / "ini-user");
  touch(dir / "game/startup.ini", "UserPath=../ini-user\n");
  // startup.ini is consulted through this field; without it the search has no game folder to read
  // from.
  in.knownGameFolder = (dir / "game").string();
  EXPECT_EQ(fs::path(userPath(in)), dir / "game/../ini-user");

  fs::create_directories(dir / "env-user");
  in.env["VRNX_USERPATH"] = (dir / "env-user").string();
  EXPECT_EQ(userPath(in), (dir / "env-user").string());

  // A setting that names a missing folder is skipped, and the search falls through to the
  // variable.
  in.userPathSetting = (dir / "no-such-folder").string();
  EXPECT_EQ(userPath(in), (dir / "env-user").string());
  // Any existing folder will do as a setting: it is returned itself, with no search for version
  // folders below it.
  in.userPathSetting = base.string();
  EXPECT_EQ(userPath(in), base.string());
  // "mods" was never created here, so modsDir only joins the name and does not require the folder.
  EXPECT_EQ(modsDir(in), (base / "mods").string());
}

TEST(Detect, NoUserFolderMeansNoModsFolder) {
  DetectInputs in;
  // The variable names a missing folder and no other source is filled in. The mods folder must
  // then be "" too, not a relative "mods".
  in.env["VRNX_USERPATH"] = "/no/such/folder/anywhere";
  EXPECT_EQ(userPath(in), "");
  EXPECT_EQ(modsDir(in), "");
}

// ---- BeamMP, program files ----

TEST(Detect, BeamMPOrder) {
  test::TempDir dir;
  DetectInputs in;
  // Neither candidate exists yet. Creating the second one first shows that a missing entry is
  // skipped, and creating the first then shows that list order decides.
  in.places.beamMPCandidates = {dir / "a/BeamMP-Launcher", dir / "b/BeamMP-Launcher"};
  EXPECT_EQ(detectBeamMP(in), "");
  touch(dir / "b/BeamMP-Launcher");
  EXPECT_EQ(detectBeamMP(in), (dir / "b/BeamMP-Launcher").string());
  fs::create_directories(dir / "a/BeamMP-Launcher");  // a folder of that name is enough
  EXPECT_EQ(detectBeamMP(in), (dir / "a/BeamMP-Launcher").string());
  // A missing file in the setting does not end the search; the candidates still count.
  in.beamMPPathSetting = (dir / "missing.exe").string();
  EXPECT_EQ(detectBeamMP(in), (dir / "a/BeamMP-Launcher").string());
  touch(dir / "chosen.exe");
  in.beamMPPathSetting = (dir / "chosen.exe").string();
  EXPECT_EQ(detectBeamMP(in), (dir / "chosen.exe").string());
}

TEST(Detect, ExePathIsThisProgram) {
  const std::string exe = exePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(fs::is_regular_file(exe));
  // stem() drops the extension, so one name fits all systems. Renaming the test program means
  // changing it here.
  EXPECT_EQ(fs::path(exe).stem(), "varnix_tests");  // ".exe" on Windows
}

// ---- version ----

struct VersionCase {
  const char* name;
  // Full text of integrity.json.
  std::string text;
  std::string expected;
};

TEST(Detect, ReadGameVersion) {
  // Pushes what follows it far from the start of the file. The rows rely on this: near the start
  // the first match wins, near the end the last one.
  const std::string filler(9000, ' ');
  const std::vector<VersionCase> cases = {
      {"near the start", R"({"version" : "0.32.4.0", "files": {}})", "0.32.4.0"},
      {"first match in the head wins", R"({"version":"1.0","x":{"version":"2.0"}})" + filler, "1.0"},
      {"only near the end", "{\"files\":\"" + filler + "\",\"version\":\"0.33.1\"}", "0.33.1"},
      {"two in the tail: the later wins",
       "{\"files\":\"" + filler + "\",\"a\":{\"version\":\"x\"},\"version\": \"0.34.2\"}", "0.34.2"},
      {"none", R"({"name":"BeamNG.drive"})", ""},
      {"none in a large file", "{\"files\":\"" + filler + filler + "\"}", ""},
      {"unquoted value does not count", R"({"version": 34})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    touch(dir / "integrity.json", c.text);
    EXPECT_EQ(readGameVersion(dir.path().string()), c.expected);
  }
  // Neither a folder without integrity.json nor an empty folder name is an error; both give "".
  test::TempDir empty;
  EXPECT_EQ(readGameVersion(empty.path().string()), "");
  EXPECT_EQ(readGameVersion(""), "");
}

}  // namespace
}  // namespace varnix
