#pragma once
// A C stdio stream on a file named by a path in any script (Windows names
// files in UTF-16, this system in bytes).
#include <cstdio>
#include <filesystem>

namespace varnix::platform {

// fopen with a path; null when the file cannot be opened.
std::FILE* openStdioFile(const std::filesystem::path& path, const char* mode);

}  // namespace varnix::platform
