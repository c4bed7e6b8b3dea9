#include "platform/pause_window.hpp"

#include <mutex>
#include <utility>

#include "platform/window_rules.hpp"

namespace varnix::platform {

namespace {

std::mutex pauseMutex;
WindowId pauseWindow = 0;  // the registered pause window; 0 when none

WindowId registeredPauseWindow() {
  std::lock_guard lock(pauseMutex);
  return pauseWindow;
}

}  // namespace

bool pauseWindowReady() {
  std::lock_guard lock(pauseMutex);
  if (pauseWindow == 0) return false;
  if (windowExists(pauseWindow)) return true;
  pauseWindow = 0;
  return false;
}

bool pauseVisible() {
  const WindowId w = registeredPauseWindow();
  return w != 0 && windowVisible(w);
}

bool showPauseWindow() {
  if (!pauseWindowReady()) return false;
  const WindowId w = registeredPauseWindow();
  showWindow(w);
  forceForeground(w, false);
  return true;
}

bool hidePauseWindow() {
  if (!pauseWindowReady()) return false;
  hideWindow(registeredPauseWindow());
  for (const auto& g : gameWindows()) forceForeground(g.hwnd, false);
  return true;
}

void closePauseWindow() {
  WindowId w = 0;
  {
    std::lock_guard lock(pauseMutex);
    w = std::exchange(pauseWindow, 0);
  }
  if (w == 0) {
    for (const auto& info : listAllWindows()) {
      if (info.title == kPauseWindowTitle && windowClassIn(info.className, browserWindowClasses())) {
        w = info.hwnd;
        break;
      }
    }
  }
  if (w != 0) closeWindow(w);
}

}  // namespace varnix::platform
