#include "launch/game_tracking.hpp"

#include <atomic>
#include <thread>

#include "core/json_record.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "platform/game_start.hpp"

namespace varnix {

namespace {

std::atomic<int> mpDismiss{0};

void sleepFor(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// Lets go of a record (lock held): the waiter may now do its end-of-game work.
void releaseLocked(GameState& record) {
  record.released = true;
  gameTracker().changed.notify_all();
}

// After the game: undo performance mode and back up a career save. Both
// change the game's files, so they wait until the watch has seen the last
// game window go (the game may have handed over to another process).
void endOfGameWork(std::unique_lock<std::mutex>& lock, const std::shared_ptr<GameState>& record, bool perfOn) {
  auto& t = gameTracker();
  // A co-op host in a career profile plays that profile like a career start.
  const bool career =
      (record->Mode == "career" || record->Mode == "host") && !record->Server.empty() && !record->MPJoin;
  if (!perfOn && !career) return;
  t.changed.wait(lock, [&] { return record->released; });
  const bool replaced = t.current != record;
  const std::string profile = record->Server;
  lock.unlock();
  const auto& s = subsystems();
  // A newer start owns the performance state once it replaced this record.
  if (perfOn && !replaced) {
    sleepFor(gameTiming().perfRestorePause);
    callSeam(s.perfRestore);
  }
  if (career) {
    sleepFor(gameTiming().careerBackupPause);
    callSeam(s.backupCareer, profile);
  }
}

// The game's own process: once it ended, the end-of-game work follows the
// watch.
void awaitGameProcess(platform::Pid pid, std::shared_ptr<GameState> record, bool perfOn) {
  platform::waitChild(pid);
  std::unique_lock lock(gameTracker().mu);
  record->procDone = true;
  endOfGameWork(lock, record, perfOn);
}

// A start through Steam: the Steam client only hands the start over to its
// running instance (or becomes that instance), so its end says nothing about
// the game; the end-of-game work follows the watch alone. A client that
// fails before the game showed its window ends the start with an error.
void awaitSteamCommand(platform::Pid pid, std::shared_ptr<GameState> record) {
  const auto status = platform::waitChild(pid);
  if (!status || *status == 0) return;
  auto& t = gameTracker();
  std::lock_guard lock(t.mu);
  if (t.current != record || record->Phase != "starting") return;
  record->Phase = "error";
  record->Error = fmt::format(
      "Steam konnte das Spiel nicht starten (Status {}). Bitte Steam starten und den Start wiederholen.", *status);
  logf("steam: the start command ended with status {}", *status);
  releaseLocked(*record);
}

void awaitEndOfGame(std::shared_ptr<GameState> record, bool perfOn) {
  std::unique_lock lock(gameTracker().mu);
  endOfGameWork(lock, record, perfOn);
}

// After the game: wait for the window's process to be gone (at most
// exitPolls looks), then bring the performance bookkeeping in step.
void afterGame(uint32_t windowPid, bool quit) {
  const GameTiming& timing = gameTiming();
  for (int i = 0; windowPid != 0 && i < timing.exitPolls && gameDesktop().processAlive(windowPid); ++i) {
    sleepFor(timing.exitPoll);
  }
  sleepFor(timing.exitPause);
  callSeam(subsystems().perfSettingsSync);
  if (quit) gameDesktop().requestQuit();
}

// The end of a game whose window was seen.
void gameEnded(uint32_t windowPid, bool closeLater) {
  clearLaunchMarker();
  callSeam(subsystems().closePauseWindow);
  callSeam(subsystems().stopBeamMPBridge);
  if (!closeLater) gameDesktop().showLauncherFront();
  std::thread(afterGame, windowPid, closeLater).detach();
}

}  // namespace

void setMPDismiss(int answer) { mpDismiss.store(answer); }

std::expected<void, std::string> startTracked(platform::SpawnOptions command, const std::string& mode,
                                              const GameFill& fill) {
  // Natively, or through Steam for a game installed for Proton; a missing
  // Steam refuses the start before anything is changed.
  auto how = platform::gameStart(command.program);
  if (!how) return std::unexpected(how.error());
  command.program = how->program;
  command.args.insert(command.args.begin(), how->argsBefore.begin(), how->argsBefore.end());

  const auto& s = subsystems();
  callSeam(s.perfSettingsSync);

  auto& t = gameTracker();
  auto record = std::make_shared<GameState>();
  GameState copy;
  {
    std::lock_guard lock(t.mu);
    if (gameBusyLocked()) return std::unexpected(std::string("Das Spiel läuft bereits."));
    record->Phase = "starting";
    record->Mode = mode;
    record->Started = nowUnixMillis();
    record->viaSteam = how->throughSteam();
    // The watch of a replaced record ends at its next tick.
    releaseLocked(*t.current);
    t.current = record;
    ingamePrepare();
    if (fill) fill(*record);
    copy = *record;
  }
  callSeam(s.writeLoadingInfo, toJson(copy));

  const bool perfOn = getSettings().PerfMode;
  if (perfOn) {
    std::vector<std::string> keep;
    if (s.perfKeepFor) keep = s.perfKeepFor(copy.Level, copy.Model);
    callSeam(s.perfApply, keep);
  }

  logf("starting: {} {}", command.program.string(), fmt::join(command.args, " "));
  command.tiedToLauncher = false;  // the game outlives the launcher
  auto child = platform::spawn(command);
  if (!child) {
    if (perfOn) callSeam(s.perfRestore);
    std::lock_guard lock(t.mu);
    record->Phase = "error";
    record->Error = child.error();
    releaseLocked(*record);
    return std::unexpected(child.error());
  }
  if (how->throughSteam()) {
    std::thread(awaitSteamCommand, child->pid, record).detach();
    std::thread(awaitEndOfGame, record, perfOn).detach();
  } else {
    if (perfOn) gameDesktop().setHighPriority(child->pid);
    std::thread(awaitGameProcess, child->pid, record, perfOn).detach();
  }
  std::thread(monitorGame, record).detach();
  return {};
}

void monitorGame(std::shared_ptr<GameState> record) {
  const GameTiming& timing = gameTiming();
  const GameDesktop& desk = gameDesktop();
  auto& t = gameTracker();
  bool seen;
  int missing = 0;
  int done = 0;
  uint32_t windowPid = 0;
  bool closeLater = false;
  bool handled;
  bool viaSteam;
  {
    std::lock_guard lock(t.mu);
    handled = record->adopted;
    viaSteam = record->viaSteam;
    // An adopted game's window was seen when it was taken over: if it is gone
    // by the first look, the game has ended (it does not wait for the
    // windowless limit as a fresh start would).
    seen = record->adopted;
  }
  const auto began = std::chrono::steady_clock::now();

  for (;;) {
    sleepFor(timing.tick);
    const bool visible = desk.windowVisible();
    if (visible && windowPid == 0) {
      windowPid = desk.windowProcess();
      // Through Steam the game is no child of ours: its priority is raised
      // once its window tells which process it is.
      if (viaSteam && windowPid != 0 && getSettings().PerfMode) desk.setHighPriority(windowPid);
    }
    const bool alive = windowPid == 0 || desk.processAlive(windowPid);

    std::unique_lock lock(t.mu);
    if (t.current != record) {
      releaseLocked(*record);
      return;
    }
    if (record->released) return;  // ended elsewhere (a failed Steam start)
    if (visible) {
      record->Window = true;
      record->Phase = "running";
      missing = 0;
      seen = true;
    } else if (seen) {
      ++missing;
    }
    if (seen) {
      if (!alive || missing >= 2) {  // the game has ended
        record->Phase = "exited";
        record->Window = false;
        releaseLocked(*record);
        lock.unlock();
        gameEnded(windowPid, closeLater);
        return;
      }
      done = 0;
    } else {
      done = record->procDone ? done + 1 : 0;
    }
    if (done >= timing.doneTicks) {
      // The process ended and no window ever came.
      record->Phase = "exited";
      record->Window = false;
      releaseLocked(*record);
      lock.unlock();
      clearLaunchMarker();
      callSeam(subsystems().stopBeamMPBridge);
      desk.showLauncherFront();
      return;
    }
    if (!seen && std::chrono::steady_clock::now() - began > timing.windowlessLimit) {
      record->Phase = "idle";
      releaseLocked(*record);
      lock.unlock();
      desk.showLauncherFront();
      return;
    }
    const bool mpJoin = record->MPJoin;
    lock.unlock();
    if (!seen || handled) continue;

    // The first tick that sees the window: the launcher window steps aside.
    const Settings settings = getSettings();
    std::string action = settings.AfterLaunch;
    if (action == "close") {
      const auto& needed = subsystems().launcherNeededForMP;
      if ((needed && needed()) || !settings.NoInGameMenu) {
        closeLater = true;
        action = "hide";
      }
    }
    if (mpJoin && (action == "minimize" || action == "hide")) {
      if (waitMPReady()) desk.hideLauncherToGame();
    } else {
      sleepFor(timing.afterLaunchPause);
      if (action == "hide" || action == "minimize") {
        desk.hideLauncher();
      } else if (action == "close") {
        {
          std::lock_guard relock(t.mu);
          releaseLocked(*record);
        }
        gameDesktop().requestQuit();
        return;
      }
    }
    handled = true;
  }

}

void adoptRunningGame() {
  auto& t = gameTracker();
  auto record = std::make_shared<GameState>();
  {
    std::lock_guard lock(t.mu);
    if (t.current->Phase != "idle") return;
    record->Phase = "running";
    record->Started = nowUnixMillis();
    record->Window = true;
    record->adopted = true;
    t.current = record;
  }
  logLine("game started by an earlier launcher run is still running: following it");
  writeAlive();
  std::thread(monitorGame, record).detach();
}

bool waitMPReady() {
  const GameTiming& timing = gameTiming();
  const GameDesktop& desk = gameDesktop();
  mpDismiss.store(0);
  sleepFor(timing.mpFirstPause);
  desk.showLauncherFront();
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + timing.mpDeadline;
  bool failed = false;
  while (clock::now() < deadline || failed) {
    sleepFor(timing.mpPoll);
    if (!desk.windowVisible()) break;
    const int answer = mpDismiss.exchange(0);
    if (answer == 1) break;
    if (answer == 2) return false;
    const std::string stage = readMPStage().first;
    if (stage == "ready") break;
    if (stage == "error" && !failed) {
      deadline = clock::now() + timing.mpErrorDeadline;
      failed = true;
    }
    if (failed && clock::now() > deadline) break;
  }
  return true;
}

void handleGameState(const Request&, Response& res) { writeJSON(res, getGameState()); }

void handleMPDismiss(const Request& req, Response& res) {
  setMPDismiss(req.param("stay") == "1" ? 2 : 1);
  Json ok = Json::object();
  ok.set("ok", true);
  writeJSON(res, ok);
}

}  // namespace varnix
