/*
 * Picks the configuration folder in two steps: a non-empty APPDATA is returned unchanged,
 * otherwise AppData\Roaming is appended to USERPROFILE, with a separator added where it lacks one.
 */
#include "platform/windows_user_folders.hpp"

namespace varnix::platform {

std::string windowsUserConfigDir(const EnvMap& env) {
  auto value = [&](const char* name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  if (std::string appData = value("APPDATA"); !appData.empty()) return appData;
  std::string home = value("USERPROFILE");
  if (home.empty()) return {};
  if (home.back() != '\\' && home.back() != '/') home += '\\';
  return home + "AppData\\Roaming";
}

}  // namespace varnix::platform
