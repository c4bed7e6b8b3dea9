/*
 * Tracks the order in which each folder's thumbnails were last used and deletes the oldest from
 * disk once their recorded sizes pass a cap. The record lives in memory: the first note about a
 * folder scans it, and later notes only adjust the record until it is forgotten. One mutex covers
 * the records of all folders. Width rounding and the cap from the settings stand apart from that
 * state.
 */
#include "catalogue/thumb_cache.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/settings.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 12> kWidths = {32, 64, 128, 160, 256, 320, 480, 640, 800, 1024, 1280, 1600};

// One thumbnail folder: its files by name with their size and the turn of
// their last use, and the names in order of use.
struct Folder {
  struct File {
    uint64_t size = 0;
    uint64_t turn = 0;
  };
  std::unordered_map<std::string, File> files;
  std::map<uint64_t, std::string> byTurn;
  uint64_t total = 0;
  uint64_t nextTurn = 1;

  // A known name first gives up its old turn and size, so a file remade from 100 to 150 bytes adds
  // 50 to the total, not 150.
  void use(const std::string& name, uint64_t size) {
    auto [it, fresh] = files.try_emplace(name);
    if (!fresh) {
      byTurn.erase(it->second.turn);
      total -= it->second.size;
    }
    it->second = {size, nextTurn};
    byTurn.emplace(nextTurn++, name);
    total += size;
  }
  void drop(const std::string& name) {
    auto it = files.find(name);
    if (it == files.end()) return;
    byTurn.erase(it->second.turn);
    total -= it->second.size;
    files.erase(it);
  }
};

// folderOf takes no lock itself, so its callers must hold this one for as long as they use the
// reference it returns.
std::mutex foldersMutex;
std::map<fs::path, Folder> folders;

// The folder as found on disk the first time: oldest modification first.
Folder& folderOf(const fs::path& dir) {
  auto [it, fresh] = folders.try_emplace(dir);
  if (!fresh) return it->second;
  struct Found {
    fs::file_time_type modified;
    std::string name;
    uint64_t size;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
    std::error_code fe;
    // Half-written files end in ".tmp<pid>", so this test passes over them.
    if (d->path().extension() != ".jpg" || !d->is_regular_file(fe)) continue;
    const auto size = d->file_size(fe);
    const auto modified = d->last_write_time(fe);
    if (!fe) found.push_back({modified, d->path().filename().string(), size});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified < b.modified; });
  for (const auto& f : found) it->second.use(f.name, f.size);
  return it->second;
}

}  // namespace

int thumbWidthFor(int requested) {
  for (int w : kWidths) {
    if (requested <= w) return w;
  }
  return kWidths.back();
}

uint64_t thumbCacheLimit() {
  const int64_t mb = getSettings().ThumbCacheMB;
  // Values below 1 select the default; the shift turns megabytes into bytes, 1024 becoming
  // 1073741824.
  return static_cast<uint64_t>(mb >= 1 ? mb : kThumbCacheDefaultMB) << 20;
}

void noteThumbUsed(const fs::path& dir, const fs::path& file) {
  std::lock_guard lock(foldersMutex);
  Folder& folder = folderOf(dir);
  const std::string name = file.filename().string();
  auto it = folder.files.find(name);
  if (it != folder.files.end()) folder.use(name, it->second.size);
}

void noteThumbMade(const fs::path& dir, const fs::path& file, uint64_t limitBytes) {
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec) return;
  std::lock_guard lock(foldersMutex);
  Folder& folder = folderOf(dir);
  const std::string name = file.filename().string();
  folder.use(name, size);
  // The new file has the highest turn and so comes last; stopping at one entry spares it.
  while (folder.total > limitBytes && folder.byTurn.size() > 1) {
    const std::string oldest = folder.byTurn.begin()->second;
    std::error_code rm;
    fs::remove(dir / oldest, rm);
    // Dropped even if the removal failed, since the loop would otherwise pick the same name for
    // ever.
    folder.drop(oldest);
  }
}

void forgetThumbFolders() {
  std::lock_guard lock(foldersMutex);
  folders.clear();
}

}  // namespace varnix
