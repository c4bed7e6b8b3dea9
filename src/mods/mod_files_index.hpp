#pragma once
// The file lists of the archives the catalogue scan reads, kept beside the
// metadata cache so that the conflict report never opens an archive again.
//
// A mod's list keeps the stored entry names (mods are small, and the report
// shows them). A game archive holds thousands of entries, so only 64-bit
// hashes of its normalised names are kept: enough to tell whether a mod
// replaces one of its files.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnix {

struct Archive;

struct ArchiveFiles {
  std::string Key;                 // the metadata key of the archive when it was listed
  std::vector<std::string> Names;  // mods: stored names of the file entries (folders left out)
  std::vector<uint64_t> Hashes;    // game archives: hashes of the normalised names, sorted, unique
};

// Archive path -> its list.
using FileIndexCache = std::unordered_map<std::string, ArchiveFiles>;

// FNV-1a over the normalised name; stable across builds (it is stored).
uint64_t entryHash(std::string_view normalised);

ArchiveFiles listArchiveFiles(const Archive& archive, bool game);

// A missing or damaged file gives an empty cache (every archive is read again).
FileIndexCache loadFileIndex(const std::filesystem::path& file);
struct IndexedArchive {
  const std::string* path;
  const ArchiveFiles* files;
};
std::expected<void, std::string> saveFileIndex(const std::filesystem::path& file,
                                               const std::vector<IndexedArchive>& archives);

// What the latest catalogue scan saw, in the game's load order: the game's
// archives first, then the active packed mods as the catalogue takes them.
struct ScannedArchive {
  std::string Path;
  std::string Mod;  // the mod name; "" for a game archive
  bool Game = false;
  ArchiveFiles Files;
};
struct ScanFiles {
  std::vector<ScannedArchive> Archives;
};

void publishScanFiles(std::shared_ptr<const ScanFiles> files);
// nullptr before the first scan.
std::shared_ptr<const ScanFiles> latestScanFiles();

}  // namespace varnix
