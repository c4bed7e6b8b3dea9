#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

bool isExecutableFile(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::filesystem::path findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    auto candidate = std::filesystem::path(dir) / name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace

std::filesystem::path findBrowser() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable", "brave-browser",
                           "brave", "microsoft-edge", "microsoft-edge-stable"}) {
    if (auto p = findOnPath(name); !p.empty()) return p;
  }
  return {};
}

std::vector<std::string> browserPlatformArgs() {
  // X11 even on Wayland desktops, so the window can be found and handled.
  std::vector<std::string> args{"--ozone-platform=x11"};
  // Chromium refuses to start as root without this.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  return args;
}

void openDefault(const std::string& target) {
  auto child = spawn({.program = "xdg-open", .args = {target}, .discardOutput = true});
  if (!child) return;
  std::thread([pid = child->pid] { waitChild(pid); }).detach();
}

}  // namespace varnix::platform
