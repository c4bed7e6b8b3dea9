/*
 * Holds one process-wide list of arguments behind a mutex; readers get their own copy, so a later
 * set cannot disturb them.
 */
#include "core/start_args.hpp"

#include <mutex>

namespace varnix {

namespace {
std::mutex startArgsMutex;
std::vector<std::string> startArgs;
}  // namespace

void setStartArguments(std::vector<std::string> args) {
  std::lock_guard lock(startArgsMutex);
  startArgs = std::move(args);
}

std::vector<std::string> startArguments() {
  std::lock_guard lock(startArgsMutex);
  return startArgs;
}

}  // namespace varnix
