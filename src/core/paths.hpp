#pragma once
// Where the launcher keeps its files.
#include <filesystem>
#include <string>

namespace varnix {

struct DataRootInputs {
  std::string envData;                 // VRNX_DATA
  std::filesystem::path programDir;    // folder of the program file; empty when unknown
  std::filesystem::path legacyDir;     // legacyConfigDir()
};

// The decision behind dataRoot, with its side effects (folders created or
// renamed, the write test, the settings migration) but without the caching.
std::filesystem::path decideDataRoot(const DataRootInputs& in);

// The data folder, decided once per process.
std::filesystem::path dataRoot();
std::filesystem::path legacyConfigDir();
std::filesystem::path cacheDir();
std::filesystem::path profilesDir();
std::filesystem::path settingsFile();

}  // namespace varnix
