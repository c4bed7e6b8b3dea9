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

// The operating system's name of the current user (a domain part may come
// with it); empty when unknown.
std::string currentUserName();

}  // namespace varnix::platform
