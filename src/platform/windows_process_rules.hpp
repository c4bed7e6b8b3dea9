#pragma once
// The Windows process operations' decisions as plain data, so that they are
// checked on every system: the kill job's settings, which ids are taken, how
// an open-and-wait answers "alive", the wait's milliseconds and the tree kill.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnix::platform {

// The kill job ends every assigned process when its last handle closes, which
// is when the launcher's process ends, even by a crash.
inline constexpr uint32_t kKillOnJobClose = 0x2000;              // JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
inline constexpr uint32_t kExtendedLimitInformationClass = 9;    // JobObjectExtendedLimitInformation
inline constexpr uint32_t kExtendedLimitInformationSize = 144;   // its structure on x86-64

// Process access masks.
inline constexpr uint32_t kAssignAccess = 0x0001 | 0x0100;       // terminate, set quota
inline constexpr uint32_t kSetInformationAccess = 0x0200;
inline constexpr uint32_t kSynchronizeAccess = 0x00100000;
inline constexpr uint32_t kAliveQueryAccess = 0x00100000 | 0x1000;  // synchronise, limited query
inline constexpr uint32_t kHighPriorityClass = 0x80;

// Whether a process id names a Windows process at all (ids ≤ 0 never do).
inline bool killJobTakes(int64_t pid) { return pid > 0 && pid <= 0xFFFFFFFFll; }

// processAlive from what the system answered: a failed open means "gone"
// only for ERROR_INVALID_PARAMETER (no such id); any other failure (another
// user's process, access denied) means it may well run. An opened process
// runs unless the zero-time wait says it is signalled (WAIT_OBJECT_0).
bool aliveAfterOpen(bool opened, uint32_t openError, uint32_t waitResult);

// The wait of waitPidExit in whole milliseconds: fractions dropped, a
// negative time-out waits not at all, and a huge one stays below INFINITE.
uint32_t waitMilliseconds(std::chrono::nanoseconds timeout);

// The taskkill arguments that end a process with all its descendants;
// none for an id below 1.
std::optional<std::vector<std::string>> treeKillArguments(int64_t pid);

}  // namespace varnix::platform
