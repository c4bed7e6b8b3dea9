#pragma once
// A child process whose standard input the launcher writes (a server that
// takes console commands), and the pipe primitives that go with it.
#include <expected>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace varnix::platform {

struct PipedChild {
  Pid pid = 0;
  int outputFd = -1;  // with captureOutput: read end of the output pipe (owned by the caller)
  int inputFd = -1;   // write end of the standard input pipe (owned by the caller)
};
// As `spawn`, with standard input from a pipe.
std::expected<PipedChild, std::string> spawnWithInput(const SpawnOptions& options);

// Writes all of `data` to a pipe; false when the reader is gone (never a signal).
bool writeAll(int fd, std::string_view data);
// Reads what a pipe has (blocking): bytes read, 0 at its end, -1 on an error.
long readPipe(int fd, char* buffer, size_t size);
// Closes a pipe end handed out by `spawnWithInput`.
void closeFd(int fd);

}  // namespace varnix::platform
