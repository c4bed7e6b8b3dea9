#pragma once
// Thumbnails of the level and vehicle pictures inside the game's archives.
//
// The window shows many pictures at small sizes, so the picture endpoints take
// a width and answer with a JPEG of that width, made once and kept in the
// thumbnail folder under a name that changes when the archive changes. At
// most four thumbnails are made at a time; concurrent requests for the same
// one wait for a single maker. Whatever goes wrong, the full picture is sent.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/picture.hpp"
#include "core/http.hpp"

namespace varnix {

inline constexpr int kThumbMinWidth = 32;
inline constexpr int kThumbMaxWidth = 1600;
inline constexpr int kThumbQuality = 84;
inline constexpr int kThumbMakerSlots = 4;

// "thumbs" in the cache folder, created on every call.
std::filesystem::path thumbDir();

// The archive file's size XOR its modification time in Unix nanoseconds;
// 0 when the file cannot be examined.
int64_t archiveStamp(const std::filesystem::path& archivePath);

// The 40 lower-case hex digits of SHA-1("<archive>|<entry>|<stamp>|<width>").
std::string thumbKey(const std::string& archivePath, const std::string& entryName, int width);

// Decodes a JPEG or PNG and scales it to the thumbnail of `width` (no
// enlargement). The header is checked before any decoding; `name` names the
// picture in error messages.
std::expected<Picture, std::string> thumbnailPicture(std::string_view bytes, std::string_view name, int width);

// thumbnailPicture encoded as the thumbnail JPEG.
std::expected<std::string, std::string> thumbnailJpeg(std::string_view bytes, std::string_view name, int width);

// Makes one thumbnail file of an archive entry: written to target +
// ".tmp<pid>", then renamed over the target.
std::expected<void, std::string> makeThumb(const std::string& archivePath, const std::string& entryName, int width,
                                           const std::filesystem::path& target);

// Sends an existing, non-empty thumbnail file (a week's caching, conditional
// requests on its modification time, byte ranges); false when there is none.
bool serveThumbFile(Response& res, const Request& req, const std::filesystem::path& file);

// Answers with the thumbnail of an archive picture, making it when needed, or
// with the full picture (a day's caching) when the width is outside 32..1600
// or no thumbnail can be made. The width is rounded up to the next of a
// dozen fixed widths (thumb_cache.hpp), and the folder kept within its cap.
void serveZipThumb(Response& res, const Request& req, const std::string& archivePath, const std::string& entryName,
                   int width);

// serveZipThumb at exactly `width`, with the thumbnails kept in `dir`, which
// holds at most `cacheLimitBytes` (least recently used files go first).
void serveZipThumbIn(const std::filesystem::path& dir, Response& res, const Request& req,
                     const std::string& archivePath, const std::string& entryName, int width,
                     uint64_t cacheLimitBytes = UINT64_MAX);

// Counts of the thumbnail requests since the start of the process, for
// diagnostics and tests.
struct ThumbStats {
  uint64_t made = 0;    // thumbnail files written
  uint64_t failed = 0;  // makers that gave up (the full picture was sent)
  int peakMakers = 0;   // most makers ever at work at the same time
};
ThumbStats thumbStats();

}  // namespace varnix
