#pragma once
// How the game is started on this system. The game's own program when it can
// run here (the native build, or the Windows build on Windows); on Linux, the
// Windows build that Steam installed for Proton is started through the Steam
// client with the game's app id, since only Steam knows how to run it.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace varnix::platform {

// Steam's app id of BeamNG.drive.
inline constexpr const char* kSteamAppId = "284160";
// The Flatpak of the Steam client.
inline constexpr const char* kFlatpakSteamId = "com.valvesoftware.Steam";

struct GameStart {
  // "native": the game's program itself; "steam" or "steam-flatpak": through
  // the Steam client (native or Flatpak), which runs the game under Proton.
  std::string kind;
  std::filesystem::path program;       // what is executed
  std::vector<std::string> argsBefore;  // go before the game's own arguments
  bool throughSteam() const { return kind != "native"; }
};

// Everything the choice looks at, so that it can be run on any inputs.
struct GameStartInputs {
  std::filesystem::path gameProgram;     // the game's program in its folder, as found there
  bool windowsBuildNeedsSteam = false;   // this system cannot run the Windows build by itself
  std::filesystem::path steamProgram;    // the Steam client on PATH; empty when none
  std::filesystem::path flatpakProgram;  // flatpak on PATH; empty when none
  bool flatpakSteamInstalled = false;    // the Flatpak Steam is installed (user or system wide)
  std::filesystem::path flatpakSteamHome;  // the Flatpak Steam's own folder below the user's home
};

inline constexpr const char* kSteamMissing =
    "Steam wurde nicht gefunden. Das Spiel ist für Proton installiert und startet nur über Steam: "
    "bitte Steam installieren, zuerst starten und den Start dann wiederholen.";

// The folder is a game folder of a Steam library (…/steamapps/common/<game>).
bool inSteamLibrary(const std::filesystem::path& gameFolder);

// The decision: the native build (or any program that is not a Windows build)
// is started as it is; the Windows build inside a Steam library goes through
// Steam where this system needs it (the Flatpak Steam when the library lies in
// its folder, else the native Steam first); kSteamMissing when no Steam client
// is there. A Windows build outside any Steam library is started as it is.
std::expected<GameStart, std::string> chooseGameStart(const GameStartInputs& in);

// This system's inputs for a game program.
GameStartInputs gameStartInputs(const std::filesystem::path& gameProgram);

// How to start the game whose program (as chosen for its folder) is given.
std::expected<GameStart, std::string> gameStart(const std::filesystem::path& gameProgram);

}  // namespace varnix::platform
