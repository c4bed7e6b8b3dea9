/*
 * Writes and reads whole files through the platform layer. The safe write goes to a neighbouring
 * temporary file first and falls back to writing in place.
 */
#include "core/files.hpp"

#include <system_error>
#include <thread>

#include "platform/platform.hpp"

namespace varnix {

FileResult writeFileDirect(const std::filesystem::path& path, std::string_view data, mode_t mode) {
  return platform::writeWholeFile(path, data, mode, false);
}

FileResult writeFileSafe(const std::filesystem::path& path, std::string_view data, mode_t mode) {
  // A private file stays private on the direct-write way too.
  const mode_t directMode = (mode & 077) == 0 ? mode : 0644;
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  auto written = platform::writeWholeFile(tmp, data, mode, true);
  if (!written) {
    std::error_code ec;
    // No temporary file means it could not be created, so the path is written directly. If one
    // exists, the write broke off midway: it is removed and the old file stays.
    if (!std::filesystem::exists(tmp, ec)) return writeFileDirect(path, data, directMode);
    std::filesystem::remove(tmp, ec);
    return written;
  }
  for (int attempt = 1; attempt <= 6; ++attempt) {
    if (platform::replaceFile(tmp, path)) return {};
    // Six tries have five pauses, half a second in total.
    if (attempt < 6) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  return writeFileDirect(path, data, directMode);
}

std::expected<std::string, std::string> readFile(const std::filesystem::path& path) {
  return platform::readWholeFile(path);
}

}  // namespace varnix
