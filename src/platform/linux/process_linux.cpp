/*
 * Starts child processes, exchanges data with them over pipes, waits for them and ends them,
 * singly or as whole trees. Both ways to spawn go through spawnChild, which hands back the process
 * id and the launcher's pipe ends; the caller then owns those ends and collects the child with
 * waitChild, which also takes it off the kill job. killTree and processAlive rely on /proc for
 * parent links and the state letter. Ids passed in are checked with isProcessId before they are
 * narrowed to pid_t.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "platform/linux/killjob_linux.hpp"
#include "platform/platform.hpp"
#include "platform/process_pipes.hpp"

extern char** environ;

namespace varnix::platform {

namespace {

// Ties the spawn settings to a scope, so that every early return in spawnChild releases them.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnActions() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnActions() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Parent process id and state letter from /proc/<pid>/stat.
bool readStat(Pid pid, Pid& parent, char& state) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name is in parentheses and may itself hold blanks or ")".
  auto close = line.rfind(')');
  // The state letter sits two characters after the last ")" and the parent id four after it: "42
  // (my) app) S 17" gives 'S' and 17. The length check keeps both positions inside the line.
  if (close == std::string::npos || close + 4 > line.size()) return false;
  state = line[close + 2];
  parent = std::strtoll(line.c_str() + close + 4, nullptr, 10);
  return true;
}

// Descendants of `root`, the root first, from one pass over /proc.
std::vector<Pid> processTree(Pid root) {
  std::multimap<Pid, Pid> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      Pid p = std::strtoll(e->d_name, &end, 10);
      // /proc also lists entries that are not processes; a name that is not a number throughout is
      // skipped.
      if (p <= 0 || *end) continue;
      Pid parent = 0;
      char state = 0;
      if (readStat(p, parent, state)) children.emplace(parent, p);
    }
    ::closedir(proc);
  }
  std::vector<Pid> tree{root};
  // The vector is both result and work queue: children are appended while the loop runs, so it
  // goes on until no listed process has unseen children. Index access is needed because push_back
  // may move the elements.
  for (size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

}  // namespace

// The test is made on the wide value, before any cast: 4294967297 would otherwise turn into
// process 1.
bool isProcessId(Pid pid) { return pid > 0 && pid <= std::numeric_limits<pid_t>::max(); }

namespace {

// Common part of spawn and spawnWithInput. On success the caller owns the returned pipe ends, with
// -1 for a pipe that was not asked for; on failure every pipe end opened here is closed again.
std::expected<PipedChild, std::string> spawnChild(const SpawnOptions& options, bool inputPipe) {
  std::vector<std::string> argvStore;
  argvStore.push_back(options.program.string());
  argvStore.insert(argvStore.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // The pointers lead into argvStore, so it must be complete before they are taken and stay
  // unchanged until the spawn call; envStore below follows the same rule.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  // Extra entries replace inherited ones of the same name, so each name reaches the child once.
  for (const auto& [k, v] : options.extraEnv) env[k] = v;
  std::vector<std::string> envStore;
  for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  SpawnActions sa;
  int outPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  if (inputPipe) {
    // Close-on-exec keeps these ends out of children started by other threads at the same time.
    // The dup2 copies in the child do not carry the flag and stay open.
    if (::pipe2(inPipe, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_adddup2(&sa.actions, inPipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // Capturing wins over discarding when both are set; with neither, the child writes to the
  // launcher's own output.
  if (options.captureOutput) {
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
      if (inputPipe) ::close(inPipe[0]), ::close(inPipe[1]);
      return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_adddup2(&sa.actions, outPipe[1], 1);
    if (options.captureStdoutOnly) {
      posix_spawn_file_actions_addopen(&sa.actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&sa.actions, outPipe[1], 2);
    }
  } else if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&sa.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&sa.actions, 1, 2);
  }
  // File actions run in the order they were added, so this must follow the dup2 actions, whose
  // source descriptors it closes.
  posix_spawn_file_actions_addclosefrom_np(&sa.actions, 3);
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&sa.actions, options.workDir.c_str());

  // A child starts with default signal handling and an empty mask, whatever
  // the launcher ignores or blocks.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.tiedToLauncher) {
    // Its own process group, so the kill job reaches its descendants.
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group named after the child's own id, the group that a kill on the
    // negated id reaches.
    posix_spawnattr_setpgroup(&sa.attr, 0);
  } else {
    // Its own session: it outlives the launcher and its terminal.
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&sa.attr, flags);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  posix_spawnattr_setsigdefault(&sa.attr, &defaults);

  pid_t pid = 0;
  // A program with a folder in its path is started as given; a bare name such as "sleep" is
  // searched along PATH.
  int rc = options.program.has_parent_path()
               ? posix_spawn(&pid, argv[0], &sa.actions, &sa.attr, argv.data(), envp.data())
               : posix_spawnp(&pid, argv[0], &sa.actions, &sa.attr, argv.data(), envp.data());
  // The launcher must drop the child's ends: while it held the write end itself, reading the
  // output would never reach end-of-file.
  if (options.captureOutput) ::close(outPipe[1]);
  if (inputPipe) ::close(inPipe[0]);
  // posix_spawn returns the error code instead of setting errno, hence strerror(rc).
  if (rc != 0) {
    if (options.captureOutput) ::close(outPipe[0]);
    if (inputPipe) ::close(inPipe[1]);
    return std::unexpected(options.program.string() + ": " + std::strerror(rc));
  }
  if (options.tiedToLauncher) addToKillJob(pid);
  return PipedChild{pid, options.captureOutput ? outPipe[0] : -1, inputPipe ? inPipe[1] : -1};
}

}  // namespace

std::expected<Child, std::string> spawn(const SpawnOptions& options) {
  auto child = spawnChild(options, false);
  if (!child) return std::unexpected(child.error());
  return Child{child->pid, child->outputFd};
}

std::expected<PipedChild, std::string> spawnWithInput(const SpawnOptions& options) {
  return spawnChild(options, true);
}

// Without a timeout this blocks until the child ends; with one it polls every 20 ms, and a timeout
// of 0 checks once. No value means still running or not waitable. A child ended by a signal gives
// 128 plus the signal number, so SIGKILL (9) gives 137.
std::optional<int> waitChild(Pid pid, std::optional<std::chrono::milliseconds> timeout) {
  if (!isProcessId(pid)) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, timeout ? WNOHANG : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::nullopt;  // not our child, or already reaped
    if (r == pid) {
      removeFromKillJob(pid);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool writeAll(int fd, std::string_view data) {
  // A reader that is gone must not end this process: SIGPIPE is held back
  // for this thread during the write and a pending one taken away after.
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  bool ok = true;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // A pipe may take only part of the data; the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (!ok && errno == EPIPE) {
    timespec none{0, 0};
    // Takes the pending SIGPIPE without waiting. It must happen before the old mask returns, or
    // the signal would be delivered then.
    while (sigtimedwait(&pipeOnly, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// Returns the number of bytes read, 0 at end-of-file and -1 on an error; an interrupted read is
// repeated.
long readPipe(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

void closeFd(int fd) {
  if (fd >= 0) ::close(fd);
}

// Blocks until every write end is closed, so a grandchild that inherited the output can hold it
// up. A read error ends the loop like end-of-file and keeps what was read so far.
std::string readAllAndClose(int fd) {
  std::string out;
  if (fd < 0) return out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void killProcess(Pid pid) {
  if (isProcessId(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void killTree(Pid pid) {
  if (!isProcessId(pid)) return;
  // Freeze the tree before killing it: a process that forks while the tree is
  // being walked would otherwise leave a child behind, and once a parent dies
  // its children move to another parent and can no longer be found.
  const Pid self = ::getpid();
  std::set<Pid> frozen;
  // Each round walks /proc again and freezes what is new. For 100 -> 101 -> 102 the first round
  // stops all three, and the second finds nothing new and ends the loop. The limit of 16 bounds
  // the work if new processes keep appearing.
  for (int round = 0; round < 16; ++round) {
    bool grew = false;
    for (Pid p : processTree(pid)) {
      // The launcher must not stop itself if it is part of the tree, and a process already in
      // `frozen` does not count as growth.
      if (p == self || !frozen.insert(p).second) continue;
      ::kill(static_cast<pid_t>(p), SIGSTOP);
      grew = true;
    }
    if (!grew) break;
  }
  ::kill(static_cast<pid_t>(-pid), SIGKILL);  // its process group, when it leads one
  // Also reaches descendants that moved to another group or session; SIGKILL works on stopped
  // processes too.
  for (Pid p : frozen) ::kill(static_cast<pid_t>(p), SIGKILL);
}

bool processAlive(Pid pid) {
  if (!isProcessId(pid)) return false;
  // Signal 0 delivers nothing and just checks the id. EPERM means the process exists but belongs
  // to someone else, so it counts as alive.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  Pid parent = 0;
  char state = 0;
  if (readStat(pid, parent, state) && (state == 'Z' || state == 'X')) return false;  // ended, not yet reaped
  return true;
}

// Polls instead of calling waitpid, so it also works for processes that are not our children. It
// does not reap: an ended child still needs waitChild.
void waitPidExit(Pid pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (processAlive(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void setHighPriority(Pid pid) {
  if (isProcessId(pid)) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), -10);  // quietly refused without the right
}

}  // namespace varnix::platform
