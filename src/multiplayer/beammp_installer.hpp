#pragma once
// A BeamMP client installer lying beside the launcher's own program, and
// /api/beammp/install that reports and starts it.
#include <filesystem>
#include <string>

#include "core/http.hpp"

namespace varnix {

// The first file (in name order) in `folder` whose lower-cased name ends in
// ".exe" and contains "beammp" and "install"; empty when there is none.
std::filesystem::path findBeamMPInstallerIn(const std::filesystem::path& folder);
// The same in the folder of the launcher's own program.
std::filesystem::path findBeamMPInstaller();

// GET: `installer` (its file name, "." when none), `hasInstaller`,
// `installed` (the BeamMP client is found). POST also starts the installer.
void handleBeamMPInstall(const Request& req, Response& res);

}  // namespace varnix
