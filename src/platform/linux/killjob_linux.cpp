// The kill job on Linux: a small guardian process, forked at start, holds the
// read end of a pipe whose write end only the launcher has. Tied children are
// started as process-group leaders and their ids are sent to the guardian.
// When the launcher ends in any way (even SIGKILL) the pipe reads end-of-file
// and the guardian kills every registered group, grandchildren included.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/linux/killjob_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

std::mutex jobMutex;
int jobFd = -1;  // write end; -1 without a job

[[noreturn]] void guardianMain(int readFd) {
  // Only async-signal-safe calls from here on: the launcher may have threads.
  constexpr int kMax = 4096;
  static int64_t groups[kMax];
  int count = 0;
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
      if (count < kMax) groups[count++] = record;
    } else if (record < 0) {
      for (int i = 0; i < count; ++i) {
        if (groups[i] == -record) {
          groups[i] = groups[--count];
          break;
        }
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    ::kill(static_cast<pid_t>(-groups[i]), SIGKILL);
    ::kill(static_cast<pid_t>(groups[i]), SIGKILL);
  }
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
  if (pid <= 0) return;
  send(pid);
}

void removeFromKillJob(Pid pid) {
  if (pid <= 0) return;
  send(-pid);
}

}  // namespace varnix::platform
