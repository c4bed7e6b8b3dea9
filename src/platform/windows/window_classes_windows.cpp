// The window classes of this desktop for the window rules.
#include "platform/window_rules.hpp"

namespace varnix::platform {

const WindowClassRules& systemWindowClasses() { return windowsWindowClasses(); }

}  // namespace varnix::platform
