#include <unistd.h>

#include <thread>

#include "platform/linux/program_search_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

std::filesystem::path findBrowser() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable", "brave-browser",
                           "brave", "microsoft-edge", "microsoft-edge-stable"}) {
    if (auto p = findProgram(name); !p.empty()) return p;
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
