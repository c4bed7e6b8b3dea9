#pragma once
// The HTTP server's open connections, with a cap: when a new connection comes
// beyond it, the one that has waited longest for its next request gives way
// (the heartbeat's only when no other one waits). When every connection is
// busy with a request, the new one is refused.
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace varnix {

class ConnectionTable {
 public:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    int fd = -1;
    bool busy = false;       // a request is being read on or answered
    bool heartbeat = false;  // its last request was a heartbeat
    bool dropped = false;    // shut down to make room; its thread is ending
    Clock::time_point since;  // start of the wait for its next request
  };
  using Handle = std::shared_ptr<Entry>;

  explicit ConnectionTable(size_t cap) : cap_(cap) {}

  // Registers a new connection; null when it must be refused.
  Handle admit(int fd);
  // The connection waits for its next request (or reads its head) from now on.
  void waiting(const Handle& e);
  // A whole head has arrived: the connection is busy until it waits again.
  void busy(const Handle& e);
  void answered(const Handle& e, bool heartbeat);
  // Removes the connection; its socket may be closed afterwards.
  void leave(const Handle& e);
  // Shuts every connection's socket down (the server stops).
  void dropAll();
  void waitEmpty();
  size_t live() const;

 private:
  size_t cap_;
  mutable std::mutex mutex_;
  std::condition_variable empty_;
  std::list<Handle> entries_;
};

}  // namespace varnix
