#pragma once
#include <filesystem>

#include "core/http.hpp"

namespace varnix {

// The route table: every API path with its handler, the static pages under "/".
Handler routes(const std::filesystem::path& devui);

// The whole chain the server runs: cross-origin headers, then the guard, then the router.
Handler handlerChain(const std::filesystem::path& devui);

}  // namespace varnix
