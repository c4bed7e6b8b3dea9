/*
 * Lists the web application's files from the embedded set or from a folder chosen at start. The
 * folder setting is copied out under its mutex, so the walk over the disk holds no lock.
 */
#include "core/ui_source.hpp"

#include <algorithm>
#include <mutex>

#include "core/embedded_files.hpp"
#include "core/files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

std::mutex folderMu;
fs::path folder;  // guarded by folderMu

}  // namespace

void setUiSourceFolder(const fs::path& f) {
  std::lock_guard lock(folderMu);
  folder = f;
}

fs::path uiSourceFolder() {
  std::lock_guard lock(folderMu);
  return folder;
}

std::vector<UiFile> uiSource() {
  std::vector<UiFile> out;
  const fs::path root = uiSourceFolder();
  if (root.empty()) {
    for (const EmbeddedFile& f : embeddedUiFiles()) out.push_back({std::string(f.path), f.data, nullptr});
  } else {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      auto text = readFile(it->path());
      if (!text) continue;
      // The string sits on the heap behind a shared_ptr, so the view in data stays valid while
      // sorting moves the UiFile entries around.
      auto owned = std::make_shared<const std::string>(std::move(*text));
      out.push_back({it->path().lexically_relative(root).generic_string(), *owned, owned});
    }
  }
  // Directory iteration has no defined order; sorting makes the result the same on each run.
  std::sort(out.begin(), out.end(), [](const UiFile& a, const UiFile& b) { return a.path < b.path; });
  return out;
}

}  // namespace varnix
