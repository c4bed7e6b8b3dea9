// The kill job on Linux: a small guardian process, forked at start, holds the
// read end of a pipe whose write end only the launcher has. Tied children are
// started as process-group leaders and their ids are sent to the guardian.
// When the launcher ends in any way (even SIGKILL) the pipe reads end-of-file
// and the guardian kills every registered group and every descendant of the
// registered children, also those that left the group.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "platform/linux/killjob_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

std::mutex jobMutex;
int jobFd = -1;  // write end; -1 without a job

// ---- the guardian's own helpers ----
// The guardian is forked from a process with threads, so it sticks to system
// calls and fixed memory: no allocation, no stdio.

constexpr int kMaxProcesses = 1 << 15;
struct ProcessEntry {
  pid_t pid;
  pid_t parent;
};
ProcessEntry processTable[kMaxProcesses];
int processCount = 0;

// Parent id from /proc/<pid>/stat: the fourth field, after the command name in
// parentheses (which may itself hold blanks or ")").
pid_t readParent(const char* statPath) {
  static char buf[1024];
  int fd = ::open(statPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return -1;
  buf[n] = 0;
  char* close = nullptr;
  for (char* p = buf; *p; ++p) {
    if (*p == ')') close = p;
  }
  if (!close || close[1] != ' ' || !close[2] || close[3] != ' ') return -1;
  pid_t parent = 0;
  for (char* p = close + 4; *p >= '0' && *p <= '9'; ++p) parent = parent * 10 + (*p - '0');
  return parent;
}

void readProcessTable() {
  processCount = 0;
  int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  static char entries[32768];
  for (;;) {
    long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      auto* e = reinterpret_cast<dirent64*>(entries + off);
      off += e->d_reclen;
      pid_t pid = 0;
      const char* c = e->d_name;
      for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      if (*c || pid <= 0 || processCount >= kMaxProcesses) continue;
      char path[64] = "/proc/";
      int len = 6;
      for (const char* d = e->d_name; *d && len < 50; ++d) path[len++] = *d;
      for (const char* d = "/stat"; *d; ++d) path[len++] = *d;
      path[len] = 0;
      pid_t parent = readParent(path);
      if (parent >= 0) processTable[processCount++] = {pid, parent};
    }
  }
  ::close(dir);
}

int64_t groups[4096];
int groupCount = 0;
pid_t doomed[kMaxProcesses];
int doomedCount = 0;

bool isDoomed(pid_t pid) {
  for (int i = 0; i < doomedCount; ++i) {
    if (doomed[i] == pid) return true;
  }
  return false;
}

// Adds the registered processes and every descendant not yet stopped, and
// stops them, so that none can fork while the tree is collected. True when
// something was added.
bool stopNewDescendants() {
  readProcessTable();
  bool added = false;
  for (int i = 0; i < groupCount; ++i) {
    const auto pid = static_cast<pid_t>(groups[i]);
    if (!isDoomed(pid) && doomedCount < kMaxProcesses) {
      doomed[doomedCount++] = pid;
      ::kill(pid, SIGSTOP);
      added = true;
    }
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < processCount; ++i) {
      const auto& p = processTable[i];
      if (isDoomed(p.parent) && !isDoomed(p.pid) && doomedCount < kMaxProcesses) {
        doomed[doomedCount++] = p.pid;
        ::kill(p.pid, SIGSTOP);
        grew = added = true;
      }
    }
  }
  return added;
}

[[noreturn]] void guardianMain(int readFd) {
  int64_t record;
  size_t have = 0;
  for (;;) {
    ssize_t n = ::read(readFd, reinterpret_cast<char*>(&record) + have, sizeof record - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    if (have < sizeof record) continue;
    have = 0;
    if (record > 0) {
      if (groupCount < static_cast<int>(std::size(groups))) groups[groupCount++] = record;
    } else if (record < 0) {
      for (int i = 0; i < groupCount; ++i) {
        if (groups[i] == -record) {
          groups[i] = groups[--groupCount];
          break;
        }
      }
    }
  }
  // The launcher is gone. Its tied children are now orphans but still parents
  // of their own children, also of those that left the process group.
  for (int round = 0; round < 16 && stopNewDescendants(); ++round) {
  }
  for (int i = 0; i < groupCount; ++i) ::kill(static_cast<pid_t>(-groups[i]), SIGKILL);
  for (int i = 0; i < doomedCount; ++i) ::kill(doomed[i], SIGKILL);
  ::_exit(0);
}

void send(int64_t record) {
  std::lock_guard lock(jobMutex);
  if (jobFd < 0) return;
  ssize_t n;
  do {
    n = ::write(jobFd, &record, sizeof record);  // atomic: below PIPE_BUF
  } while (n < 0 && errno == EINTR);
}

}  // namespace

void initKillJob() {
  std::lock_guard lock(jobMutex);
  if (jobFd >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Out of the launcher's process group and deaf to the terminal's signals,
    // so that it is still there to clean up when the launcher is stopped.
    ::setpgid(0, 0);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    if (int null = ::open("/dev/null", O_RDWR); null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2 && null != fds[0]) ::close(null);
    }
    ::close_range(3, static_cast<unsigned>(fds[0]) - 1, 0);
    ::close_range(static_cast<unsigned>(fds[0]) + 1, ~0U, 0);
    guardianMain(fds[0]);
  }
  ::close(fds[0]);
  jobFd = fds[1];
}

void addToKillJob(Pid pid) {
  if (!isProcessId(pid)) return;
  send(pid);
}

void removeFromKillJob(Pid pid) {
  if (!isProcessId(pid)) return;
  send(-pid);
}

}  // namespace varnix::platform
