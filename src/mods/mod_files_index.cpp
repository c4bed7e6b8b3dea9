/*
 * Keeps the file lists of scanned archives in two places: a binary file that outlives the program,
 * and a shared pointer in memory to the latest scan. listArchiveFiles makes a list, saveFileIndex
 * writes the lists as length-prefixed fields, and loadFileIndex reads the same fields back in the
 * same order. A change to that order or to the hash needs a new format number in kMagic, or old
 * files would be misread.
 */
#include "mods/mod_files_index.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "catalogue/archive.hpp"
#include "core/files.hpp"

namespace varnix {

namespace {

// "VRNXFILES" and a format number; a file of another format is read as empty.
constexpr std::string_view kMagic = "VRNXFILES1\n";

// Stored in the machine's own byte order, which Reader copies back unchanged.
void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, std::string_view s) {
  putU32(out, static_cast<uint32_t>(s.size()));
  out.append(s);
}

// Reads from a byte buffer; any read past the end marks the whole read as failed.
struct Reader {
  std::string_view data;
  bool failed = false;

  bool take(void* to, size_t n) {
    // The failure sticks: after one short read the later ones fail too, so a caller may check
    // `failed` once at the end.
    if (failed || data.size() < n) return !(failed = true);
    std::memcpy(to, data.data(), n);
    data.remove_prefix(n);
    return true;
  }
  // Gives 0 when the read fails, so a count missing from a cut-off file starts no loop.
  uint32_t u32() {
    uint32_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::string text() {
    const uint32_t n = u32();
    if (failed || data.size() < n) {
      failed = true;
      return {};
    }
    std::string s(data.substr(0, n));
    data.remove_prefix(n);
    return s;
  }
};

std::mutex publishedLock;
std::shared_ptr<const ScanFiles>& published() {
  static std::shared_ptr<const ScanFiles> files;
  return files;
}

}  // namespace

// The product wraps at 64 bits, which unsigned arithmetic defines. `unsigned char` keeps bytes
// above 127 from being sign-extended, which would give other hashes than the stored ones.
uint64_t entryHash(std::string_view normalised) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : normalised) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

ArchiveFiles listArchiveFiles(const Archive& archive, bool game) {
  ArchiveFiles files;
  for (const ZipEntry& e : archive.entries) {
    if (e.Name.empty() || e.Name.back() == '/' || e.Name.back() == '\\') continue;  // a folder
    if (game) {
      files.Hashes.push_back(entryHash(normEntry(e.Name)));
    } else {
      files.Names.push_back(e.Name);
    }
  }
  // unique only drops equal neighbours, so the hashes have to be sorted first.
  std::sort(files.Hashes.begin(), files.Hashes.end());
  files.Hashes.erase(std::unique(files.Hashes.begin(), files.Hashes.end()), files.Hashes.end());
  return files;
}

FileIndexCache loadFileIndex(const std::filesystem::path& file) {
  auto bytes = readFile(file);
  if (!bytes || !std::string_view(*bytes).starts_with(kMagic)) return {};
  Reader r{std::string_view(*bytes).substr(kMagic.size())};
  FileIndexCache cache;
  const uint32_t count = r.u32();
  for (uint32_t i = 0; i < count && !r.failed; ++i) {
    std::string path = r.text();
    ArchiveFiles files;
    files.Key = r.text();
    const uint32_t names = r.u32();
    // Never more items than bytes left: a damaged count cannot reserve memory.
    if (names > r.data.size()) return {};
    files.Names.reserve(names);
    for (uint32_t n = 0; n < names && !r.failed; ++n) files.Names.push_back(r.text());
    const uint32_t hashes = r.u32();
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 20 bytes
    // left, 2 hashes pass and 3 are refused.
    if (hashes > r.data.size() / sizeof(uint64_t)) return {};
    files.Hashes.resize(hashes);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (hashes > 0) r.take(files.Hashes.data(), hashes * sizeof(uint64_t));
    if (!r.failed) cache.insert_or_assign(std::move(path), std::move(files));
  }
  // One bad entry discards the good ones before it as well; the caller gets the whole cache or an
  // empty one.
  if (r.failed) return {};
  return cache;
}

std::expected<void, std::string> saveFileIndex(const std::filesystem::path& file,
                                               const std::vector<IndexedArchive>& archives) {
  std::string out(kMagic);
  putU32(out, static_cast<uint32_t>(archives.size()));
  for (const IndexedArchive& a : archives) {
    putText(out, *a.path);
    putText(out, a.files->Key);
    putU32(out, static_cast<uint32_t>(a.files->Names.size()));
    for (const std::string& name : a.files->Names) putText(out, name);
    putU32(out, static_cast<uint32_t>(a.files->Hashes.size()));
    out.append(reinterpret_cast<const char*>(a.files->Hashes.data()), a.files->Hashes.size() * sizeof(uint64_t));
  }
  auto written = writeFileSafe(file, out, 0644);
  if (!written) return std::unexpected(written.error());
  return {};
}

void publishScanFiles(std::shared_ptr<const ScanFiles> files) {
  std::lock_guard lock(publishedLock);
  published() = std::move(files);
}

// The returned copy keeps its lists alive even if a newer scan is published meanwhile.
std::shared_ptr<const ScanFiles> latestScanFiles() {
  std::lock_guard lock(publishedLock);
  return published();
}

}  // namespace varnix
