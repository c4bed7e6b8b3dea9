#pragma once
// The in-game Lua texts (src/ingame/lua), compiled into the program.
#include <string_view>
#include <vector>

#include "core/embedded_files.hpp"

namespace varnix {

const std::vector<EmbeddedFile>& embeddedIngameLua();

// The text of one file ("bridge.lua"); empty when it is not there.
std::string_view ingameLuaFile(std::string_view name);

}  // namespace varnix
