#pragma once
// The user's home, the system's name and what makes a file a program here.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnix::platform {

// The value of an environment variable as UTF-8; nullopt when it is not set.
std::optional<std::string> environmentValue(const char* name);
// The user's home folder; empty when unknown.
std::filesystem::path homeDir();
// The system and processor as "system/architecture" ("linux/amd64").
std::string systemName();
// The file a self-update downloads beside the program file.
std::filesystem::path updateFileFor(const std::filesystem::path& program);
// Whether the first bytes of a file mark a program of this system.
bool looksLikeProgram(std::string_view head);
// Makes a downloaded program file runnable (mode 0755 where modes exist).
std::expected<void, std::string> makeRunnable(const std::filesystem::path& program);

}  // namespace varnix::platform
