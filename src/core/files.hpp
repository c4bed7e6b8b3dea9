#pragma once
// Small file helpers shared by every subsystem.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnix {

using FileResult = std::expected<void, std::string>;

// Replaces a file so that it is never seen half-written: writes path + ".tmp",
// flushes it to the disk and renames it over the path (six tries 100 ms apart,
// for files another program holds open); only when that cannot work is the
// file written in place. `mode` is the new file's permission before the umask.
FileResult writeFileSafe(const std::filesystem::path& path, std::string_view data, mode_t mode = 0666);

// Writes a file in place (created or truncated).
FileResult writeFileDirect(const std::filesystem::path& path, std::string_view data, mode_t mode = 0644);

std::expected<std::string, std::string> readFile(const std::filesystem::path& path);

}  // namespace varnix
