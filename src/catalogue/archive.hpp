#pragma once
// Shared open zip archives.
//
// The game's content lives in zip archives of up to several gigabytes, and
// many requests read single entries from the same ones, so open archives are
// kept in a process-wide cache keyed by path. Each use checks the file's size
// and modification time and reopens a replaced file; a sweep closes archives
// that have not been used for 90 s.
//
// Callers hold an archive only for one task and never close it. Holding is
// shared ownership: an archive that the sweep, a reopen or closeArchive drops
// from the cache stays valid for every task that still holds it and is closed
// when the last one lets go.
//
// Entry names are looked up by their normalised form (normEntry). Names are
// only keys here: nothing in this file makes a file system path of them, so
// names with "../" or a leading "/" are harmless; code that extracts entries
// to disk must check names itself.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnix {

// Whole-entry reads of metadata (info files, configurations, translations)
// refuse entries beyond this size, so that a crafted archive cannot exhaust
// the memory. It is also the most that is reserved before reading any entry.
inline constexpr uint64_t kMetadataReadLimit = 64ull << 20;

struct ZipEntry {
  std::string Name;   // as stored in the archive
  uint64_t Index = 0; // position in the archive's directory
  uint64_t Size = 0;  // uncompressed size as the directory announces it
};

struct ZipReader;  // the open file and the zip reader over it

struct Archive {
  std::string Path;  // as the caller gave it: the cache key
  int64_t Size = 0;  // file size when opened
  std::chrono::system_clock::time_point Mod;  // file modification time when opened
  std::unique_ptr<ZipReader> R;
  std::vector<ZipEntry> entries;                // directory order
  std::unordered_map<std::string, size_t> idx;  // normEntry(name) -> position in entries; later duplicates win
  std::chrono::steady_clock::time_point used;   // last use; guarded by the cache lock

  Archive();
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The entry with this name after normalisation; nullptr when absent.
  const ZipEntry* find(std::string_view name) const;

  // The whole uncompressed content of the named entry. A missing entry gives
  // "file does not exist"; an entry beyond maxBytes is refused.
  std::expected<std::string, std::string> Read(std::string_view name,
                                               uint64_t maxBytes = kMetadataReadLimit) const;

  // Path, size and modification time in whole Unix seconds: "%s|%d|%d".
  std::string Key() const;
};

// "\" becomes "/", one leading "/" is removed, letters are lower-cased
// (ASCII). So "\Levels\Foo\Info.json" and "levels/foo/info.json" are one name,
// while "../x" and "a/../x" stay as they are.
std::string normEntry(std::string_view name);

// A valid open archive for the file as it is now, from the cache when the
// cached one still matches the file's size and modification time.
// Errors: the file's stat or open error, or "<path>: <reader's message>".
std::expected<std::shared_ptr<const Archive>, std::string> OpenArchive(const std::string& path);

// Checks that a file is a readable zip archive without touching the cache.
std::expected<void, std::string> OpenArchiveNoCache(const std::string& path);

// An open archive for one task, outside the cache: closed when the caller
// lets go (a scan that reads thousands of archives once).
std::expected<std::shared_ptr<const Archive>, std::string> openArchiveUncached(const std::string& path);
// An archive over bytes in memory, outside the cache; `name` serves as its Path.
std::expected<std::shared_ptr<const Archive>, std::string> openArchiveFromBytes(std::string bytes,
                                                                               std::string name);

// Reads one entry whole. Entries announcing more than maxBytes are refused
// with a log line naming archive and entry, and reading stops with an error
// when the data turns out longer than maxBytes after all.
std::expected<std::string, std::string> readZipFile(const Archive& archive, const ZipEntry& entry,
                                                    uint64_t maxBytes = kMetadataReadLimit);

// Reads one entry piece by piece (pictures sent as they are, large object
// files decoded as they stream). Holds its archive while open.
class EntryStream {
 public:
  EntryStream(EntryStream&& other) noexcept;
  EntryStream& operator=(EntryStream&& other) noexcept;
  ~EntryStream();

  // Up to `capacity` bytes into `buffer`; 0 at the end of the entry.
  std::expected<size_t, std::string> read(char* buffer, size_t capacity);
  const ZipEntry& entry() const { return *entry_; }

 private:
  friend std::expected<EntryStream, std::string> openEntry(std::shared_ptr<const Archive> archive,
                                                           const ZipEntry& entry);
  EntryStream(std::shared_ptr<const Archive> archive, const ZipEntry* entry, void* file);
  void close();

  std::shared_ptr<const Archive> archive_;
  const ZipEntry* entry_ = nullptr;
  void* file_ = nullptr;  // the zip reader's open entry
};

// Opens an entry of the archive for reading; the reader's error as is.
std::expected<EntryStream, std::string> openEntry(std::shared_ptr<const Archive> archive, const ZipEntry& entry);

// Closes and forgets every cached archive whose path equals `path` ignoring
// letter case (before a mod file is deleted or replaced).
void closeArchive(std::string_view path);

// Drops every cached archive whose last use lies more than 90 s before `now`;
// returns how many were dropped.
size_t sweepArchiveCache(std::chrono::steady_clock::time_point now);

// Starts the background task that sweeps the cache every 30 s (once per process).
void startArchiveSweeper();

// Whether the cache holds an archive for exactly this path.
bool archiveIsCached(std::string_view path);

}  // namespace varnix
