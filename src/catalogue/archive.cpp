/*
 * Opens zip archives through libzip, indexes their entries by normalised name and hands out entry
 * contents whole or piece by piece. A path is checked by statFile, opened by openFile and indexed
 * by openOver; bytes in memory go to openOver directly. OpenArchive puts a process-wide map in
 * front of that route, and the sweep and closeArchive take archives out of the map again. Two
 * kinds of lock are in play: the cache lock guards the map and the last-use times, while each
 * archive has its own reader lock for entry access. Archives are shared by reference count, so
 * leaving the map does not close one that a task or an EntryStream still holds.
 */
#include "catalogue/archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/path_text.hpp"
#include "platform/stdio_file.hpp"

namespace varnix {

// libzip's archive handle is not safe for use by several tasks at once (its
// entry readers share the file position), so every call on it takes `lock`.
// Entry readers seek before each read, so readers of different entries may
// take turns chunk by chunk.
struct ZipReader {
  // Stays null until openOver succeeds, so a reader dropped after a failed open has nothing to
  // discard.
  zip_t* za = nullptr;
  std::mutex lock;
  // libzip reads straight from this buffer without copying it, so it must not change or move while
  // `za` is open.
  std::string bytes;  // the data of an archive opened from memory

  // No lock is needed, because the last owner is gone by now. The body runs before the members are
  // destroyed, so `bytes` still exists while libzip lets go of it. Discarding closes the archive
  // without writing anything back.
  ~ZipReader() {
    if (za) zip_discard(za);
  }
};

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;

constexpr auto kIdleLimit = std::chrono::seconds(90);
constexpr auto kSweepInterval = std::chrono::seconds(30);
constexpr size_t kReadChunk = 64 * 1024;
// libzip's own text for data that is no zip archive.
constexpr const char* kNotZip = "Not a zip archive";

// Bytes outside A-Z pass unchanged, so multi-byte UTF-8 letters stay intact and the result does
// not depend on the locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal takes its length from `a` alone and would run
  // past a shorter `b`.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Copies the message before finishing the error, since the text may belong to the error object.
// The caller must not finish it a second time.
std::string errorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

struct ArchiveCache {
  std::mutex lock;
  // std::less<> allows lookups by string_view without building a string. Keys are compared
  // exactly, so two spellings of one path are two entries.
  std::map<std::string, std::shared_ptr<Archive>, std::less<>> byPath;
};

// Never destroyed: the sweeper may still run while the process ends.
ArchiveCache& cache() {
  static auto* instance = new ArchiveCache;
  return *instance;
}

struct FileStamp {
  int64_t size = 0;
  system_clock::time_point mod;
};

// The time is converted to the system clock's own resolution, so that OpenArchive can compare it
// directly with the Mod of a cached archive.
std::expected<FileStamp, std::string> statFile(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::unexpected(fmt::format("stat {}: {}", path, ec.message()));
  const auto time = fs::last_write_time(path, ec);
  if (ec) return std::unexpected(fmt::format("stat {}: {}", path, ec.message()));
  return FileStamp{static_cast<int64_t>(size),
                   std::chrono::time_point_cast<system_clock::duration>(std::chrono::file_clock::to_sys(time))};
}

// Reads the directory over `source` (taken over, also on failure) and
// builds the entry index.
std::expected<std::shared_ptr<Archive>, std::string> openOver(zip_source_t* source,
                                                              std::unique_ptr<ZipReader> reader) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!za) {
    // A failed open leaves the source with us; freeing it also closes the file beneath it. After
    // success the source belongs to `za`.
    zip_source_free(source);
    return std::unexpected(errorText(&error));
  }
  zip_error_fini(&error);
  reader->za = za;

  auto archive = std::make_shared<Archive>();
  archive->R = std::move(reader);
  // The calls on `za` here go without the reader lock because no other task can see the archive
  // yet.
  const zip_int64_t count = zip_get_num_entries(za, 0);
  archive->entries.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that cannot be described is skipped, so a position in `entries` may differ from the
    // directory index. If index 1 of 0, 1, 2 fails, entries[1] has Index 2. The raw flag keeps the
    // name's bytes as stored, without conversion.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    ZipEntry entry;
    entry.Name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    entry.Index = static_cast<uint64_t>(i);
    entry.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // The position is taken before the push, so it is that of the entry about to be added. Of two
    // names that normalise alike, both stay in `entries`, but a lookup finds the later one.
    archive->idx[normEntry(entry.Name)] = archive->entries.size();
    archive->entries.push_back(std::move(entry));
  }
  return archive;
}

