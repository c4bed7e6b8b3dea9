#pragma once
// The fixed Lua text of the shared environment functions (vrnxEnv and its
// helpers). The launch scripts append a call; the in-game script embeds them.
#include <string_view>

namespace varnix {

std::string_view envScriptText();

}  // namespace varnix
