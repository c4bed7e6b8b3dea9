#pragma once
// How every launch script starts its job: through the game's job system with
// a period of 0.1 s, protected so that a game without it just skips the job.
#include <string>
#include <string_view>

namespace varnix {

std::string jobStartLua(std::string_view jobFunction);

}  // namespace varnix