std::expected<std::shared_ptr<Archive>, std::string> openFile(const std::string& path, const FileStamp& stamp) {
  // An empty file is no zip archive, although libzip would take it for an empty one.
  if (stamp.size == 0) return std::unexpected(fmt::format("{}: {}", path, kNotZip));
  zip_error_t error;
  zip_error_init(&error);
  // Through a stream of our own, which lets an install replace the file while
  // it is open here on every system.
  std::FILE* file = platform::openStdioFile(pathFromUtf8(path), "rb");
  if (!file) return std::unexpected(fmt::format("{}: Can't open file: {}", path, std::strerror(errno)));
  zip_source_t* source = zip_source_filep_create(file, 0, stamp.size, &error);
  if (!source) {
    // Without a source nobody else owns the stream yet, so it is closed here. Once the source
    // exists, it closes the stream itself.
    std::fclose(file);
    return std::unexpected(fmt::format("{}: {}", path, errorText(&error)));
  }
  zip_error_fini(&error);
  auto archive = openOver(source, std::make_unique<ZipReader>());
  if (!archive) return std::unexpected(fmt::format("{}: {}", path, archive.error()));
  (*archive)->Path = path;
  (*archive)->Size = stamp.size;
  (*archive)->Mod = stamp.mod;
  return archive;
}

std::string readerError(zip_file_t* file) { return zip_file_strerror(file); }

// `size` is the announced size when the entry is refused up front, or the number of bytes read so
// far when the data overran the limit.
std::string refuse(const Archive& archive, const ZipEntry& entry, uint64_t size, uint64_t maxBytes) {
  logf("archive: {}: refusing entry {} of {} bytes (limit {})", archive.Path, entry.Name, size, maxBytes);
  return fmt::format("{}: entry too large ({} bytes, limit {})", entry.Name, size, maxBytes);
}

}  // namespace

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// ZipReader type.
Archive::Archive() = default;
Archive::~Archive() = default;

std::string normEntry(std::string_view name) {
  std::string out(name);
  // Must come before the check for a leading slash, so that a leading backslash is removed too.
  // Only one is taken: "//a" becomes "/a".
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.starts_with('/')) out.erase(0, 1);
  std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
  return out;
}

// The result points into `entries` and is valid only as long as the archive is held.
const ZipEntry* Archive::find(std::string_view name) const {
  const auto it = idx.find(normEntry(name));
  return it == idx.end() ? nullptr : &entries[it->second];
}

std::expected<std::string, std::string> Archive::Read(std::string_view name, uint64_t maxBytes) const {
  const ZipEntry* entry = find(name);
  if (!entry) return std::unexpected(std::string("file does not exist"));
  return readZipFile(*this, *entry, maxBytes);
}

// Part seconds are rounded down: "a.zip" with 100 bytes, modified 12.9 s after the epoch, gives
// "a.zip|100|12". An archive from memory keeps the default time and so ends in "|0".
std::string Archive::Key() const {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(Mod).time_since_epoch().count();
  return fmt::format("{}|{}|{}", Path, Size, seconds);
}

