#pragma once
// The game's window: a plain X11 top-level window with the title, class and
// process id a window manager (and the launcher) sees on the real game.
#include <string>

namespace fakegame {

struct WindowOptions {
  std::string title;
  std::string className;  // the class part of WM_CLASS
  int width = 1280;
  int height = 720;
  long closeAfterMs = -1;  // close by itself after this long; -1: only on request
};

// Shows the window and runs until it is closed (by request or by the timer).
// Returns the process's exit status: 0 after a close, 3 without a display.
int runWindow(const WindowOptions& options);

}  // namespace fakegame
