#include "platform/window_rules.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

struct RuleCase {
  const char* title;
  const char* className;
  bool game;
  bool launcher;
  bool launcherBrowser;
};

void expectRecognised(const RuleCase& c, const WindowClassRules& classes) {
  const winInfo w{.hwnd = 1, .title = c.title, .pid = 7, .className = c.className};
  EXPECT_EQ(isGameWindow(w, classes), c.game);
  EXPECT_EQ(isLauncherWindow(w), c.launcher);
  EXPECT_EQ(isLauncherBrowserWindow(w, classes), c.launcherBrowser);
}

// The X11 classes (compared in any case).
class WindowRules : public ::testing::TestWithParam<RuleCase> {};
TEST_P(WindowRules, RecognisesGameAndLauncherWindows) { expectRecognised(GetParam(), linuxWindowClasses()); }

// The Windows classes (compared exactly).
class WindowsWindowRules : public ::testing::TestWithParam<RuleCase> {};
TEST_P(WindowsWindowRules, RecognisesGameAndLauncherWindows) { expectRecognised(GetParam(), windowsWindowClasses()); }

INSTANTIATE_TEST_SUITE_P(
    Table, WindowRules,
    ::testing::Values(
        // the game under its three title forms, whatever its class
        RuleCase{"BeamNG.drive - 0.32.5 - RELEASE - Vulkan", "BeamNG.drive.x64", true, false, false},
        RuleCase{"BeamNG.tech - 0.32", "Wine", true, false, false},
        RuleCase{"BeamNG - loading", "SomethingElse", true, false, false},
        RuleCase{"BeamNG.drive", "", true, false, false},
        // the Windows build under Proton: classes named after the Windows program or the Steam app
        RuleCase{"BeamNG.drive - 0.34 - RELEASE - Direct3D11", "BeamNG.drive.exe", true, false, false},
        RuleCase{"BeamNG.drive - 0.34", "beamng.drive.x64.exe", true, false, false},
        RuleCase{"BeamNG.drive - 0.34", "steam_app_284160", true, false, false},
        // case-sensitive prefix, not a substring
        RuleCase{"beamng.drive - 0.32", "BeamNG.drive.x64", false, false, false},
        RuleCase{"Playing BeamNG.drive - 0.32", "BeamNG.drive.x64", false, false, false},
        RuleCase{"BeamNG-drive", "BeamNG.drive.x64", false, false, false},
        // programs that only show the name: editors, file managers, browsers, terminals, Firefox
        RuleCase{"BeamNG.drive - notes.txt", "Gedit", false, false, false},
        RuleCase{"BeamNG.drive", "org.gnome.Nautilus", false, false, false},
        RuleCase{"BeamNG.drive", "Thunar", false, false, false},
        RuleCase{"BeamNG.drive - Chromium", "Chromium", false, false, false},
        RuleCase{"BeamNG - Google Chrome", "google-chrome", false, false, false},
        RuleCase{"BeamNG.drive - xterm", "XTerm", false, false, false},
        RuleCase{"BeamNG.drive", "Gnome-terminal", false, false, false},
        RuleCase{"BeamNG.drive - Mozilla Firefox", "firefox-esr", false, false, false},
        // the launcher's page: any class for the shown list, the browser's for the "all" list
        RuleCase{"Varnix.drive", "Chromium", false, true, true},
        RuleCase{"Varnix.drive", "Brave-browser", false, true, true},
        RuleCase{"Startseite - Varnix.drive", "Google-chrome", false, true, true},
        RuleCase{"Varnix.drive - Mozilla Firefox", "firefox", false, true, false},
        RuleCase{"varnix.drive", "Chromium", false, false, false},
        RuleCase{"Varnix Pause", "Chromium", false, false, false}));

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsWindowRules,
    ::testing::Values(
        // the game under its three title forms; its own class and any other
        RuleCase{"BeamNG.drive - 0.32.5 - RELEASE - Direct3D11", "BeamNG.drive", true, false, false},
        RuleCase{"BeamNG.tech - 0.32", "SDL_app", true, false, false},
        RuleCase{"BeamNG - loading", "#32770", true, false, false},
        // the name after other words, or in another case, is not the game
        RuleCase{"Playing BeamNG.drive", "BeamNG.drive", false, false, false},
        RuleCase{"BEAMNG.DRIVE", "BeamNG.drive", false, false, false},
        // the seven classes that are never the game, whatever the title
        RuleCase{"BeamNG.drive.txt - Editor", "Notepad", false, false, false},
        RuleCase{"BeamNG.drive", "CabinetWClass", false, false, false},
        RuleCase{"BeamNG.drive", "ExploreWClass", false, false, false},
        RuleCase{"BeamNG.drive - Microsoft Edge", "Chrome_WidgetWin_1", false, false, false},
        RuleCase{"BeamNG.drive - C:\\Windows\\cmd.exe", "ConsoleWindowClass", false, false, false},
        RuleCase{"BeamNG.drive - Mozilla Firefox", "MozillaWindowClass", false, false, false},
        RuleCase{"BeamNG - Terminal", "CASCADIA_HOSTING_WINDOW_CLASS", false, false, false},
        // class names compare exactly: another spelling is some other program
        RuleCase{"BeamNG.drive", "notepad", true, false, false},
        RuleCase{"BeamNG.drive", "Chrome_WidgetWin_0", true, false, false},
        // the launcher's page: in the browser for the "all" list, any class for the shown one
        RuleCase{"Varnix.drive", "Chrome_WidgetWin_1", false, true, true},
        RuleCase{"Mods - Varnix.drive", "Chrome_WidgetWin_1", false, true, true},
        RuleCase{"Varnix.drive", "chrome_widgetwin_1", false, true, false},
        RuleCase{"Varnix.drive - Mozilla Firefox", "MozillaWindowClass", false, true, false},
        RuleCase{"varnix.drive", "Chrome_WidgetWin_1", false, false, false}));

