#pragma once
// The one file download of the launcher: mods, the server program, updates.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace varnix {

struct DownloadOptions {
  std::chrono::milliseconds timeout{600000};  // the whole transfer
  bool httpsOnly = false;                     // the link and every redirect
  int64_t maxBytes = 0;                       // 0: no cap but the time-out
  std::string sha256;                         // lower-case hex; when set, the file must match
};

// Progress from 0 to 1; never called while the length is unknown.
using DownloadProgress = std::function<void(double)>;

// Fetches `link` into `target`. The body goes to a private ".part" file beside
// the target, is flushed to the disk and then put in the target's place in one
// step, so a failed or cancelled download leaves an older target untouched and
// two downloads of the same name never share a temporary file.
std::expected<void, std::string> download(const std::string& link, const std::filesystem::path& target,
                                          const DownloadProgress& progress, const DownloadOptions& options = {});

// The User-Agent of every request the launcher makes.
std::string userAgent();

}  // namespace varnix
