#pragma once
// Opening the pause window: an app-mode browser window with the pause page,
// in a profile of its own so that it is a browser process of its own.
#include <string>
#include <vector>

namespace varnix {

// The browser's arguments for the pause window.
std::vector<std::string> pauseWindowArgs(const std::string& launcherURL, const std::string& profileDir);
// Starts it (tied to the launcher); false when no browser could be started.
bool openPauseWindowBrowser();
// Connects the platform's pause window to the pause page's measurements and the backdrop.
void wirePauseWindow();

}  // namespace varnix