std::expected<std::shared_ptr<const Archive>, std::string> OpenArchive(const std::string& path) {
  ArchiveCache& c = cache();
  // Held through the stat and the open, so two tasks asking for the same new path share one
  // archive instead of opening it twice. Other users of the cache wait meanwhile.
  std::lock_guard lock(c.lock);
  const auto stamp = statFile(path);
  if (!stamp) return std::unexpected(stamp.error());
  if (const auto it = c.byPath.find(path); it != c.byPath.end()) {
    if (it->second->Size == stamp->size && it->second->Mod == stamp->mod) {
      it->second->used = steady_clock::now();
      return it->second;
    }
    // The old entry has to go before the emplace below, which would otherwise leave it in place.
    // If reopening then fails, the path is simply no longer cached.
    c.byPath.erase(it);  // replaced on disk; tasks holding the old one keep it until they let go
  }
  auto archive = openFile(path, *stamp);
  if (!archive) return std::unexpected(archive.error());
  (*archive)->used = steady_clock::now();
  c.byPath.emplace(path, *archive);
  return *archive;
}

std::expected<void, std::string> OpenArchiveNoCache(const std::string& path) {
  const auto stamp = statFile(path);
  if (!stamp) return std::unexpected(stamp.error());
  const auto archive = openFile(path, *stamp);
  if (!archive) return std::unexpected(archive.error());
  return {};
}

std::expected<std::shared_ptr<const Archive>, std::string> openArchiveUncached(const std::string& path) {
  const auto stamp = statFile(path);
  if (!stamp) return std::unexpected(stamp.error());
  auto archive = openFile(path, *stamp);
  if (!archive) return std::unexpected(archive.error());
  return std::shared_ptr<const Archive>(std::move(*archive));
}

std::expected<std::shared_ptr<const Archive>, std::string> openArchiveFromBytes(std::string bytes,
                                                                               std::string name) {
  if (bytes.empty()) return std::unexpected(fmt::format("{}: {}", name, kNotZip));
  auto reader = std::make_unique<ZipReader>();
  reader->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(reader->bytes.data(), reader->bytes.size(), 0, &error);
  if (!source) return std::unexpected(fmt::format("{}: {}", name, errorText(&error)));
  zip_error_fini(&error);
  // Taken now because the next line moves `reader` away. That move passes on only the pointer, so
  // the buffer libzip refers to stays where it is.
  const int64_t size = static_cast<int64_t>(reader->bytes.size());
  auto archive = openOver(source, std::move(reader));
  if (!archive) return std::unexpected(fmt::format("{}: {}", name, archive.error()));
  (*archive)->Path = std::move(name);
  (*archive)->Size = size;
  return *archive;
}

std::expected<std::string, std::string> readZipFile(const Archive& archive, const ZipEntry& entry,
                                                    uint64_t maxBytes) {
  if (entry.Size > maxBytes) return std::unexpected(refuse(archive, entry, entry.Size, maxBytes));
  ZipReader& r = *archive.R;
  zip_file_t* file;
  {
    std::lock_guard lock(r.lock);
    file = zip_fopen_index(r.za, entry.Index, 0);
    // The message belongs to the shared archive handle, so it is copied while the lock is still
    // held.
    if (!file) return std::unexpected(std::string(zip_strerror(r.za)));
  }
  std::string out;
  // The announced size comes from the file itself, so it is only a hint for the reservation and is
  // capped.
  out.reserve(static_cast<size_t>(std::min(entry.Size, kMetadataReadLimit)));
  std::string failure;
  for (;;) {
    const size_t have = out.size();
    out.resize(have + kReadChunk);
    // Locked anew for each chunk, so other tasks can read from the same archive between the chunks
    // of a long entry.
    std::lock_guard lock(r.lock);
    const zip_int64_t n = zip_fread(file, out.data() + have, kReadChunk);
    // Cuts the buffer back to what arrived; an error result of -1 counts as no bytes.
    out.resize(have + static_cast<size_t>(std::max<zip_int64_t>(n, 0)));
    if (n < 0) {
      failure = readerError(file);
      break;
    }
    if (n == 0) break;
    // Checked after the chunk is added, so the buffer can exceed the limit by at most one chunk.
    // With a limit of 100000, a first full chunk of 65536 passes and a second one makes 131072,
    // which is refused. Exactly maxBytes is accepted.
    if (out.size() > maxBytes) {  // the directory understated the size
      failure = refuse(archive, entry, out.size(), maxBytes);
      break;
    }
  }
  {
    std::lock_guard lock(r.lock);
    zip_fclose(file);
  }
  if (!failure.empty()) return std::unexpected(failure);
  return out;
}

