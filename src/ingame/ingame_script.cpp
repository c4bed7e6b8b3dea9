#include "ingame/ingame_script.hpp"

namespace varnix {

// Only the guard line until the full in-game script lands: a start still
// carries the argument, and a second copy of the script stays harmless.
std::string ingameLua() { return "if rawget(_G,'VRNX_MENU') then return end\n"; }

void installMenuLoader() {}

}  // namespace varnix
