#pragma once
// The part of every game command line that comes from the launcher settings.
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.hpp"

namespace varnix {

// Window mode, safe mode, console, the user's extra arguments and, unless
// the in-game menu is switched off, "-lua" with the in-game script.
std::vector<std::string> baseGameArgs(const Settings& settings);
std::vector<std::string> baseGameArgs();

// The user's extra arguments: runs of non-space characters or double-quoted
// runs (which keep their spaces); leading and trailing quotes are dropped, so
// "" is an empty argument.
std::vector<std::string> splitArgs(std::string_view text);

}  // namespace varnix
