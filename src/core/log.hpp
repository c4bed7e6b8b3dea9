#pragma once
// The launcher's log: one line per event, prefixed with the local date and time
// ("2026/12/15 02:04:32 "), on standard error and, once opened, in launcher.log.
// Messages carry a subject prefix ("settings: ...").
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace varnix {

void logLine(std::string_view message);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

// Opens (truncates) the log file; later lines go to standard error and the file.
// Returns false when the file cannot be opened; logging then stays on standard error.
bool openLogFile(const std::filesystem::path& path);

// "2006/01/02 15:04:05" in local time.
std::string logTimestamp();

}  // namespace varnix
