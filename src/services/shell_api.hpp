#pragma once
// Opening named links, well-known folders and pages, and the path dialogs
// for the pages. No request carries an address or a path: it only names an
// entry of a fixed table.
#include <filesystem>
#include <functional>
#include <string>

#include "core/http.hpp"

namespace varnix {

// The shell operations behind the endpoints; tests replace them.
struct ShellOps {
  std::function<void(const std::string& url)> openDefault;
  std::function<void(const std::filesystem::path& folder)> openFolder;
  std::function<void(const std::filesystem::path& file)> selectInExplorer;
  std::function<std::string(const std::string& kind, const std::string& initial)> browseDialog;
};
ShellOps& shellOps();

// The page addresses of /api/open's web targets ("repo", "beammp", ...);
// empty for any other name.
std::string openTargetURL(const std::string& what);

// What a chosen path becomes for the dialog kind, as /api/browse answers it.
Json settleBrowsedPath(const std::string& kind, const std::string& chosen);

void handleOpenURL(const Request& req, Response& res);
void handleOpen(const Request& req, Response& res);
void handleBrowse(const Request& req, Response& res);

}  // namespace varnix
