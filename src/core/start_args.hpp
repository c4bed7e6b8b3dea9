#pragma once
// The launcher's own command line, kept for a restart after an update.
#include <string>
#include <vector>

namespace varnix {

void setStartArguments(std::vector<std::string> args);  // program name excluded
std::vector<std::string> startArguments();

}  // namespace varnix
