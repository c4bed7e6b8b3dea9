#pragma once
// What the Windows backend hands to the shell, as plain data: where a
// browser may be installed and how a file dialog is asked of PowerShell.
// Kept apart from the backend so that it is checked on every system.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/game_places.hpp"

namespace varnix::platform {

// Edge, Chrome, then Brave, from the folders the environment names (an empty
// or unset variable gives no candidate). Joined with backslashes.
std::vector<std::string> windowsBrowserCandidates(const EnvMap& env);

// The PowerShell script that shows the dialog of a kind ("zip", "folder",
// "userfolder", anything else: the BeamMP launcher) above all windows and
// prints the chosen path as Base64 of its UTF-8 bytes. The start path is
// read from the variable VRNX_INIT, never written into the script.
std::string windowsDialogScript(const std::string& kind);

// The chosen path from the script's output: trimmed, and decoded when it is
// valid Base64; empty for a cancelled dialog.
std::string windowsDialogResult(const std::string& output);

}  // namespace varnix::platform
