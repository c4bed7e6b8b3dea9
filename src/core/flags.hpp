#pragma once
// The command line, in the style of Go's flag package: -name value,
// -name=value, a double dash accepted too, a bool flag alone means true.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace varnix {

struct LaunchFlags {
  bool nobrowser = false;  // "do not open a window"
  std::string addr;        // "listen address"
  std::string devui;       // "serve UI from this folder instead of embedded"
  int64_t afterUpdate = 0; // "pid of the launcher that just updated itself"
  bool help = false;
};

// Arguments without the program name. The error text names the bad flag.
std::expected<LaunchFlags, std::string> parseFlags(const std::vector<std::string>& args);
std::string flagUsage(const std::string& program);

}  // namespace varnix
