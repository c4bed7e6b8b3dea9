#pragma once
// The seams through which the launcher's spine reaches the other subsystems.
// The program wires them once at start (core/wiring.cpp); an unset seam does
// nothing, so each subsystem plugs in as it is built and tests can observe
// the calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace varnix {

struct Subsystems {
  // Start-up.
  std::function<void(int64_t pid)> cleanupAfterUpdate;
  std::function<void()> perfRestoreAtStartup;  // returns at once
  std::function<void()> loadCatalogue;         // blocking
  std::function<void()> installOverlayFiles;
  std::function<void()> installMenuLoader;
  std::function<void()> clearLaunchMarker;
  std::function<bool()> launchMarkerFresh;
  std::function<void()> adoptRunningGame;
  std::function<void()> onlineHeartbeat;  // background task, never returns
  std::function<void()> ingameLoop;       // background task, never returns
  // The game's phase: "idle", "starting", "running" or "exited".
  std::function<std::string()> gamePhase;

  // Shutdown.
  std::function<void()> stopHostServer;
  std::function<void()> stopBeamMPBridge;
  std::function<void()> closePauseWindow;

  // In-game bridge.
  std::function<void()> ensureRainSound;     // blocking; the bridge runs it as a task
  std::function<void()> ensureOverlayFiles;  // every 2 s while a game runs
  std::function<bool()> debugEnabled;        // the debug switch is on

  // Around a game start (performance mode, career saves, BeamMP, loading screen).
  std::function<std::vector<std::string>(const std::string& level, const std::string& model)> perfKeepFor;
  std::function<void(const std::vector<std::string>& keep)> perfApply;
  std::function<void()> perfRestore;
  std::function<void(const std::string& profile)> backupCareer;
  std::function<void(const std::string& profile)> restoreCareerIfMissing;
  std::function<bool()> launcherNeededForMP;   // a BeamMP launcher bridge or hosted server runs
  std::function<void(const Json& game)> writeLoadingInfo;  // the new start's record as served

  // Follow-ups of a settings change.
  std::function<void()> perfSettingsSync;
  std::function<void()> reloadCatalogue;     // the game or user folder changed
  std::function<void()> reloadTranslations;  // the language changed
};

Subsystems& subsystems();

// Calls a seam when it is set.
template <class F, class... Args>
void callSeam(const F& seam, Args&&... args) {
  if (seam) seam(std::forward<Args>(args)...);
}

}  // namespace varnix
