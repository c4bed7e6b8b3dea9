#pragma once
// The running launcher's own process id.
#include "platform/platform.hpp"

namespace varnix::platform {

Pid currentProcessId();

}  // namespace varnix::platform