TEST(WindowRulesLists, KeepEnumerationOrderAndSkipOthers) {
  const std::vector<winInfo> windows{
      {.hwnd = 1, .title = "BeamNG.drive - editor", .pid = 11, .className = "Gedit"},
      {.hwnd = 2, .title = "BeamNG.drive - 0.32", .pid = 0, .className = "BeamNG.drive.x64"},
      {.hwnd = 3, .title = "BeamNG - second", .pid = 33, .className = "BeamNG.drive.x64"},
      {.hwnd = 4, .title = "Varnix.drive", .pid = 44, .className = "Chromium"},
      {.hwnd = 5, .title = "Varnix.drive - Mozilla Firefox", .pid = 55, .className = "firefox"},
  };
  auto games = selectGameWindows(windows, linuxWindowClasses());
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].hwnd, 2u);
  EXPECT_EQ(games[1].hwnd, 3u);
  // The first game window without an owner id is passed over.
  EXPECT_EQ(firstGameProcessID(windows, linuxWindowClasses()), 33u);
  auto launcher = selectLauncherWindows(windows);
  ASSERT_EQ(launcher.size(), 2u);
  EXPECT_EQ(launcher[0].hwnd, 4u);
  EXPECT_EQ(launcher[1].hwnd, 5u);
  auto launcherAll = selectLauncherBrowserWindows(windows, linuxWindowClasses());
  ASSERT_EQ(launcherAll.size(), 1u);
  EXPECT_EQ(launcherAll[0].hwnd, 4u);
  EXPECT_TRUE(containsWindow(windows, 3));
  EXPECT_FALSE(containsWindow(windows, 9));
  EXPECT_FALSE(containsWindow(windows, 0));
}

TEST(WindowRulesLists, NothingFoundInAnEmptyList) {
  EXPECT_TRUE(selectGameWindows({}).empty());
  EXPECT_EQ(firstGameProcessID({}), 0u);
  EXPECT_EQ(firstGameProcessID({{.hwnd = 2, .title = "BeamNG.drive", .pid = 0, .className = "X"}}), 0u);
}

}  // namespace
}  // namespace varnix::platform
