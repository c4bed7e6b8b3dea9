#pragma once
// The web application's files as one tree: the folder given with -devui when
// set, else the files embedded in the program. The static file server and
// the copies installed into the game read the same tree.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

struct UiFile {
  std::string path;  // relative, with forward slashes ("js/app.js")
  std::string_view data;
  std::shared_ptr<const std::string> owned;  // holds `data` for files read from a folder
};

// Set once at start from the -devui flag; empty means the embedded files.
void setUiSourceFolder(const std::filesystem::path& folder);
std::filesystem::path uiSourceFolder();

// Every file of the tree, sorted by path.
std::vector<UiFile> uiSource();

}  // namespace varnix
