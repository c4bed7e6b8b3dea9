#pragma once
// The tracked game: one shared record of the current (or last) start, the
// lock that guards it, and the busy test every part asks before touching the
// game's files.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/lifecycle.hpp"
#include "platform/platform.hpp"

namespace varnix {

struct GameState {
  std::string Phase = "idle";  // "idle", "starting", "running", "exited" or "error"
  std::string Mode;            // "sp", "mp", "career", "host" or "join"
  int64_t Started = 0;         // Unix milliseconds
  bool Window = false;
  std::string Error;
  std::string Level;
  std::string Model;
  std::string Config;
  std::string Server;
  bool MPJoin = false;
  std::string MPStage;
  std::string MPMsg;

  // Bookkeeping, not served.
  bool procDone = false;  // the started process has ended
  bool adopted = false;   // started by an earlier launcher run; no after-launch action
  bool released = false;  // the watch has let go: the game is over, or a newer start owns it
  bool viaSteam = false;  // started through the Steam client: the game is not the launcher's child

  template <class F>
  static void fields(F&& f) {
    f("phase", &GameState::Phase);
    f("mode", &GameState::Mode);
    f("started", &GameState::Started);
    f("window", &GameState::Window);
    f("error,omitempty", &GameState::Error);
    f("level,omitempty", &GameState::Level);
    f("model,omitempty", &GameState::Model);
    f("config,omitempty", &GameState::Config);
    f("server,omitempty", &GameState::Server);
    f("mpJoin,omitempty", &GameState::MPJoin);
    f("mpStage,omitempty", &GameState::MPStage);
    f("mpMsg,omitempty", &GameState::MPMsg);
  }
};

// The game-state lock guards the current-record pointer and every field of
// every record; `changed` is signalled whenever a watch lets go of a record.
struct GameTracker {
  std::mutex mu;
  std::condition_variable changed;
  std::shared_ptr<GameState> current = std::make_shared<GameState>();
};
GameTracker& gameTracker();

// The durations of the tracking. Tests shorten them; the program keeps these.
struct GameTiming {
  using ms = std::chrono::milliseconds;
  ms tick{1000};                 // one look of the watch
  int doneTicks = 10;            // ticks after the process ended without any window
  ms windowlessLimit{360'000};   // a start that never shows a window is given up
  ms busyLimit{240'000};         // a start counts as busy at most this long
  ms afterLaunchPause{2000};     // before the launcher window steps aside
  ms perfRestorePause{3000};
  ms careerBackupPause{2000};
  ms exitPoll{500};              // waiting for the window's process after the end
  int exitPolls = 60;
  ms exitPause{2000};
  ms mpFirstPause{1500};         // the multiplayer join wait
  ms mpPoll{700};
  ms mpDeadline{300'000};
  ms mpErrorDeadline{600'000};
};
GameTiming& gameTiming();

// What the tracking asks of and does to the desktop. The program uses the
// platform's window services; tests put scripted stand-ins in.
struct GameDesktop {
  std::function<bool()> windowVisible = platform::gameWindowVisible;
  std::function<uint32_t()> windowProcess = platform::gameProcessID;
  std::function<bool(platform::Pid)> processAlive = platform::processAlive;
  std::function<void()> showLauncherFront = platform::showLauncherFront;
  std::function<void()> hideLauncher = platform::hideLauncher;
  std::function<void()> hideLauncherToGame = platform::hideLauncherToGame;
  std::function<void(platform::Pid)> setHighPriority = platform::setHighPriority;
  std::function<void()> requestQuit = varnix::requestQuit;  // the launcher's quit queue
};
GameDesktop& gameDesktop();

// A copy of the current record; for a multiplayer join the stage and its
// message are read from the bridge afterwards, outside the lock.
GameState getGameState();
// The current phase alone (no file read).
std::string gamePhase();
// Stage and message of vrnx_mp.json in the in-game folder; empty when unknown.
std::pair<std::string, std::string> readMPStage();

// Busy: "starting" with the process alive and less than the busy limit old,
// or "running" while a game window is shown.
bool gameBusy();
bool gameBusyLocked();  // the caller holds the game-state lock

}  // namespace varnix
