// Naming and making thumbnail files.

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "catalogue/archive.hpp"
#include "catalogue/scale_box.hpp"
#include "catalogue/thumb.hpp"
#include "core/files.hpp"
#include "core/paths.hpp"
#include "platform/digest.hpp"
#include "platform/platform.hpp"
#include "platform/process_id.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Picture entries are read whole before decoding; beyond this they are
// refused. Compressed pictures within the pixel limit stay far below it (the
// raw pixels of the largest allowed picture take 320 MB).
constexpr uint64_t kPictureReadLimit = 512ull << 20;

// Reads a picture entry whole, checking its header as soon as the first bytes
// are in, so that a picture announcing too many pixels is never read on.
std::expected<std::string, std::string> readPictureEntry(const std::shared_ptr<const Archive>& archive,
                                                         const ZipEntry& entry) {
  auto stream = openEntry(archive, entry);
  if (!stream) return std::unexpected(stream.error());
  std::string data;
  data.reserve(std::min<uint64_t>(entry.Size, kMetadataReadLimit));
  bool headerChecked = false;
  std::vector<char> buffer(64 << 10);
  for (;;) {
    auto n = stream->read(buffer.data(), buffer.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    if (data.size() + *n > kPictureReadLimit)
      return std::unexpected(fmt::format("{}: picture larger than {} bytes", entry.Name, kPictureReadLimit));
    data.append(buffer.data(), *n);
    if (headerChecked) continue;
    auto header = probePictureHeader(data, false);
    if (!header) return std::unexpected(header.error());
    if (!*header) continue;
    if (auto size = checkPictureSize(**header, entry.Name); !size) return std::unexpected(size.error());
    headerChecked = true;
  }
  return data;
}

}  // namespace

fs::path thumbDir() {
  fs::path dir = cacheDir() / "thumbs";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

int64_t archiveStamp(const fs::path& archivePath) {
  std::error_code ec;
  const auto size = fs::file_size(archivePath, ec);
  if (ec) return 0;
  const auto modified = fs::last_write_time(archivePath, ec);
  if (ec) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::file_clock::to_sys(modified).time_since_epoch())
                      .count();
  return static_cast<int64_t>(size) ^ static_cast<int64_t>(ns);
}

std::string thumbKey(const std::string& archivePath, const std::string& entryName, int width) {
  const std::string text = fmt::format("{}|{}|{}|{}", archivePath, entryName, archiveStamp(archivePath), width);
  const auto digest = platform::sha1(text);
  std::string hex;
  hex.reserve(2 * digest.size());
  for (unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

std::expected<Picture, std::string> thumbnailPicture(std::string_view bytes, std::string_view name, int width) {
  auto header = probePictureHeader(bytes, true);
  if (!header) return std::unexpected(header.error());
  if (auto size = checkPictureSize(**header, name); !size) return std::unexpected(size.error());
  // The picture is decoded at full size. libjpeg's scaled decoding would be
  // quicker, but its block averages differ from the sparse samples of the box
  // filter by up to a few dozen levels at sharp edges.
  auto picture = (*header)->format == PictureFormat::Jpeg ? decodeJpeg(bytes) : decodePng(bytes);
  if (!picture) return std::unexpected(picture.error());
  return scaleBox(*picture, width);
}

std::expected<std::string, std::string> thumbnailJpeg(std::string_view bytes, std::string_view name, int width) {
  auto picture = thumbnailPicture(bytes, name, width);
  if (!picture) return std::unexpected(picture.error());
  return encodeJpeg(*picture, kThumbQuality);
}

std::expected<void, std::string> makeThumb(const std::string& archivePath, const std::string& entryName, int width,
                                           const fs::path& target) {
  auto archive = OpenArchive(archivePath);
  if (!archive) return std::unexpected(archive.error());
  const ZipEntry* entry = (*archive)->find(entryName);
  if (!entry) return std::unexpected("file does not exist");
  auto bytes = readPictureEntry(*archive, *entry);
  if (!bytes) return std::unexpected(bytes.error());
  auto jpeg = thumbnailJpeg(*bytes, entryName, width);
  if (!jpeg) return std::unexpected(jpeg.error());

  fs::path temporary = target;
  temporary += ".tmp" + std::to_string(platform::currentProcessId());
  std::error_code ec;
  if (auto written = writeFileDirect(temporary, *jpeg, 0666); !written) {
    fs::remove(temporary, ec);
    return std::unexpected(written.error());
  }
  if (auto replaced = platform::replaceFile(temporary, target); !replaced) {
    fs::remove(temporary, ec);
    return std::unexpected(replaced.error());
  }
  return {};
}

}  // namespace varnix
