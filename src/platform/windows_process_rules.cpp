/*
 * Turns plain inputs and the system's answers into decisions and arguments for Windows process
 * calls. The functions call no system function and share no state, so the same input gives the
 * same answer.
 */
#include "platform/windows_process_rules.hpp"

#include <algorithm>

namespace varnix::platform {

namespace {
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kWaitObject0 = 0;
constexpr int64_t kLongestWait = 0xFFFFFFFEll;  // INFINITE - 1
}  // namespace

bool aliveAfterOpen(bool opened, uint32_t openError, uint32_t waitResult) {
  if (!opened) return openError != kInvalidParameter;
  return waitResult != kWaitObject0;
}

uint32_t waitMilliseconds(std::chrono::nanoseconds timeout) {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  // The limits are applied in 64 bits before the narrowing; otherwise 4294967296 ms would wrap to
  // 0 and not wait at all.
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, kLongestWait));
}

std::optional<std::vector<std::string>> treeKillArguments(int64_t pid) {
  if (pid < 1) return std::nullopt;
  // /T takes in the descendants and /F ends them by force, without asking them to close.
  return std::vector<std::string>{"/F", "/T", "/PID", std::to_string(pid)};
}

}  // namespace varnix::platform
