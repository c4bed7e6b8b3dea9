#pragma once
// The pause panel: a separate browser window laid over the left part of the
// game while its pause menu is open. No such window is opened yet, so none is
// ever registered: "ready" is false, showing and hiding answer false (the
// callers then move the launcher window instead), and closing only finds a
// window of the pause page that an earlier run left behind.
#include "platform/platform.hpp"

namespace varnix::platform {

inline constexpr std::string_view kPauseWindowTitle = "Varnix Pause";

bool pauseWindowReady();
bool pauseVisible();
bool showPauseWindow();
bool hidePauseWindow();
void closePauseWindow();

}  // namespace varnix::platform
