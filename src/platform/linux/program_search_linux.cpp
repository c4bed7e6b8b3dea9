/*
 * Finds a program by asking the file system about the name in one PATH directory after another.
 */
#include "platform/linux/program_search_linux.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace varnix::platform {

namespace {

bool isExecutableFile(const std::filesystem::path& p) {
  struct stat st{};
  // Directories can carry the execute bit too, hence the test for a regular file.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry is not taken as the current directory.
    if (dir.empty()) continue;
    auto candidate = std::filesystem::path(dir) / name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace varnix::platform
