#pragma once
// Leaving the process at the end of a run.

namespace varnix::platform {

// Ends the process at once with `code`, after flushing the standard streams:
// no destructors of static objects run while other threads may still use them.
[[noreturn]] void exitNow(int code);

}  // namespace varnix::platform
