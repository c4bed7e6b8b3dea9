#pragma once
// The minimap endpoints: the map itself, spawn point pictures and the
// fall-back minimap picture.
#include "core/http.hpp"

namespace varnix {

void handleMinimap(const Request& req, Response& res);
void handleSpawnImg(const Request& req, Response& res);
void handleMinimapImg(const Request& req, Response& res);

}  // namespace varnix
