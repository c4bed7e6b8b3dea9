/*
 * Runs the folder rule over a table of small environments. APPDATA wins even when USERPROFILE
 * names another user, an empty APPDATA falls through to the profile, and a profile ending in a
 * backslash gets no second one.
 */
#include "platform/windows_user_folders.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

TEST(WindowsUserConfigDir, RoamingAppDataElseBelowTheProfile) {
  struct Case {
    EnvMap env;
    std::string dir;
  } cases[] = {
      {{{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"}, {"USERPROFILE", "C:\\Users\\other"}},
       "C:\\Users\\ann\\AppData\\Roaming"},
      {{{"APPDATA", ""}, {"USERPROFILE", "C:\\Users\\bob"}}, "C:\\Users\\bob\\AppData\\Roaming"},
      {{{"USERPROFILE", "D:\\Profile\\"}}, "D:\\Profile\\AppData\\Roaming"},
      {{{"USERPROFILE", ""}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsUserConfigDir(c.env), c.dir);
}

}  // namespace
}  // namespace varnix::platform
