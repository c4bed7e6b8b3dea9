/*
 * Holds the process-wide tracker, timing and desktop objects and answers questions about the
 * current game. Readers take the tracker's lock, copy what they need and release it; the join
 * stage comes from a file instead of the record.
 */
#include "launch/game_state.hpp"

#include <filesystem>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/lifecycle.hpp"
#include "ingame/bridge.hpp"

namespace varnix {

GameTracker& gameTracker() {
  static GameTracker tracker;
  return tracker;
}

GameTiming& gameTiming() {
  static GameTiming timing;
  return timing;
}

GameDesktop& gameDesktop() {
  static GameDesktop desktop;
  return desktop;
}

GameState getGameState() {
  GameState copy;
  {
    auto& t = gameTracker();
    std::lock_guard lock(t.mu);
    copy = *t.current;
  }
  // Only the copy receives the stage and message; the shared record stays unchanged.
  if (copy.MPJoin) std::tie(copy.MPStage, copy.MPMsg) = readMPStage();
  return copy;
}

std::string gamePhase() {
  auto& t = gameTracker();
  std::lock_guard lock(t.mu);
  return t.current->Phase;
}

std::pair<std::string, std::string> readMPStage() {
  const std::string dir = ingameDir();
  if (dir.empty()) return {};
  auto text = readFile(std::filesystem::path(dir) / "vrnx_mp.json");
  if (!text) return {};
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->isObject()) return {};
  return {(*parsed)["stage"].asString(), (*parsed)["msg"].asString()};
}

// Calls windowVisible with the lock held, so that function must not take the tracker's lock
// itself. With a limit of 240000 ms, a start aged 239999 ms is busy and one aged 240000 ms is not.
bool gameBusyLocked() {
  const GameState& g = *gameTracker().current;
  if (g.Phase == "starting") {
    return !g.procDone && nowUnixMillis() - g.Started < gameTiming().busyLimit.count();
  }
  if (g.Phase == "running") return gameDesktop().windowVisible();
  return false;
}

bool gameBusy() {
  std::lock_guard lock(gameTracker().mu);
  return gameBusyLocked();
}

}  // namespace varnix
