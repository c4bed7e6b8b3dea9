// Until the catalogue scan lands, the catalogue is an empty one that is
// always loaded: the spine and its API work on top of it unchanged.
#include "catalogue/catalogue.hpp"

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace varnix {

namespace {
std::shared_mutex catalogueMutex;
CatalogueStatus current;
}  // namespace

CatalogueStatus catalogueStatus() {
  std::shared_lock lock(catalogueMutex);
  return current;
}

void loadCatalogue() {
  std::unique_lock lock(catalogueMutex);
  current.loading = false;
  current.loaded = true;
}

void reloadCatalogue() {
  {
    std::unique_lock lock(catalogueMutex);
    current.loaded = false;
  }
  std::thread(loadCatalogue).detach();
}

void reloadTranslations() {}

void waitLoaded() {
  for (int i = 0; i < 600; ++i) {
    {
      std::shared_lock lock(catalogueMutex);
      if (current.loaded) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string userPath() { return {}; }
std::string detectBeamMP() { return {}; }

}  // namespace varnix
