#pragma once
// How a start reports the refusal of changes while the game runs.
#include <string_view>

#include "mods/game_running.hpp"

namespace varnix {

// The status an answer carries for an error of a start: 409 when the game is
// running (the refusal of errGameRunning or the tracker's own), else 400.
int startErrorStatus(std::string_view message);

}  // namespace varnix
