/*
 * Gives the calling process's own id as a Pid.
 */
#include <unistd.h>

#include "platform/process_id.hpp"

namespace varnix::platform {

Pid currentProcessId() { return ::getpid(); }

}  // namespace varnix::platform
