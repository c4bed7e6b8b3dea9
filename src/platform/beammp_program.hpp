#pragma once
// The BeamMP client launcher's program file and the user the guest login is
// named after: what differs between systems about a multiplayer join.
#include <string>

namespace varnix::platform {

// The file name of the BeamMP client launcher on this system: its native
// build here, "BeamMP-Launcher.exe" on Windows.
std::string beamMPLauncherFile();
// The Windows name, as data (the Windows backend returns it).
inline constexpr const char* kWindowsBeamMPLauncherFile = "BeamMP-Launcher.exe";

// The hosted BeamMP server's program for this system: the release asset to
// download, the file name in the server folder, and the asset's SHA-256
// (empty when the build knows none). All three are settings of the build.
struct ServerProgram {
  std::string asset;
  std::string file;
  std::string sha256;
};
ServerProgram beamMPServerProgram();

// The operating system's name of the current user (a domain part may come
// with it); empty when unknown.
std::string currentUserName();

}  // namespace varnix::platform
