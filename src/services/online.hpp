#pragma once
// How many launchers run right now, from a public hit-counter service: every
// launcher counts itself once per 15-second slot and reads back the current
// and the previous slot. Without a service address, or with the user's
// opt-out (noOnlineCount), nothing is contacted at all.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/http.hpp"

namespace varnix {

struct OnlineService {
  std::string address;                  // the counter service; "" contacts nothing
  std::function<int64_t()> now;         // Unix seconds
  std::function<bool()> optedOut;       // the noOnlineCount setting
};

class OnlineCounter {
 public:
  explicit OnlineCounter(OnlineService service) : service_(std::move(service)) {}

  // One round of the heartbeat: counts this launcher in the current slot
  // unless it already did; true when the service took the hit.
  bool heartbeatOnce();
  // The number of launchers online; nullopt without a readable answer.
  std::optional<int64_t> count();

 private:
  std::optional<int64_t> read(const std::string& name);
  bool contactAllowed() const;

  OnlineService service_;
  int64_t lastCountedSlot_ = -1;  // only the heartbeat task touches it
  std::mutex cacheMutex_;         // not held during requests
  int64_t answer_ = -1;
  int64_t answerAt_ = 0;
  std::optional<int64_t> onlineSum_;
  int64_t onlineAt_ = 0;
};

// The process-wide counter (service VRNX_ONLINE_COUNTER).
OnlineCounter& onlineCounter();
// Background task: a heartbeat round every 3 s, for the life of the process.
void onlineHeartbeat();
void handleOnline(const Request& req, Response& res);

}  // namespace varnix
