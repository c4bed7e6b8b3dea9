#include "core/wiring.hpp"

#include "catalogue/catalogue.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ingame_script.hpp"
#include "ingame/ingame_state.hpp"
#include "launch/beammp_bridge.hpp"
#include "launch/game_state.hpp"
#include "launch/game_tracking.hpp"

namespace varnix {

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
  s.stopBeamMPBridge = stopBeamMPBridge;
  s.launcherNeededForMP = launcherNeededForMP;
}

}  // namespace varnix
