/*
 * Keeps one HostState behind one mutex: writers change it through a callback, readers get a copy,
 * and hostStateJson works without the lock on the state it is given.
 */
#include "multiplayer/host_state.hpp"

#include <mutex>

#include "core/json_record.hpp"
#include "multiplayer/host_console.hpp"

namespace varnix {

namespace {

struct HostRecord {
  std::mutex mu;
  HostState state;
};
HostRecord& record() {
  static HostRecord r;
  return r;
}

}  // namespace

Json hostStateJson(const HostState& state) {
  Json j = toJson(state);
  if (state.Log.empty()) {
    for (auto& [key, value] : j.members())
      if (key == "log") value = Json();
  }
  return j;
}

// The callback runs with the lock held and must not call hostSet, hostLog, getHostState or
// hostReset, which would lock it again.
void hostSet(const std::function<void(HostState&)>& change) {
  std::lock_guard lock(record().mu);
  change(record().state);
}

void hostLog(std::string line) {
  std::lock_guard lock(record().mu);
  appendHostLog(record().state.Log, std::move(line));
}

HostState getHostState() {
  std::lock_guard lock(record().mu);
  return record().state;
}

void hostReset(HostState state) {
  std::lock_guard lock(record().mu);
  record().state = std::move(state);
}

}  // namespace varnix
