#include "core/wiring.hpp"

#include "catalogue/catalogue.hpp"
#include "core/subsystems.hpp"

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
}

}  // namespace varnix
