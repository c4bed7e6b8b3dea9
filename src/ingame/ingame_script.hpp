#pragma once
// The in-game script: handed to the game on the command line and through a
// small mod script that the game runs whenever its Lua side starts.
#include <string>

namespace varnix {

std::string ingameLua();
void installMenuLoader();

}  // namespace varnix
