#pragma once
// The thumbnail folder's size cap. Every picture may ask for any width, so
// without a cap a page could fill the disk: the widths asked for are rounded
// up to a short list, and beyond the cap the least recently used thumbnails
// are removed first.
#include <cstdint>
#include <filesystem>
#include <string>

namespace varnix {

inline constexpr int64_t kThumbCacheDefaultMB = 1024;

// The width a thumbnail is made at for a requested width of 32..1600: the
// next one up in 32, 64, 128, 160, 256, 320, 480, 640, 800, 1024, 1280, 1600.
int thumbWidthFor(int requested);

// The cap of the settings ("thumbCacheMB"), in bytes.
uint64_t thumbCacheLimit();

// A thumbnail file of `dir` was sent: it becomes the most recently used.
void noteThumbUsed(const std::filesystem::path& dir, const std::filesystem::path& file);
// A thumbnail file was made: it counts, and while the folder holds more than
// `limitBytes`, the least recently used files are removed (never the new one).
void noteThumbMade(const std::filesystem::path& dir, const std::filesystem::path& file, uint64_t limitBytes);
// The folder was emptied from outside (the cache was cleared): it is looked
// at afresh on its next use.
void forgetThumbFolders();

}  // namespace varnix
