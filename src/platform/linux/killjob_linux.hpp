#pragma once
#include "platform/platform.hpp"

namespace varnix::platform {
// Forgets an ended child, so that a later process with the same id is safe.
void removeFromKillJob(Pid pid);
}  // namespace varnix::platform
