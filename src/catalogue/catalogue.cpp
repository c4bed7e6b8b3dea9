/*
 * Gives the rest of the program a few plain functions over the one shared GameData object, reading
 * it under a shared lock and changing its fields under an exclusive one.
 */
#include "catalogue/catalogue.hpp"

#include <chrono>
#include <mutex>
#include <thread>

#include "catalogue/gamedata.hpp"
#include "core/settings.hpp"

namespace varnix {

CatalogueStatus catalogueStatus() {
  const GameData& g = gameData();
  std::shared_lock lock(g.mu);
  return {g.Path, g.Version, g.Loaded, g.Loading, g.Err, g.Levels.size(), g.Vehicles.size()};
}

void loadCatalogue() { gameData().Load(); }

void reloadCatalogue() {
  {
    // The scope ends the lock before the loading thread starts.
    std::unique_lock lock(gameData().mu);
    gameData().Loaded = false;
  }
  std::thread(loadCatalogue).detach();
}

void reloadTranslations() {
  const std::string language = getSettings().Language;
  GameData& g = gameData();
  std::unique_lock lock(g.mu);
  if (!g.Path.empty()) g.loadTranslations(language);
}

void waitLoaded() {
  for (int i = 0; i < 600; ++i) {
    {
      // Locked anew each round, so a loader can write during the pauses. Running out of rounds is
      // not reported.
      std::shared_lock lock(gameData().mu);
      if (gameData().Loaded) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace varnix
