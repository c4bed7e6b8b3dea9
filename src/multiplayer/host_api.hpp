#pragma once
// /api/hostserver: the hosted server's status and actions.
#include "core/http.hpp"

namespace varnix {

void handleHostServer(const Request& req, Response& res);

}  // namespace varnix
