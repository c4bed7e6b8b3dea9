/*
 * Writes each log line to standard error and, while a file is open, to that file too, with one
 * mutex guarding both writes and the swap of the file.
 */
#include "core/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/platform.hpp"
#include "platform/stdio_file.hpp"

namespace varnix {

namespace {
std::mutex logMutex;
std::FILE* logFile = nullptr;
}  // namespace

std::string logTimestamp() {
  std::tm tm = platform::localTime(std::time(nullptr));
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

void logLine(std::string_view message) {
  std::string line = logTimestamp();
  line.push_back(' ');
  line.append(message);
  line.push_back('\n');
  // The line is complete before the lock is taken, so threads wait only for the output and their
  // lines never mix.
  std::lock_guard lock(logMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  if (logFile) {
    std::fwrite(line.data(), 1, line.size(), logFile);
    std::fflush(logFile);
  }
}

bool openLogFile(const std::filesystem::path& path) {
  std::FILE* f = platform::openStdioFile(path, "w");
  if (!f) return false;
  std::lock_guard lock(logMutex);
  // The new file is already open here; a failed open has returned earlier and left the current log
  // in use.
  if (logFile) std::fclose(logFile);
  logFile = f;
  return true;
}

}  // namespace varnix
