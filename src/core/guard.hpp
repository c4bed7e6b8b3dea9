#pragma once
// The guard in front of the API: keeps other web sites and other hosts out,
// and lets the game's own pages read what they need.
#include <string_view>

#include "core/http.hpp"

namespace varnix {

// "localhost" or a loopback address literal, with or without a port; an
// empty Host is allowed.
bool hostAllowed(std::string_view host);
bool sameOriginRequest(const Request& req);

// Paths the game's pages (origin "local://…") may read.
bool isLocalOriginPath(std::string_view path);
// Pictures that image tags of other pages may load.
bool isCrossSiteImagePath(std::string_view path);

Handler localGuard(Handler next);
Handler withCORS(Handler next);
// Anti-framing and no-sniffing headers on every answer.
Handler withPageProtection(Handler next);

}  // namespace varnix
