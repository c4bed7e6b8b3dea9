#pragma once
// The one refusal for changes to the game's files while the game could
// overwrite them: it is starting, or a game window is shown.
#include <expected>
#include <string>
#include <string_view>

namespace varnix {

inline constexpr std::string_view kGameRunningMessage =
    "Bitte BeamNG.drive zuerst schließen – das Spiel überschreibt diese Dateien beim Beenden.";

// No error, or the message above.
std::expected<void, std::string> errGameRunning();

// The status an answer carries for an error of a start: 409 when the game is
// running (this refusal or the tracker's own), else 400.
int startErrorStatus(std::string_view message);

}  // namespace varnix
