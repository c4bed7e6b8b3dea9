#pragma once
#include <filesystem>
#include <string>

namespace varnix::platform {
// The first executable file of that name in the directories of PATH; empty if none.
std::filesystem::path findProgram(const std::string& name);
}  // namespace varnix::platform
