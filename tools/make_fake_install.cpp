// Writes a fake BeamNG.drive installation for tests and benchmarks:
//   make_fake_install <folder> [small|large] [plain|home|proton] [minimaps]
// ("minimaps" adds the minimap levels: roads, spawn spheres, a picture-only
// level and the large level) and prints where the game, the user folder and the BeamMP launcher went.
#include <chrono>
#include <cstdio>
#include <string>

#include "fake_install/fake_install.hpp"
#include "fake_install/minimap_level.hpp"

// Exit codes: 2 for a wrong command line, 1 when the installation or a minimap level cannot be
// written, 0 on success. A failure at a minimap level leaves what was written before it on disk.
int main(int argc, char** argv) {
  using namespace varnix::fake;
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: %s <folder> [small|large] [plain|home|proton] [minimaps]\n", argv[0]);
    return 2;
  }
  FakeInstallOptions options;
  options.root = argv[1];
  bool minimaps = false;
  // Words are recognised by value, not position, so their order is free. Of two sizes or layouts
  // the later wins: "small large" builds the large one.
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
    } else if (arg == "proton") {
      options.layout = InstallLayout::Proton;
    } else if (arg == "minimaps") {
      minimaps = true;
    } else {
      std::fprintf(stderr, "unknown option: %s\n", arg.c_str());
      return 2;
    }
  }
  // The time covers the minimap levels as well as the installation.
  const auto start = std::chrono::steady_clock::now();
  auto made = makeFakeInstall(options);
  if (!made) {
    std::fprintf(stderr, "make_fake_install: %s\n", made.error().c_str());
    return 1;
  }
  for (auto kind : {MinimapLevelKind::Drivability, MinimapLevelKind::WidthAndMaterial, MinimapLevelKind::PictureOnly,
                    MinimapLevelKind::Large}) {
    if (!minimaps) break;
    const std::string id = minimapLevelId(kind);
    // Needs the game folder makeFakeInstall returned, so this loop has to come after it.
    auto level = writeMinimapLevel(made->gameFolder / "content" / "levels" / (id + ".zip"), kind);
    if (!level) {
      std::fprintf(stderr, "make_fake_install: %s\n", level.error().c_str());
      return 1;
    }
    std::printf("minimap level: %s (%zu road nodes)\n", id.c_str(), level->roadNodes);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("game:     %s\nuser:     %s\nbeammp:   %s\nversion:  %s\n", made->gameFolder.c_str(),
              made->userFolder.c_str(), made->beamMPLauncher.c_str(), made->version.c_str());
  // The counts were filled in by makeFakeInstall, so minimap archives added afterwards are not in
  // them, though the seconds include them.
  std::printf("archives: %zu level, %zu vehicle, %zu mod; %zu entries; %.1f s\n", made->levelArchives,
              made->vehicleArchives, made->modArchives, made->archiveEntries, seconds);
  if (options.layout == InstallLayout::Plain) {
    std::printf("use:      VRNX_GAMEPATH=%s VRNX_USERPATH=%s (beammpPath setting: %s)\n", made->gameFolder.c_str(),
                made->userFolder.c_str(), made->beamMPLauncher.c_str());
  } else {
    // The root is printed as it was typed: a relative folder gives a relative HOME, which holds
    // only from the current directory.
    std::printf("use:      HOME=%s\n", options.root.c_str());
  }
  return 0;
}
