#pragma once
// The content catalogue as the rest of the launcher sees it.
#include <cstddef>
#include <string>

#include "catalogue/detect.hpp"

namespace varnix {

struct CatalogueStatus {
  std::string gamePath;  // the game installation folder, "" when not found
  std::string version;   // the game's version, "" when unknown
  bool loaded = false;   // loaded at least once
  bool loading = false;
  std::string error;
  size_t levels = 0;  // auxiliary levels included
  size_t vehicles = 0;
};

// A snapshot taken under the catalogue's read lock.
CatalogueStatus catalogueStatus();
// Builds the catalogue (blocking).
void loadCatalogue();
// Marks the catalogue as not loaded and starts a full load in the background.
void reloadCatalogue();
// Reloads the game texts in the current language, when a game folder is known.
void reloadTranslations();
// Waits until the catalogue is loaded, at most about 60 s.
void waitLoaded();

}  // namespace varnix
