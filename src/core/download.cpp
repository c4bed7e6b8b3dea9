/*
 * Streams a link's body into a part file, hashing it on the way if a checksum was given, and moves
 * the file over the target once it has passed the checks. Errors after the part file is created go
 * through one lambda that closes and deletes it. The target is touched only by the last step.
 */
#include "core/download.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <system_error>

#include "core/http_client.hpp"
#include "core/settings_api.hpp"
#include "platform/platform.hpp"
#include "platform/process_id.hpp"
#include "platform/digest.hpp"

namespace varnix {

namespace {

std::filesystem::path partFileFor(const std::filesystem::path& target) {
  static std::atomic<uint64_t> counter{0};
  auto part = target;
  part += fmt::format(".{}-{}.part", platform::currentProcessId(), counter.fetch_add(1));
  return part;
}

std::string hex(const unsigned char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += fmt::format("{:02x}", bytes[i]);
  return out;
}

}  // namespace

std::string userAgent() { return std::string("Varnix-Launcher/") + kAppVersion; }

std::expected<void, std::string> download(const std::string& link, const std::filesystem::path& target,
                                          const DownloadProgress& progress, const DownloadOptions& options) {
  const auto part = partFileFor(target);
  auto file = platform::OutputFile::create(part, 0666);
  if (!file) return std::unexpected(file.error());
  platform::Sha256 sha;
  std::string writeError;
  auto fail = [&](std::string message) -> std::expected<void, std::string> {
    file = std::unexpected(std::string());  // closes the file before it is removed
    std::error_code ec;
    std::filesystem::remove(part, ec);
    return std::unexpected(std::move(message));
  };

  HttpClientRequest req{.url = link,
                        .headers = {{"User-Agent", userAgent()}},
                        .timeout = options.timeout,
                        .httpsOnly = options.httpsOnly,
                        .stallTimeout = std::chrono::seconds(60),
                        .maxBody = options.maxBytes};
  const bool check = !options.sha256.empty();  // hashing costs a sixth of the time on a fast link
  req.onBody = [&](std::string_view chunk) {
    if (check) sha.update(chunk);
    if (auto w = file->write(chunk); !w) {
      writeError = w.error();
      return false;
    }
    return true;
  };
  if (progress) {
    req.onProgress = [&](int64_t received, int64_t total) {
      if (total > 0) progress(static_cast<double>(received) / static_cast<double>(total));
    };
  }
  auto res = httpRequest(req);
  // A failed write is reported first, since it names the cause while the request's own result
  // would only reflect the stopped transfer.
  if (!writeError.empty()) return fail(writeError);
  if (!res) {
    if (res.error() == kBodyTooLarge) return fail("Download zu groß");
    return fail(res.error());
  }
  // Whatever body came with another status is thrown away with the part file.
  if (res->status != 200) return fail(fmt::format("Download fehlgeschlagen (HTTP {})", res->status));
  // The file must be finished before it is moved, so that a late write error still leaves the old
  // target in place.
  if (auto done = file->finish(); !done) return fail(done.error());
  if (check) {
    const auto digest = sha.finish();
    // The comparison is exact text, so an upper-case checksum never matches.
    if (hex(digest.data(), digest.size()) != options.sha256) return fail("Download beschädigt (Prüfsumme stimmt nicht)");
  }
  if (auto moved = platform::replaceFile(part, target); !moved) return fail(moved.error());
  return {};
}

}  // namespace varnix
