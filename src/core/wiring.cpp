/*
 * Holds the process-wide table of seams and fills it with the real functions of the other
 * subsystems. Callers reach these through subsystems() and need not include the headers listed
 * here. The table has no lock of its own, so wireSubsystems has to finish before other threads use
 * the seams.
 */
#include "core/wiring.hpp"

#include "catalogue/catalogue.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ingame_script.hpp"
#include "ingame/ingame_state.hpp"
#include "ingame/overlay_files.hpp"
#include "ingame/pause_window_open.hpp"
#include "launch/career_backup.hpp"
#include "launch/beammp_bridge.hpp"
#include "launch/game_state.hpp"
#include "launch/game_tracking.hpp"
#include "multiplayer/host_server.hpp"
#include "platform/pause_window.hpp"
#include "tuning/perf.hpp"
#include "tuning/perfsettings.hpp"
#include "core/paths.hpp"
#include "services/debug_api.hpp"
#include "services/online.hpp"
#include "update/update.hpp"

namespace varnix {

// Created on first use with all seams empty, so it can be called before wiring, whatever the order
// of static initialisation.
Subsystems& subsystems() {
  static Subsystems s;
  return s;
}

void wireSubsystems() {
  Subsystems& s = subsystems();
  s.loadCatalogue = loadCatalogue;
  s.reloadCatalogue = reloadCatalogue;
  s.reloadTranslations = reloadTranslations;
  s.installMenuLoader = [] { installMenuLoader(); };
  s.clearLaunchMarker = clearLaunchMarker;
  s.launchMarkerFresh = launchMarkerFresh;
  s.ingameLoop = ingameLoop;
  s.adoptRunningGame = adoptRunningGame;
  s.gamePhase = gamePhase;
  s.installOverlayFiles = [] { installOverlayFiles(); };
  s.ensureOverlayFiles = ensureOverlayFiles;
  s.ensureRainSound = ensureRainSound;
  s.writeLoadingInfo = writeLoadingInfo;
  s.closePauseWindow = platform::closePauseWindow;
  wirePauseWindow();
  s.perfKeepFor = perfKeepFor;
  s.perfApply = perfApply;
  s.perfRestore = perfRestore;
  s.perfSettingsSync = perfSettingsSync;
  s.perfRestoreAtStartup = perfRestoreAtStartup;
  s.backupCareer = [](const std::string& name) { backupCareer(name); };
  s.restoreCareerIfMissing = [](const std::string& name) { restoreCareerIfMissing(name); };
  s.stopBeamMPBridge = stopBeamMPBridge;
  // Either condition is enough: a hosted server keeps the launcher needed even when the first
  // check says no.
  s.launcherNeededForMP = [] { return launcherNeededForMP() || hostServerRunning(); };
  s.stopHostServer = stopHostServerAndWait;
  s.cleanupAfterUpdate = cleanupAfterUpdate;
  s.onlineHeartbeat = onlineHeartbeat;
  // The data folder and the flag are looked up at each call, not once at wiring, so a later change
  // of the switch is noticed.
  s.debugEnabled = [] { return debugFlagOn(dataRoot()); };
}

}  // namespace varnix
