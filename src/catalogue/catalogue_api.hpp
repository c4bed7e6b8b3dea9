#pragma once
// The catalogue as the window sees it: level and vehicle lists, their
// pictures, the game's logos and selected files of the game's interface.
#include <string>

#include "core/http.hpp"

namespace varnix {

Json levelsData();
Json vehiclesData();

// Sends one archive entry as a file answer with "max-age=" + seconds.
void serveZipEntry(Response& res, const Request& req, const std::string& zip, const std::string& entry, int seconds);

void handleLevels(const Request& req, Response& res);
void handleVehicles(const Request& req, Response& res);
void handleLevelImg(const Request& req, Response& res);
void handleVehImg(const Request& req, Response& res);
void handleLogo(const Request& req, Response& res);
void handleGameFile(const Request& req, Response& res);
void handleClearCache(const Request& req, Response& res);
void handleRescan(const Request& req, Response& res);

}  // namespace varnix