EntryStream::EntryStream(std::shared_ptr<const Archive> archive, const ZipEntry* entry, void* file)
    : archive_(std::move(archive)), entry_(entry), file_(file) {}

EntryStream::EntryStream(EntryStream&& other) noexcept
    : archive_(std::move(other.archive_)), entry_(other.entry_), file_(std::exchange(other.file_, nullptr)) {}

EntryStream& EntryStream::operator=(EntryStream&& other) noexcept {
  if (this != &other) {
    // Must precede the assignment of archive_, since closing needs the lock of the archive the old
    // entry belongs to.
    close();
    archive_ = std::move(other.archive_);
    entry_ = other.entry_;
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

EntryStream::~EntryStream() { close(); }

void EntryStream::close() {
  // A moved-from stream has a null file_ and leaves here, before its equally empty archive_ would
  // be used.
  if (!file_) return;
  std::lock_guard lock(archive_->R->lock);
  zip_fclose(static_cast<zip_file_t*>(file_));
  file_ = nullptr;
}

std::expected<size_t, std::string> EntryStream::read(char* buffer, size_t capacity) {
  if (!file_) return std::unexpected(std::string("entry is closed"));
  std::lock_guard lock(archive_->R->lock);
  auto* file = static_cast<zip_file_t*>(file_);
  const zip_int64_t n = zip_fread(file, buffer, capacity);
  if (n < 0) return std::unexpected(readerError(file));
  return static_cast<size_t>(n);
}

std::expected<EntryStream, std::string> openEntry(std::shared_ptr<const Archive> archive, const ZipEntry& entry) {
  ZipReader& r = *archive->R;
  std::lock_guard lock(r.lock);
  zip_file_t* file = zip_fopen_index(r.za, entry.Index, 0);
  if (!file) return std::unexpected(std::string(zip_strerror(r.za)));
  // The stream keeps the address of `entry`, not a copy. An element of the archive's own `entries`
  // lives long enough, because the stream shares ownership of the archive.
  return EntryStream(std::move(archive), &entry, file);
}

void closeArchive(std::string_view path) {
  ArchiveCache& c = cache();
  std::lock_guard lock(c.lock);
  // Goes through the whole map, as several spellings of one path, such as "Mods/A.zip" and
  // "mods/a.zip", may be cached side by side.
  std::erase_if(c.byPath, [&](const auto& item) { return equalsIgnoringCase(item.first, path); });
}

size_t sweepArchiveCache(steady_clock::time_point now) {
  ArchiveCache& c = cache();
  std::lock_guard lock(c.lock);
  // Only OpenArchive renews `used`; reading entries does not. An archive held for a long task can
  // thus leave the cache, and the next OpenArchive opens a second one. An idle time of exactly 90
  // s is still kept.
  return std::erase_if(c.byPath, [&](const auto& item) { return now - item.second->used > kIdleLimit; });
}

void startArchiveSweeper() {
  static std::once_flag started;
  std::call_once(started, [] {
    // Detached because the loop never ends and could not be joined.
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(kSweepInterval);
        sweepArchiveCache(steady_clock::now());
      }
    }).detach();
  });
}

bool archiveIsCached(std::string_view path) {
  ArchiveCache& c = cache();
  std::lock_guard lock(c.lock);
  return c.byPath.contains(path);
}

}  // namespace varnix
