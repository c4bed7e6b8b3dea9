#pragma once
// The guard in front of every change to the game's own files.
#include <expected>
#include <string>

namespace varnix {

inline constexpr const char* kGameRunningMessage =
    "Bitte BeamNG.drive zuerst schließen – das Spiel überschreibt diese Dateien beim Beenden.";

// An error while a game window is shown or a tracked start is under way: the
// game rewrites its files when it quits, so a change made now would be lost.
std::expected<void, std::string> errGameRunning();

}  // namespace varnix
