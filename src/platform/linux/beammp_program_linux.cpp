// The BeamMP client launcher's native Linux build and the user's login name.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/beammp_program.hpp"
#include "host_settings_build.hpp"

namespace varnix::platform {

std::string beamMPLauncherFile() { return "BeamMP-Launcher"; }

ServerProgram beamMPServerProgram() {
  return {VRNX_SERVER_ASSET_LINUX, VRNX_SERVER_FILE_LINUX, VRNX_SERVER_SHA256_LINUX};
}

std::string currentUserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace varnix::platform
