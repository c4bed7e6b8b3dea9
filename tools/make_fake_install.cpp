// Writes a fake BeamNG.drive installation for tests and benchmarks:
//   make_fake_install <folder> [small|large] [plain|home]
// and prints where the game, the user folder and the BeamMP launcher went.
#include <chrono>
#include <cstdio>
#include <string>

#include "fake_install/fake_install.hpp"

int main(int argc, char** argv) {
  using namespace varnix::fake;
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s <folder> [small|large] [plain|home]\n", argv[0]);
    return 2;
  }
  FakeInstallOptions options;
  options.root = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "small") {
      options.size = InstallSize::Small;
    } else if (arg == "large") {
      options.size = InstallSize::Large;
    } else if (arg == "plain") {
      options.layout = InstallLayout::Plain;
    } else if (arg == "home") {
      options.layout = InstallLayout::Home;
    } else {
      std::fprintf(stderr, "unknown option: %s\n", arg.c_str());
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  auto made = makeFakeInstall(options);
  if (!made) {
    std::fprintf(stderr, "make_fake_install: %s\n", made.error().c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("game:     %s\nuser:     %s\nbeammp:   %s\nversion:  %s\n", made->gameFolder.c_str(),
              made->userFolder.c_str(), made->beamMPLauncher.c_str(), made->version.c_str());
  std::printf("archives: %zu level, %zu vehicle, %zu mod; %zu entries; %.1f s\n", made->levelArchives,
              made->vehicleArchives, made->modArchives, made->archiveEntries, seconds);
  if (options.layout == InstallLayout::Plain) {
    std::printf("use:      VRNX_GAMEPATH=%s VRNX_USERPATH=%s (beammpPath setting: %s)\n", made->gameFolder.c_str(),
                made->userFolder.c_str(), made->beamMPLauncher.c_str());
  } else {
    std::printf("use:      HOME=%s\n", options.root.c_str());
  }
  return 0;
}
