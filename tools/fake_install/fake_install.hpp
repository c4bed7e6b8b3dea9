#pragma once
// Fake BeamNG.drive installations for tests and benchmarks: a game folder
// with content archives, translations, integrity.json and startup.ini, a user
// folder with a mod register and mod archives, and a BeamMP client launcher
// stand-in. Contents are deterministic for a given size.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace varnix::fake {

enum class InstallSize {
  Small,  // a handful of levels, vehicles and mods; a few MB
  Large,  // >= 60 levels, >= 400 vehicle archives of thousands of entries, >= 1500 mods
};

enum class InstallLayout {
  // root/BeamNG.drive, root/user, root/BeamMP-Launcher/BeamMP-Launcher:
  // found through VRNX_GAMEPATH, VRNX_USERPATH and the BeamMP path setting.
  Plain,
  // root is a home folder: the game in its Steam library below
  // .local/share/Steam, the native user folder .local/share/BeamNG/BeamNG.drive/current,
  // the BeamMP launcher in .local/share/BeamMP-Launcher: found with HOME=root alone.
  Home,
  // root is a home folder of a player who runs the Windows build through
  // Steam's Proton: the game in a second Steam library root/Games/SteamLibrary
  // (named in the Steam root's libraryfolders.vdf), its user folder inside the
  // Proton prefix of that library (steamapps/compatdata/284160/pfx/...), no
  // BinLinux. Found with HOME=root alone.
  Proton,
};

struct FakeInstallOptions {
  std::filesystem::path root;  // created when missing
  InstallSize size = InstallSize::Small;
  InstallLayout layout = InstallLayout::Plain;
  std::string version = "0.34.2.0";
  // A program to install as the game's native Linux build
  // (BinLinux/BeamNG.drive.x64), e.g. the stand-in game; none when empty.
  // In the Proton layout it becomes the Windows build (BeamNG.drive.exe),
  // which a stand-in Steam client starts.
  std::filesystem::path gameProgram;
};

struct FakeInstall {
  std::filesystem::path gameFolder;
  std::filesystem::path userFolder;
  std::filesystem::path beamMPLauncher;
  std::string version;
  std::vector<std::string> levelIds;       // levels of the game's own archives, as stored
  std::vector<std::string> vehicleModels;  // models of the game's own archives, as stored
  size_t levelArchives = 0;
  size_t vehicleArchives = 0;  // common.zip included
  size_t modArchives = 0;      // every mod zip written, wherever it lies
  size_t archiveEntries = 0;   // entries over all archives written
};

std::expected<FakeInstall, std::string> makeFakeInstall(const FakeInstallOptions& options);

// Small real pictures (for previews and thumbnails).
std::string encodeJpeg(int width, int height, unsigned seed);
std::string encodePng(int width, int height, unsigned seed);

}  // namespace varnix::fake
