#pragma once
// The user's configuration folder on Windows from the environment alone, so
// that the rule is checked on every system; the older per-user data folder
// ("Vrnx-Launcher") lies below it.
#include <string>

#include "platform/game_places.hpp"

namespace varnix::platform {

// APPDATA (the roaming application data), else USERPROFILE\AppData\Roaming;
// "" when neither is set. Joined with a backslash.
std::string windowsUserConfigDir(const EnvMap& env);

}  // namespace varnix::platform
