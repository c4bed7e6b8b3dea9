/*
 * Holds the process id of the running bridge in one slot guarded by a mutex, and watches the
 * bridge's log for the phrase that shows it is ready. The log wait takes two steps: markBeamMPLog
 * must run before the bridge starts, and waitBeamMPReady then compares the log with that mark to
 * search only newer text. The wait does not use the slot.
 */
#include "launch/beammp_bridge.hpp"

#include <fstream>
#include <mutex>
#include <thread>

#include "core/log.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr size_t kHeadBytes = 512;

std::mutex bridgeMu;
platform::Pid bridgePid = 0;

std::string readFrom(const fs::path& file, uint64_t offset, uint64_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  std::string out(limit, '\0');
  in.read(out.data(), static_cast<std::streamsize>(limit));
  // Cut to the bytes really read, as the file may end before the limit.
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

// The part of the log this start wrote: all of it when the log was written
// anew (shorter than before, or another beginning), else what was added.
std::string newPart(const fs::path& log, const platform::FileInfo& info, const BeamMPLogMark& mark) {
  // With a mark of 1000 bytes, a log of 1400 with the same head is read from 1000 on; one of 300
  // is read from 0.
  const bool rewritten =
      info.size < mark.size || readFrom(log, 0, mark.head.size()) != mark.head;
  const uint64_t from = rewritten ? 0 : mark.size;
  return readFrom(log, from, info.size - from);
}

}  // namespace

BridgeTiming& bridgeTiming() {
  static BridgeTiming timing;
  return timing;
}

BeamMPLogMark markBeamMPLog(const fs::path& log) {
  BeamMPLogMark mark{.start = std::chrono::system_clock::now()};
  if (auto info = platform::fileInfo(log)) {
    mark.size = info->size;
    mark.head = readFrom(log, 0, std::min<uint64_t>(info->size, kHeadBytes));
  }
  return mark;
}

bool waitBeamMPReady(const fs::path& log, const BeamMPLogMark& mark) {
  const BridgeTiming timing = bridgeTiming();
  const auto deadline = std::chrono::steady_clock::now() + timing.readyLimit;
  for (;;) {
    if (auto info = platform::fileInfo(log); info && info->modified >= mark.start - timing.freshSlack) {
      if (newPart(log, *info, mark).find(kBeamMPReadyPhrase) != std::string::npos) {
        std::this_thread::sleep_for(timing.readyGrace);
        logLine("beammp: the BeamMP launcher is ready");
        return true;
      }
    }
    // Stops when the next look would fall after the deadline, instead of sleeping past it.
    if (std::chrono::steady_clock::now() + timing.readyPoll > deadline) break;
    std::this_thread::sleep_for(timing.readyPoll);
  }
  logLine("beammp: no sign of readiness from the BeamMP launcher; the game starts anyway");
  return false;
}

void setBeamMPBridge(platform::Pid pid) {
  // Called before the lock is taken, because it locks the same non-recursive mutex.
  stopBeamMPBridge();
  std::lock_guard lock(bridgeMu);
  bridgePid = pid;
}

void stopBeamMPBridge() {
  platform::Pid pid = 0;
  {
    std::lock_guard lock(bridgeMu);
    // Emptying the slot under the lock lets just one of two concurrent callers get the pid; the
    // killing happens after the lock is released.
    std::swap(pid, bridgePid);
  }
  if (pid <= 0) return;
  logf("beammp: stopping the BeamMP launcher (pid {})", pid);
  platform::killTree(pid);
  platform::killProcess(pid);
}

bool beamMPBridgeRunning() {
  std::lock_guard lock(bridgeMu);
  return bridgePid > 0;
}

bool launcherNeededForMP() {
  // The hosted server adds its own answer when it is built.
  return beamMPBridgeRunning();
}

}  // namespace varnix
