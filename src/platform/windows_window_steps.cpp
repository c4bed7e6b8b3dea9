/*
 * Turns window state into plain values for the caller to carry out; nothing here touches a window.
 */
#include "platform/windows_window_steps.hpp"

namespace varnix::platform {

ForegroundSteps foregroundSteps(uint32_t ownThread, uint32_t frontThread, bool minimized, bool topmost) {
  return {.attachInput = frontThread != 0 && frontThread != ownThread,
          .restore = minimized,
          .insertAfter = topmost ? kInsertTopmost : kInsertNotTopmost};
}

std::vector<WindowProperty> launcherTaskbarProperties(const std::string& program) {
  // The relaunch command is quoted so that a program path with spaces stays one argument; the icon
  // entry takes the bare path plus the icon index 0.
  return {{kAppUserModelPropertySet, 2, "\"" + program + "\""},
          {kAppUserModelPropertySet, 4, "Varnix.drive"},
          {kAppUserModelPropertySet, 3, program + ",0"},
          {kAppUserModelPropertySet, 5, "Varnix.drive.Launcher"}};
}

}  // namespace varnix::platform
