// Zip archives from bytes: opening and reading every entry, whole and
// streamed, must fail with errors, never crash or exhaust memory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/archive.hpp"

namespace {
// Small enough to keep runs fast; what matters is that limits hold.
constexpr uint64_t kLimit = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto archive = varnix::openArchiveFromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.zip");
  if (!archive) return 0;
  const auto& a = *archive;
  for (const varnix::ZipEntry& entry : a->entries) {
    if (!a->find(entry.Name)) std::abort();  // every entry is reachable by its own name
    const auto whole = varnix::readZipFile(*a, entry, kLimit);
    if (whole && whole->size() > kLimit) std::abort();

    auto stream = varnix::openEntry(a, entry);
    if (!stream) continue;
    char buffer[4096];
    uint64_t total = 0;
    while (total <= kLimit) {
      const auto n = stream->read(buffer, sizeof buffer);
      if (!n || *n == 0) break;
      total += *n;
    }
  }
  (void)a->Read("levels/x/info.json");
  (void)a->Key();
  return 0;
}
