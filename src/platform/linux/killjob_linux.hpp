#pragma once
#include "platform/platform.hpp"

namespace varnix::platform {
// Forgets an ended child, so that a later process with the same id is safe.
void removeFromKillJob(Pid pid);
// Whether `pid` can name a process here (positive and within pid_t); other
// values must never reach kill(), where 0 and -1 mean whole process groups.
bool isProcessId(Pid pid);
}  // namespace varnix::platform
