#pragma once
// The fixed named links the pages and the game may ask the launcher to open.
// Only keys reach the launcher; the addresses never come from outside.
#include <optional>
#include <string>
#include <string_view>

namespace varnix {

std::optional<std::string> linkURL(std::string_view key);

}  // namespace varnix
