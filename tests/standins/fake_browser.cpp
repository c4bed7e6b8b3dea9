// Stand-in for a Chromium-family browser: records its arguments, may start a
// child of its own (to check that whole trees end), and lives for a chosen time.
//   FAKE_BROWSER_LOG          file that gets one line per argument, then "--"
//   FAKE_BROWSER_LIFETIME_MS  how long to live (default: until killed)
//   FAKE_BROWSER_CHILD_PID    file that gets the pid of a sleeping child
//   FAKE_BROWSER_WINDOW_TITLE shows an X11 window of Chromium's class with this
//                             title, and ends when it is closed
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "fake_game/window.hpp"

int main(int argc, char** argv) {
  if (const char* log = std::getenv("FAKE_BROWSER_LOG")) {
    std::ofstream out(log, std::ios::app);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    out << "--\n";
  }
  if (const char* childFile = std::getenv("FAKE_BROWSER_CHILD_PID")) {
    pid_t child = fork();
    if (child == 0) {
      for (;;) pause();
    }
    std::ofstream(childFile) << child << "\n";
  }
  if (const char* title = std::getenv("FAKE_BROWSER_WINDOW_TITLE"); title && *title) {
    return fakegame::runWindow({.title = title, .className = "Chromium", .width = 900, .height = 600});
  }
  long lifetime = -1;
  if (const char* l = std::getenv("FAKE_BROWSER_LIFETIME_MS")) lifetime = std::atol(l);
  if (lifetime < 0) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(lifetime));
  return 0;
}
