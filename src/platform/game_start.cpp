/*
 * Turns a game program into the command that starts it, either the program itself or a Steam
 * client with leading arguments. gameStart collects the system's facts and hands them to
 * chooseGameStart, which decides from those inputs alone. The path helpers compare text without
 * touching the disk, so the choice can be run for any system.
 */
#include "platform/game_start.hpp"

#include <algorithm>
#include <cctype>

namespace varnix::platform {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isWindowsProgram(const fs::path& program) { return lower(program.extension().string()) == ".exe"; }

// Whether `path` lies inside `folder` (both taken as written, without "..").
bool below(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  const fs::path p = path.lexically_normal();
  const fs::path f = folder.lexically_normal();
  // Compares whole path elements, so /a/bc is not below /a/b. Passing both ends keeps a `path`
  // shorter than `folder` within bounds.
  auto [fEnd, pAt] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  // A trailing separator leaves an empty last element in `f`.
  return fEnd == f.end() || (std::next(fEnd) == f.end() && fEnd->empty());
}

GameStart throughSteam(const fs::path& steam) {
  return {.kind = "steam", .program = steam, .argsBefore = {"-applaunch", kSteamAppId}};
}

GameStart throughFlatpakSteam(const fs::path& flatpak) {
  return {.kind = "steam-flatpak", .program = flatpak,
          .argsBefore = {"run", kFlatpakSteamId, "-applaunch", kSteamAppId}};
}

}  // namespace

bool inSteamLibrary(const fs::path& gameFolder) {
  fs::path folder = gameFolder.lexically_normal();
  // "common/BeamNG.drive/" has an empty file name, and without this step its parent would be the
  // game folder instead of common.
  if (!folder.has_filename()) folder = folder.parent_path();
  const fs::path common = folder.parent_path();
  return !folder.filename().empty() && lower(common.filename().string()) == "common" &&
         lower(common.parent_path().filename().string()) == "steamapps";
}

std::expected<GameStart, std::string> chooseGameStart(const GameStartInputs& in) {
  const GameStart asItIs{.kind = "native", .program = in.gameProgram};
  if (!in.windowsBuildNeedsSteam || !isWindowsProgram(in.gameProgram)) return asItIs;
  if (!inSteamLibrary(in.gameProgram.parent_path())) return asItIs;

  const bool flatpak = !in.flatpakProgram.empty() && in.flatpakSteamInstalled;
  // The library's location is tested before the native client, since with both installed the game
  // belongs to the Steam that holds it.
  if (flatpak && below(in.gameProgram, in.flatpakSteamHome)) return throughFlatpakSteam(in.flatpakProgram);
  if (!in.steamProgram.empty()) return throughSteam(in.steamProgram);
  if (flatpak) return throughFlatpakSteam(in.flatpakProgram);
  return std::unexpected(std::string(kSteamMissing));
}

std::expected<GameStart, std::string> gameStart(const fs::path& gameProgram) {
  return chooseGameStart(gameStartInputs(gameProgram));
}

}  // namespace varnix::platform
