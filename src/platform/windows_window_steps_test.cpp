/*
 * Checks the foreground decisions and the taskbar properties as data, with made-up thread ids and
 * no real window. The three foreground answers are compared separately, so a failure shows which
 * one is wrong.
 */
#include "platform/windows_window_steps.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

// Thread 10 is the caller. Input is attached for front thread 20, but not for 0 (no window) or 10
// (itself); restore and insertAfter follow their own flags whatever the thread.
TEST(WindowsForeground, BorrowsTheForegroundThreadOnlyWhenItIsAnother) {
  struct Case {
    const char* what;
    uint32_t own, front;
    bool minimized, topmost;
    ForegroundSteps steps;
  } cases[] = {
      {"another program in front", 10, 20, false, false, {true, false, kInsertNotTopmost}},
      {"no foreground window", 10, 0, false, false, {false, false, kInsertNotTopmost}},
      {"the launcher itself in front", 10, 10, false, true, {false, false, kInsertTopmost}},
      {"minimised window over the game", 10, 20, true, true, {true, true, kInsertTopmost}},
      {"minimised, nothing in front", 10, 0, true, false, {false, true, kInsertNotTopmost}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = foregroundSteps(c.own, c.front, c.minimized, c.topmost);
    EXPECT_EQ(s.attachInput, c.steps.attachInput);
    EXPECT_EQ(s.restore, c.steps.restore);
    EXPECT_EQ(s.insertAfter, c.steps.insertAfter);
  }
  // 2 + 1 + 64.
  EXPECT_EQ(kForegroundPosFlags, 67u);  // no move, no size, show window
}

TEST(WindowsTaskbarIdentity, RelaunchesTheLauncherWithItsOwnIconAndId) {
  // The space and the umlaut show that the path is quoted for the command and otherwise passed on
  // unchanged.
  const std::string exe = "C:\\Spiele\\Varnix Ä\\Varnix.drive.exe";
  const auto props = launcherTaskbarProperties(exe);
  // Has to stop the test on a mismatch: the loop below runs to props.size() and would read past
  // the four expected entries.
  ASSERT_EQ(props.size(), 4u);
  const std::pair<uint32_t, std::string> expected[] = {
      {2, "\"" + exe + "\""}, {4, "Varnix.drive"}, {3, exe + ",0"}, {5, "Varnix.drive.Launcher"}};
  for (size_t i = 0; i < props.size(); ++i) {
    EXPECT_EQ(props[i].formatId, "9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3");
    EXPECT_EQ(props[i].propertyId, expected[i].first);
    EXPECT_EQ(props[i].value, expected[i].second);
  }
}

}  // namespace
}  // namespace varnix::platform
