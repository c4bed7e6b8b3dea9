#pragma once
// The mods endpoints: the list and its actions, uploads, and mod pictures.
#include "core/http.hpp"

namespace varnix {

void handleMods(const Request& req, Response& res);
void handleModsUpload(const Request& req, Response& res);
void handleModIcon(const Request& req, Response& res);

}  // namespace varnix
