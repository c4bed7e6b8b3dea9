#pragma once
// The BeamMP client launcher run as a network bridge for a multiplayer join:
// the one slot that holds it, its end, and the wait for its readiness.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/platform.hpp"

namespace varnix {

// The durations of the readiness wait. Tests shorten them; the program keeps these.
struct BridgeTiming {
  std::chrono::milliseconds readyLimit{25'000};
  std::chrono::milliseconds readyPoll{400};
  std::chrono::milliseconds readyGrace{700};  // after the phrase, before the game starts
  std::chrono::milliseconds freshSlack{2000};  // a log changed this long before the start still counts
};
BridgeTiming& bridgeTiming();

// The line of Launcher.log that says the bridge serves the game.
inline constexpr std::string_view kBeamMPReadyPhrase = "Core Network on start";

// What Launcher.log looked like just before a start, so that the wait reads
// only what this start wrote: an appended log keeps the old runs' phrases.
struct BeamMPLogMark {
  std::chrono::system_clock::time_point start;
  uint64_t size = 0;  // bytes present at the start
  std::string head;   // its first bytes, to tell a log written anew
};
BeamMPLogMark markBeamMPLog(const std::filesystem::path& log);

// Waits (at most readyLimit, looking every readyPoll) until this start's part
// of the log holds the ready phrase; true when it did. A log last changed well
// before the start belongs to an earlier run and is not read.
bool waitBeamMPReady(const std::filesystem::path& log, const BeamMPLogMark& mark);

// Puts a started bridge into the slot (an earlier one is ended first).
void setBeamMPBridge(platform::Pid pid);
// Empties the slot and ends its process with its whole tree.
void stopBeamMPBridge();
// True while the slot holds a process.
bool beamMPBridgeRunning();
// The launcher must stay alive for multiplayer: a bridge or a hosted server runs.
bool launcherNeededForMP();

}  // namespace varnix
