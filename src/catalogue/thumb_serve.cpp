// Answering thumbnail requests: the file when it exists, else one maker per
// name with at most four makers at a time, else the full picture.
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <unordered_map>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "catalogue/thumb.hpp"
#include "catalogue/catalogue_api.hpp"
#include "catalogue/thumb_cache.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/static_files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr int kFullPictureSeconds = 86400;
constexpr int kThumbFileSeconds = 604800;

// Thumbnails being made, by name; the others asking for one wait on its future.
struct InFlight {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_future<void>> makers;
};
InFlight& inFlight() {
  static InFlight table;
  return table;
}

std::counting_semaphore<kThumbMakerSlots>& makerSlots() {
  static std::counting_semaphore<kThumbMakerSlots> slots(kThumbMakerSlots);
  return slots;
}

std::atomic<uint64_t> madeCount{0};
std::atomic<uint64_t> failedCount{0};
std::atomic<int> activeMakers{0};
std::atomic<int> peakMakers{0};

// Holds one maker slot for its lifetime.
class MakerSlot {
 public:
  MakerSlot() {
    makerSlots().acquire();
    const int now = activeMakers.fetch_add(1) + 1;
    int peak = peakMakers.load();
    while (now > peak && !peakMakers.compare_exchange_weak(peak, now)) {
    }
  }
  ~MakerSlot() {
    activeMakers.fetch_sub(1);
    makerSlots().release();
  }
  MakerSlot(const MakerSlot&) = delete;
  MakerSlot& operator=(const MakerSlot&) = delete;
};

// Ends this request's turn as the maker of `key` on every way out: the name
// leaves the table and the waiting requests are woken.
class MakerTurn {
 public:
  explicit MakerTurn(std::string key) : key_(std::move(key)) {}
  ~MakerTurn() {
    {
      std::lock_guard guard(inFlight().lock);
      inFlight().makers.erase(key_);
    }
    done_.set_value();
  }
  MakerTurn(const MakerTurn&) = delete;
  MakerTurn& operator=(const MakerTurn&) = delete;
  std::shared_future<void> future() { return done_.get_future().share(); }

 private:
  std::string key_;
  std::promise<void> done_;
};

// "Mon, 02 Jan 2006 15:04:05 GMT"
std::string httpDate(fs::file_time_type modified) {
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(modified));
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)));
}

void serveFullPicture(Response& res, const Request& req, const std::string& archivePath,
                      const std::string& entryName) {
  serveZipEntry(res, req, archivePath, entryName, kFullPictureSeconds);
}

}  // namespace

bool serveThumbFile(Response& res, const Request& req, const fs::path& file) {
  std::error_code ec;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return false;
  auto data = readFile(file);
  if (!data || data->empty()) return false;
  res.headers.set("Content-Type", "image/jpeg");
  res.headers.set("Cache-Control", "max-age=" + std::to_string(kThumbFileSeconds));
  const std::string lastModified = httpDate(modified);
  res.headers.set("Last-Modified", lastModified);
  // Browsers send back the Last-Modified text they were given; the file has
  // not changed when it still matches.
  if (req.header("If-Modified-Since") == lastModified && req.header("Range").empty()) {
    res.status = 304;
    res.body.clear();
    return true;
  }
  serveContent(req, res, file.string(), std::move(*data));
  return true;
}

void serveZipThumbIn(const fs::path& dir, Response& res, const Request& req, const std::string& archivePath,
                     const std::string& entryName, int width, uint64_t cacheLimitBytes) {
  if (width < kThumbMinWidth || width > kThumbMaxWidth) return serveFullPicture(res, req, archivePath, entryName);

  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string key = thumbKey(archivePath, entryName, width);
  const fs::path file = dir / (key + ".jpg");
  if (serveThumbFile(res, req, file)) return noteThumbUsed(dir, file);

  std::unique_ptr<MakerTurn> turn;
  std::shared_future<void> otherMaker;
  {
    std::lock_guard guard(inFlight().lock);
    auto& makers = inFlight().makers;
    if (auto it = makers.find(key); it != makers.end()) {
      otherMaker = it->second;
    } else {
      turn = std::make_unique<MakerTurn>(key);
      makers.emplace(key, turn->future());
    }
  }
  if (!turn) {
    otherMaker.wait();
    if (!serveThumbFile(res, req, file)) serveFullPicture(res, req, archivePath, entryName);
    return;
  }

  std::expected<void, std::string> made;
  {
    MakerSlot slot;
    made = makeThumb(archivePath, entryName, width, file);
  }
  if (made) {
    madeCount.fetch_add(1);
    noteThumbMade(dir, file, cacheLimitBytes);
  } else {
    failedCount.fetch_add(1);
    logf("thumbnail: {} in {}: {}", entryName, archivePath, made.error());
  }
  if (!made || !serveThumbFile(res, req, file)) serveFullPicture(res, req, archivePath, entryName);
}

void serveZipThumb(Response& res, const Request& req, const std::string& archivePath, const std::string& entryName,
                   int width) {
  if (width < kThumbMinWidth || width > kThumbMaxWidth) return serveFullPicture(res, req, archivePath, entryName);
  // Widths are rounded up to a short list: a picture has a dozen thumbnails at most.
  serveZipThumbIn(thumbDir(), res, req, archivePath, entryName, thumbWidthFor(width), thumbCacheLimit());
}

ThumbStats thumbStats() { return {madeCount.load(), failedCount.load(), peakMakers.load()}; }

}  // namespace varnix
