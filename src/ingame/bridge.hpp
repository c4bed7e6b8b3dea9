#pragma once
// The file bridge between the launcher and the game's in-game script: small
// JSON files in mods/varnix of the game's user folder. The launcher writes
// commands and signs of life there; the game writes events and status.
#include <string>
#include <string_view>

#include "core/files.hpp"

namespace varnix {

// mods/varnix of the user folder, created when missing; "" without a user folder.
std::string ingameDir();

// Atomic replace for files the game may hold open: a numbered temp file,
// then up to eight renames 15 ms apart, then a direct write.
FileResult igWriteFile(const std::string& path, std::string_view data);

// Readies the bridge for a new start. Called under the game-state lock, so it
// must not ask for the game state.
void ingamePrepare();
void removeOldIngameFiles();

void writeLaunchMarker();
void clearLaunchMarker();
bool launchMarkerFresh();
void writeAlive();

}  // namespace varnix
