// The pause window over the stand-in game's real X11 window, in Chromium:
// placed at the computed geometry, kept above the game, hidden when another
// program takes the focus, with a snapshot of the game as its backdrop.
// Runs under tests/with-desktop.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <fmt/format.h>

#include "catalogue/picture.hpp"
#include "launch_fixture.hpp"
#include "platform/pause_geometry.hpp"
#include "platform/pause_window.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool haveDesktop() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

std::string output(const std::string& program, const std::vector<std::string>& args) {
  auto child = platform::spawn({.program = program, .args = args, .captureOutput = true, .captureStdoutOnly = true});
  if (!child) return "";
  std::string out = platform::readAllAndClose(child->outputFd);
  platform::waitChild(child->pid);
  return out;
}

int field(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + ":\\s*(-?\\d+)"))) return -99999;
  return std::stoi(m[1]);
}

// The visible rectangle of a shaped window, from xwininfo: its position plus
// the bounding shape's extents.
std::optional<platform::rect> visibleRect(platform::WindowId w) {
  const std::string info = output("xwininfo", {"-id", std::to_string(w), "-shape"});
  std::smatch m;
  const int x = field(info, "Absolute upper-left X"), y = field(info, "Absolute upper-left Y");
  if (!std::regex_search(info, m, std::regex("Window shape extents:\\s*(\\d+)x(\\d+)\\s*\\+(-?\\d+)\\+(-?\\d+)"))) {
    return std::nullopt;
  }
  const int sw = std::stoi(m[1]), sh = std::stoi(m[2]), sx = std::stoi(m[3]), sy = std::stoi(m[4]);
  return platform::rect{x + sx, y + sy, x + sx + sw, y + sy + sh};
}

// Top-level client windows from the bottom of the stack to the top.
std::vector<platform::WindowId> stacking() {
  const std::string text = output("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<platform::WindowId> out;
  std::regex hex("0x[0-9a-fA-F]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), hex); it != std::sregex_iterator(); ++it) {
    out.push_back(std::stoull(it->str(), nullptr, 16));
  }
  return out;
}

bool above(platform::WindowId a, platform::WindowId b) {
  const auto s = stacking();
  auto ia = std::find(s.begin(), s.end(), a), ib = std::find(s.begin(), s.end(), b);
  return ia != s.end() && ib != s.end() && ia > ib;
}

platform::WindowId pauseWindowOnScreen() {
  for (const auto& w : platform::listWindows()) {
    if (w.title == platform::kPauseWindowTitle) return w.hwnd;
  }
  return 0;
}

TEST(DesktopPauseWindow, OverTheGameAboveItAndWithItsPicture) {
  if (!haveDesktop()) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  if (platform::findBrowser().empty()) GTEST_SKIP() << "needs Chromium";
  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // A game whose UI page runs no scripts: the menu cannot show inside it.
  auto launcher = install.start({{"FAKE_GAME_UI_PAGE", "0"}});
  launcher.get("/api/levels");  // the catalogue is loaded
  auto r = test::postLaunch(launcher, R"({"level":"italy","model":"pickup"})");
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(test::eventually([&] {
    return test::jsonBody(launcher.get("/api/gamestate"))["phase"].asString() == "running";
  }, 30s)) << launcher.log();
  ASSERT_TRUE(test::eventually([] { return !platform::gameWindows().empty(); }));
  const platform::WindowId game = platform::gameWindows().front().hwnd;
  platform::forceForeground(game, false);
  // The script is in the level before the menu is asked for.
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(launcher.post("/api/ingame", R"({"cmd":"menu"})").status, 200);

  platform::WindowId pause = 0;
  ASSERT_TRUE(test::eventually([&] {
    pause = pauseWindowOnScreen();
    return pause != 0 && test::jsonBody(launcher.get("/api/ingame"))["pauseWindow"].asBool();
  }, 90s)) << launcher.log();

  // Placed exactly over the left part of the game's client area.
  const auto client = platform::windowClientRect(game);
  ASSERT_TRUE(client);
  const int width = platform::pausePanelWidth(client->R - client->L, 1.0);
  std::optional<platform::rect> seen;
  EXPECT_TRUE(test::eventually([&] {
    seen = visibleRect(pause);
    return seen && seen->L == client->L && seen->T == client->T && seen->R == client->L + width && seen->B == client->B;
  }, 20s)) << (seen ? fmt::format("{},{} {}x{}", seen->L, seen->T, seen->R - seen->L, seen->B - seen->T) : "no shape")
           << " for " << fmt::format("{},{} {}x{}", client->L, client->T, width, client->B - client->T) << "\n"
           << output("xwininfo", {"-id", std::to_string(pause), "-shape"});

  // The backdrop is the game's picture under the panel: red above, blue below.
  auto bg = launcher.get("/api/pausebg?t=1");
  ASSERT_EQ(bg.status, 200);
  auto picture = decodeJpeg(bg.body);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, width / 4);
  EXPECT_EQ(picture->height, (client->B - client->T) / 4);
  const uint8_t* top = picture->at(picture->width / 2, picture->height / 4);
  const uint8_t* bottom = picture->at(picture->width / 2, picture->height * 3 / 4);
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 60);
  EXPECT_LT(bottom[0], 60);
  EXPECT_GT(bottom[2], 200);

  // The game raised and focused: the panel comes back above it.
  platform::forceForeground(game, false);
  EXPECT_TRUE(test::eventually([&] { return above(pause, game) && platform::windowVisible(pause); }, 10s));

  // Another program takes the focus: the panel goes out of its way.
  fs::create_directories(install.dir() / "other");
  auto other = platform::spawn({.program = FAKE_BROWSER_BINARY,
                                .extraEnv = {{"FAKE_BROWSER_WINDOW_TITLE", "Another program"}},
                                .tiedToLauncher = false});
  ASSERT_TRUE(other);
  platform::WindowId otherWindow = 0;
  ASSERT_TRUE(test::eventually([&] {
    for (const auto& w : platform::listWindows()) {
      if (w.title == "Another program") otherWindow = w.hwnd;
    }
    return otherWindow != 0;
  }));
  platform::forceForeground(otherWindow, false);
  EXPECT_TRUE(test::eventually([&] { return !platform::windowVisible(pause); }, 10s));
  platform::killProcess(other->pid);
  platform::waitChild(other->pid, 5s);

  // Back in the game with the menu still open: the panel shows again; resuming hides it.
  platform::forceForeground(game, false);
  EXPECT_TRUE(test::eventually([&] { return platform::windowVisible(pause); }, 10s));
  ASSERT_EQ(launcher.post("/api/ingame", R"({"cmd":"resume"})").status, 200);
  EXPECT_TRUE(test::eventually([&] { return !platform::windowVisible(pause); }, 30s)) << launcher.log();

  // The game ends: the pause window is closed.
  install.killGames();
  EXPECT_TRUE(test::eventually([&] { return !platform::windowExists(pause); }, 30s)) << launcher.log();
}

}  // namespace
}  // namespace varnix
