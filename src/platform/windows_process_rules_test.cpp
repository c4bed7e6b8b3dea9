/*
 * Pins the pure rules behind Windows process handling with plain calls; no process is started,
 * waited for or killed here. The cases sit on the edges of each rule, such as the 32-bit limit of
 * a process id and the longest finite wait. Constants are compared with literals, so a changed
 * value fails the test.
 */
#include "platform/windows_process_rules.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

using namespace std::chrono_literals;

TEST(WindowsKillJob, TakesOnlyRealProcessIdsAndEndsThemWithTheJob) {
  // 0xFFFFFFFF is the largest id that fits 32 bits; 0x100000000 would become 0 if cut to that
  // width, so it is refused just as 0 and -1 are.
  for (auto [pid, taken] : std::initializer_list<std::pair<int64_t, bool>>{
           {0, false}, {-1, false}, {4, true}, {0xFFFFFFFFll, true}, {0x100000000ll, false}}) {
    EXPECT_EQ(killJobTakes(pid), taken) << pid;
  }
  EXPECT_EQ(kKillOnJobClose, 8192u);
  EXPECT_EQ(kExtendedLimitInformationClass, 9u);
  EXPECT_EQ(kAssignAccess, 257u);
  EXPECT_EQ(kSetInformationAccess, 512u);
  EXPECT_EQ(kSynchronizeAccess, 1048576u);
  EXPECT_EQ(kAliveQueryAccess, 1052672u);
  EXPECT_EQ(kHighPriorityClass, 128u);
}

// After a failed open the error decides, and of the errors tried 87 alone means gone. After a
// successful open the wait result decides: 0 is ended, while 258 and even a failed wait count as
// alive.
TEST(WindowsProcessAlive, OnlyAMissingIdOrASignalledProcessIsGone) {
  struct Case {
    const char* what;
    bool opened;
    uint32_t openError;
    uint32_t waitResult;
    bool alive;
  } cases[] = {
      {"no process with that id", false, 87, 0, false},
      {"another user's process", false, 5, 0, true},
      {"any other refusal", false, 1, 0, true},
      {"opened and ended", true, 0, 0, false},
      {"opened and running (time-out)", true, 0, 258, true},
      {"opened, wait failed", true, 0, 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aliveAfterOpen(c.opened, c.openError, c.waitResult), c.alive) << c.what;
  }
}

TEST(WindowsWaitPidExit, WholeMillisecondsBelowInfinite) {
  EXPECT_EQ(waitMilliseconds(0ms), 0u);
  EXPECT_EQ(waitMilliseconds(1500us), 1u);  // fractions dropped
  EXPECT_EQ(waitMilliseconds(999us), 0u);
  EXPECT_EQ(waitMilliseconds(5s), 5000u);
  EXPECT_EQ(waitMilliseconds(-3s), 0u);
  // INFINITE (0xFFFFFFFF) would wait for ever: a time-out beyond 49 days stays just below it.
  EXPECT_EQ(waitMilliseconds(std::chrono::hours(24 * 60)), 0xFFFFFFFEu);
  // About 9.2e12 ms, so the limit has to be applied before the value is narrowed to 32 bits.
  EXPECT_EQ(waitMilliseconds(std::chrono::nanoseconds::max()), 0xFFFFFFFEu);
}

TEST(WindowsKillTree, TaskkillEndsTheWholeTreeOfARealId) {
  EXPECT_FALSE(treeKillArguments(0));
  EXPECT_FALSE(treeKillArguments(-5));
  EXPECT_EQ(treeKillArguments(4321), (std::vector<std::string>{"/F", "/T", "/PID", "4321"}));
}

}  // namespace
}  // namespace varnix::platform
