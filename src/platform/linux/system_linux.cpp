// Home folder, system name and program files on Linux.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system_info.hpp"

namespace varnix::platform {

std::optional<std::string> environmentValue(const char* name) {
  // A variable that is set but empty gives an empty string, not nullopt.
  if (const char* value = std::getenv(name)) return value;
  return std::nullopt;
}

std::filesystem::path homeDir() {
  // An empty HOME counts as unset; the user's entry in the password database is asked next.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string systemName() {
#if defined(__x86_64__)
  return "linux/amd64";
#elif defined(__aarch64__)
  return "linux/arm64";
#else
  return "linux/unknown";
#endif
}

std::filesystem::path updateFileFor(const std::filesystem::path& program) {
  // "/opt/app/run" gives "/opt/app/run.update", in the same folder as the program.
  return program.parent_path() / (program.filename().string() + ".update");
}

// The literal is in two parts because "E" is a hex digit and would otherwise be read into the
// escape.
bool looksLikeProgram(std::string_view head) { return head.starts_with("\x7f" "ELF"); }

std::expected<void, std::string> makeRunnable(const std::filesystem::path& program) {
  if (::chmod(program.c_str(), 0755) != 0) return std::unexpected(program.string() + ": " + std::strerror(errno));
  return {};
}

}  // namespace varnix::platform
