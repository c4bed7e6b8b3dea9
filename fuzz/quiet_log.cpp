// The fuzz targets link the readers without the launcher's log file and
// clock: log lines are dropped, so refusals of huge entries do not flood the
// fuzzer's output.
#include "core/log.hpp"

namespace varnix {

void logLine(std::string_view) {}

}  // namespace varnix
