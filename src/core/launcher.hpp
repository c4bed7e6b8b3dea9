#pragma once
#include <string>
#include <vector>

namespace varnix {

// The whole life of the launcher process; returns the exit status.
int runLauncher(const std::string& program, const std::vector<std::string>& args);

}  // namespace varnix
