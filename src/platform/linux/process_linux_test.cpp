// Processes on Linux: the kill job, process trees, liveness and how a child
// is started. The helpers are small programs of tests/standins/.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "core/json.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix::platform {
namespace {

using namespace std::chrono_literals;

// Generous: the machine is shared, and these are waits, not measurements.
constexpr auto kPatience = 5s;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// "role pid" lines the helper processes append once they run.
std::map<std::string, Pid> announced(const std::filesystem::path& file) {
  std::map<std::string, Pid> out;
  std::ifstream in(file);
  std::string role;
  Pid pid = 0;
  while (in >> role >> pid) out[role] = pid;
  return out;
}

std::map<std::string, Pid> waitForRoles(const std::filesystem::path& file, size_t count) {
  std::map<std::string, Pid> roles;
  eventually([&] { return (roles = announced(file)).size() >= count; });
  return roles;
}

TEST(ProcessIds, OutOfRangeIdsNeverReachWholeGroups) {
  // 2^32 would be 0 as a pid_t, and kill(0) ends the caller's own process group.
  // Run in a child that leads its own group, so a fault cannot take the test runner along.
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const Pid wraps = Pid{1} << 32;
    killTree(wraps);
    killProcess(wraps);
    killTree(wraps - 1);  // -1 as a pid_t: every process we may signal
    killProcess(wraps - 1);
    addToKillJob(wraps);
    setHighPriority(wraps);
    ::_exit(processAlive(wraps) || processAlive(0) || processAlive(-5) ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessAlive, FollowsTheProcessLife) {
  EXPECT_TRUE(processAlive(::getpid()));
  EXPECT_TRUE(processAlive(1));
  // Above the kernel's highest pid: never used.
  EXPECT_FALSE(processAlive(Pid{1} << 30));
  EXPECT_FALSE(processAlive(0));

  auto child = spawn({.program = "true"});
  ASSERT_TRUE(child) << child.error();
  // Ended but not reaped yet: a zombie counts as ended.
  EXPECT_TRUE(eventually([&] { return !processAlive(child->pid); }));
  EXPECT_EQ(waitChild(child->pid), 0);
  EXPECT_FALSE(processAlive(child->pid));
}

TEST(ProcessWait, WaitPidExitReturnsOnExitOrTimeOut) {
  auto quick = spawn({.program = "sleep", .args = {"0.2"}});
  ASSERT_TRUE(quick);
  waitPidExit(quick->pid, 10s);
  EXPECT_FALSE(processAlive(quick->pid));
  waitChild(quick->pid);

  auto slow = spawn({.program = "sleep", .args = {"30"}});
  ASSERT_TRUE(slow);
  waitPidExit(slow->pid, 100ms);
  EXPECT_TRUE(processAlive(slow->pid));
  killProcess(slow->pid);
  EXPECT_EQ(waitChild(slow->pid), 128 + SIGKILL);
}

TEST(ProcessPriority, HighPriorityWhereAllowed) {
  auto child = spawn({.program = "sleep", .args = {"30"}});
  ASSERT_TRUE(child);
  setHighPriority(child->pid);
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(child->pid));
  if (::geteuid() == 0) EXPECT_EQ(nice, -10);
  else EXPECT_EQ(nice, 0);  // refused quietly
  killProcess(child->pid);
  waitChild(child->pid);
}

TEST(ProcessSpawn, PassesArgumentsWorkFolderAndEnvironmentVerbatim) {
  test::TempDir dir;
  const auto record = dir / "start.json";
  const std::vector<std::string> args{"-level", "levels/west coast/info.json", "-lua", "a=\"x\"; os.exit() $(rm -rf /)",
                                      "Ölspur ü"};
  auto child = spawn({.program = FAKE_GAME_BINARY,
                      .args = args,
                      .workDir = dir.path(),
                      .extraEnv = {{"FAKE_GAME_MODE", "exit"},
                                   {"FAKE_GAME_LOG", record.string()},
                                   {"VRNX_INIT", "/home/ä b/Spiele"},
                                   {"VRNX_RUN", "/tmp/setup.exe"}}});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(waitChild(child->pid, 10s), 0);

  std::ifstream in(record);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto json = Json::parse(text);
  ASSERT_TRUE(json) << text;
  const auto& got = (*json)["args"].items();
  ASSERT_EQ(got.size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(got[i].asString(), args[i]);
  EXPECT_EQ((*json)["cwd"].asString(), dir.path().string());
  EXPECT_EQ((*json)["env"]["VRNX_INIT"].asString(), "/home/ä b/Spiele");
  EXPECT_EQ((*json)["env"]["VRNX_RUN"].asString(), "/tmp/setup.exe");
  EXPECT_TRUE((*json)["env"].contains("PATH"));  // the launcher's environment comes along
}

class KillTree : public ::testing::TestWithParam<bool> {};

TEST_P(KillTree, EndsAThreeLevelTree) {
  const bool grandchildInOwnSession = GetParam();
  test::TempDir dir;
  const auto file = dir / "roles";
  std::vector<std::string> args{"tree", file.string(), "root", "2"};
  if (grandchildInOwnSession) args.push_back("detach");
  auto root = spawn({.program = KILLJOB_HELPER_BINARY, .args = args});
  ASSERT_TRUE(root) << root.error();
  auto roles = waitForRoles(file, 3);
  ASSERT_EQ(roles.size(), 3u);
  for (auto& [role, pid] : roles) EXPECT_TRUE(processAlive(pid)) << role;

  killTree(root->pid);
  for (auto& [role, pid] : roles) {
    EXPECT_TRUE(eventually([pid] { return !processAlive(pid); })) << role << " survived";
  }
  EXPECT_EQ(waitChild(root->pid, 10s), 128 + SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Trees, KillTree, ::testing::Values(false, true));

TEST(KillTreeIds, ZeroAndNegativeDoNothing) {
  killTree(0);
  killTree(-1);
  addToKillJob(0);
  SUCCEED();  // still running
}

TEST(KillJob, TiedChildrenDieWithAKilledLauncherTheGameStays) {
  test::TempDir dir;
  const auto file = dir / "roles";
  auto launcher = spawn({.program = KILLJOB_HELPER_BINARY, .args = {"launcher", file.string()}});
  ASSERT_TRUE(launcher) << launcher.error();
  // launcher, its tied child, grandchild and great-grandchild (in a session of
  // its own), and the untied game
  auto roles = waitForRoles(file, 5);
  ASSERT_EQ(roles.size(), 5u) << "helpers did not all start";
  const Pid game = roles.at("game");

  killProcess(launcher->pid);  // SIGKILL: no chance to clean up itself
  EXPECT_EQ(waitChild(launcher->pid, 10s), 128 + SIGKILL);
  for (const char* role : {"tied", "tied-child", "tied-child-child"}) {
    const Pid pid = roles.at(role);
    EXPECT_TRUE(eventually([pid] { return !processAlive(pid); })) << role << " survived the launcher";
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(processAlive(game)) << "the game must outlive the launcher";
  killProcess(game);
}

}  // namespace
}  // namespace varnix::platform
