#pragma once
// The pause panel: a separate frameless browser window laid over the left
// part of the game while its pause menu is open and the game cannot show the
// launcher's pause page itself. It is opened on the first show (through the
// opener the program sets), kept hidden between showings, held above the
// game while the game has the focus, and closed with the game or the launcher.
#include <cstdint>
#include <functional>

#include "platform/pause_geometry.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

inline constexpr std::string_view kPauseWindowTitle = "Varnix Pause";

bool pauseWindowReady();
bool pauseVisible();
bool showPauseWindow();
bool hidePauseWindow();
void closePauseWindow();

// What the pause window needs from the rest of the program. Unset, no
// window is ever opened and showing answers false.
struct PauseWindowHooks {
  // Starts a browser showing the pause page (title "Varnix Pause"); false
  // when it could not be started.
  std::function<bool()> open;
  // The title-bar measurements the pause page reported.
  std::function<PausePageMetrics()> metrics;
  // Receives the backdrop: 4 bytes per pixel (RGBA), rows top-down.
  std::function<void(const uint8_t* pixels, int width, int height)> backdrop;
};
void setPauseWindowHooks(PauseWindowHooks hooks);

// Puts the window's content exactly on the rectangle and cuts everything else away.
void placePauseWindow(WindowId pause, int x, int y, int w, int h);
PauseInsets pauseInsets(WindowId pause);
// Background loop: keeps the pause window above the game while the game has
// the focus; hides it when another window takes the focus. Ends when the
// window is hidden or a newer loop starts.
void keepPauseAboveGame(WindowId pause, WindowId game);
// Snapshot of the screen area, handed to the backdrop hook; gives up after
// 1.5 s so that a stuck display never holds the caller.
void capturePauseBackground(int x, int y, int w, int h);

}  // namespace varnix::platform
