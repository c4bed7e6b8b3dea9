#include "core/wiring.hpp"

#include "catalogue/catalogue.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ingame_script.hpp"
#include "ingame/ingame_state.hpp"
#include "launch/game_state.hpp"
#include "launch/game_tracking.hpp"
#include "core/paths.hpp"
#include "services/debug_api.hpp"
#include "services/online.hpp"
#include "update/update.hpp"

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
  s.cleanupAfterUpdate = cleanupAfterUpdate;
  s.onlineHeartbeat = onlineHeartbeat;
  s.debugEnabled = [] { return debugFlagOn(dataRoot()); };
}

}  // namespace varnix
