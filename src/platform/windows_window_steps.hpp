#pragma once
// The decisions of the Windows window operations as plain data, so that they
// are checked on every system: what forceForeground does for a given
// foreground, and which taskbar properties brand the launcher's window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace varnix::platform {

// SetWindowPos: insert-after values and the flags "no move, no size, show".
inline constexpr intptr_t kInsertTopmost = -1;
inline constexpr intptr_t kInsertNotTopmost = -2;
inline constexpr uint32_t kForegroundPosFlags = 0x0002 | 0x0001 | 0x0040;

struct ForegroundSteps {
  // Borrow the input state of the foreground's thread (and give it back on
  // every way out): only that thread may hand the foreground on.
  bool attachInput = false;
  bool restore = false;  // ShowWindow 9 before the move
  intptr_t insertAfter = kInsertNotTopmost;
};

// `frontThread` is the thread owning the current foreground window (0 when
// there is none), `ownThread` the caller's.
ForegroundSteps foregroundSteps(uint32_t ownThread, uint32_t frontThread, bool minimized, bool topmost);

// The application-user-model property set of a window's property store.
inline constexpr const char* kAppUserModelPropertySet = "9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3";

// The launcher's taskbar identity for the browser window showing it, in the
// order they are written: relaunch command, display name, icon, model id.
std::vector<WindowProperty> launcherTaskbarProperties(const std::string& program);

}  // namespace varnix::platform
