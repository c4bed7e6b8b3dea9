#pragma once
// The kill job's settings as plain data, so that they can be checked on any
// system: the job ends every assigned process when its last handle closes,
// which is when the launcher's process ends, even by a crash.
#include <cstdint>

namespace varnix::platform {

// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE.
inline constexpr uint32_t kKillOnJobClose = 0x2000;
// The access a process is opened with to be assigned: terminate and set quota.
inline constexpr uint32_t kAssignAccess = 0x0001 | 0x0100;

// Whether a process id may be put into the kill job (ids ≤ 0 never are).
inline bool killJobTakes(int64_t pid) { return pid > 0 && pid <= 0xFFFFFFFFll; }

}  // namespace varnix::platform
