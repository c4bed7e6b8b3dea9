#pragma once
// The launcher's view of the game's in-game menu, fed by the events the
// in-game script writes, and the 250 ms loop that reads them.
#include <cstdint>
#include <functional>
#include <string>

#include "core/json.hpp"

namespace varnix {

struct IngameState {
  bool MenuOpen = false;
  Json Status;  // the `data` of the last event taken
  int64_t LastEvt = 0;
  bool Active = false;
  int64_t MenuSeq = 0;

  template <class F>
  static void fields(F&& f) {
    f("menuOpen", &IngameState::MenuOpen);
    f("status", &IngameState::Status);
    f("lastEvt", &IngameState::LastEvt);
    f("active", &IngameState::Active);
    f("menuSeq", &IngameState::MenuSeq);
  }
};

IngameState getIngameState();
// A new empty state and "no event taken yet" (number -1).
void resetIngameState();
// Marks the menu closed (a closing command was sent).
void markMenuClosed();
// The menu is shown inside the game's own UI: `overlay` of the status is true.
bool overlayActive();

// What taking one event asks the launcher to do besides updating the state.
struct EventActions {
  bool taken = false;
  bool showMenuWindow = false;  // "menu", fresh, not shown inside the game
  bool closeToGame = false;     // "closed" while the menu was open and not shown inside the game
  std::string openLink;         // link key of a fresh "openurl:" event
};
// Applies the contents of vrnx_evt.json to the state; `lastSeq` is the number
// of the last event taken. The caller holds the in-game lock.
EventActions takeEvent(IngameState& state, double& lastSeq, const Json& event, int64_t nowSec);

// The window operations the loop and the command handler use; tests replace them.
struct IngameWindowOps {
  std::function<bool()> gameIsForeground;
  std::function<bool()> showPauseWindow;
  std::function<bool()> hidePauseWindow;
  std::function<bool()> pauseWindowReady;
  std::function<void()> showLauncherOverGame;
  std::function<void()> hideLauncherToGame;
  std::function<void(const std::string&)> openDefault;
};
IngameWindowOps& ingameWindowOps();

// Hides the pause window; without one, hands the front to the game.
void hidePauseOrShowGame();

// One turn of the loop (n = 1, 2, …).
void ingameTick(int64_t n);
// Background task: a turn every 250 ms; never returns.
void ingameLoop();

}  // namespace varnix
