#pragma once
// How every launch script starts its job: through the game's job system with
// a period of 0.1 s, protected so that a game without it just skips the job.
#include <string>
#include <string_view>

namespace varnix {

std::string jobStartLua(std::string_view jobFunction);

// The player's vehicle as the scripts look for it (vrnxPlayerVehicle()):
// newer games have a global getter, older ones only the engine's.
extern const std::string_view kPlayerVehicleLua;

}  // namespace varnix
