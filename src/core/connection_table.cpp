/*
 * Tracks open connections as shared entries in one list, guarded by one mutex. The busy flag and
 * start of wait decide which entry admit may push out. Dropping only marks an entry and shuts its
 * socket down; leave takes it off the list, and waitEmpty sleeps until the list is empty.
 */
#include "core/connection_table.hpp"

#include <algorithm>

#include "platform/socket.hpp"

namespace varnix {

ConnectionTable::Handle ConnectionTable::admit(int fd) {
  std::lock_guard lock(mutex_);
  const size_t live = static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Handle& e) { return !e->dropped; }));
  if (live >= cap_) {
    // The longest-waiting idle connection gives way; heartbeat connections
    // only when nothing else waits.
    Handle victim;
    for (const bool heartbeatToo : {false, true}) {
      for (const auto& e : entries_) {
        if (e->dropped || e->busy || (e->heartbeat && !heartbeatToo)) continue;
        // The comparison is strict, so of two equal waits the one admitted first goes.
        if (!victim || e->since < victim->since) victim = e;
      }
      if (victim) break;
    }
    if (!victim) return nullptr;
    // From here the entry no longer counts as live, so the list may hold more than cap_ entries
    // until leave is called for it.
    victim->dropped = true;
    platform::shutdownSocket(victim->fd);
  }
  auto e = std::make_shared<Entry>();
  e->fd = fd;
  e->since = Clock::now();
  entries_.push_back(e);
  return e;
}

void ConnectionTable::waiting(const Handle& e) {
  std::lock_guard lock(mutex_);
  // A new connection has waited since it was accepted, however late its
  // thread gets here; only an answered request starts a new wait.
  if (e->busy) e->since = Clock::now();
  e->busy = false;
}

void ConnectionTable::busy(const Handle& e) {
  std::lock_guard lock(mutex_);
  e->busy = true;
}

void ConnectionTable::answered(const Handle& e, bool heartbeat) {
  std::lock_guard lock(mutex_);
  e->heartbeat = heartbeat;
}

void ConnectionTable::leave(const Handle& e) {
  std::lock_guard lock(mutex_);
  entries_.remove(e);
  if (entries_.empty()) empty_.notify_all();
}

// Entries stay listed here, so a following waitEmpty still needs a leave for each.
void ConnectionTable::dropAll() {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_) {
    e->dropped = true;
    platform::shutdownSocket(e->fd);
  }
}

void ConnectionTable::waitEmpty() {
  std::unique_lock lock(mutex_);
  empty_.wait(lock, [this] { return entries_.empty(); });
}

size_t ConnectionTable::live() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Handle& e) { return !e->dropped; }));
}

}  // namespace varnix
