/*
 * Opens the pause page in a browser process of its own and hands the platform layer the hooks that
 * do so. Once wirePauseWindow has run, the open hook leads to openPauseWindowBrowser, which finds
 * a browser, builds its arguments and spawns it. The metrics hook copies the page's measurements
 * into the platform's own type, and the backdrop goes straight to setPauseBackground.
 */
#include "ingame/pause_window_open.hpp"

#include <thread>

#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "ingame/pause_picture.hpp"
#include "platform/pause_window.hpp"
#include "platform/platform.hpp"

namespace varnix {

std::vector<std::string> pauseWindowArgs(const std::string& launcherURL, const std::string& profileDir) {
  std::vector<std::string> args = {
      "--app=" + launcherURL + "pause.html?win=1",
      "--user-data-dir=" + profileDir,
      "--window-size=760,560",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-extensions",
      "--disable-background-mode",
      "--disable-features=Translate",
      "--disable-session-crashed-bubble",
      "--hide-crash-restore-bubble",
      "--disable-renderer-backgrounding",
      "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows",
  };
  // Platform-specific switches come last, after the fixed ones.
  for (auto& extra : platform::browserPlatformArgs()) args.push_back(std::move(extra));
  return args;
}

bool openPauseWindowBrowser() {
  const auto browser = platform::findBrowser();
  // An empty launcher URL would leave "--app=pause.html?win=1", which names no page to load.
  if (browser.empty() || launcherURL().empty()) return false;
  auto child = platform::spawn({.program = browser,
                                .args = pauseWindowArgs(launcherURL(), (dataRoot() / "webview-pause").string()),
                                .tiedToLauncher = true,
                                .discardOutput = true});
  if (!child) {
    logf("pause window: {}", child.error());
    return false;
  }
  logLine("pause window: opening");
  // Waiting for the browser's end lasts as long as the window is open, so a detached thread does
  // it and this call returns at once. The pid is copied because child dies with this function.
  std::thread([pid = child->pid] { platform::waitChild(pid); }).detach();
  return true;
}

void wirePauseWindow() {
  platform::setPauseWindowHooks({
      .open = openPauseWindowBrowser,
      .metrics =
          [] {
            const PauseMetrics m = getPauseMetrics();
            return platform::PausePageMetrics{m.valid, m.top, m.side};
          },
      .backdrop = setPauseBackground,
  });
}

}  // namespace varnix
