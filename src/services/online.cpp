/*
 * Turns the clock into counter names and asks a counter service over HTTP for their values. Two
 * paths share one process-wide object: the endless heartbeat loop adds a hit to the current live
 * slot, and the request handler reads the live and five-minute counters and adds them up. The
 * heartbeat keeps its own last counted slot, while the reading side keeps its cached numbers under
 * a mutex, so a slow request on one path does not hold up the other.
 */
#include "services/online.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/outside_services.hpp"
#include "core/settings.hpp"

namespace varnix {

namespace {

// Slot lengths in seconds. A time divided by one gives the number in the counter's name: at t =
// 15000 the live slot is 1000 and the five-minute slot 50.
constexpr int64_t kLiveSlot = 15;
constexpr int64_t kOnlineSlot = 300;

std::string counterURL(const std::string& address, const std::string& op, const std::string& name) {
  std::string base = address;
  if (!base.ends_with('/')) base += '/';
  return base + op + "/varnix-drive/" + name;
}

}  // namespace

bool OnlineCounter::contactAllowed() const {
  if (service_.address.empty()) return false;
  // The setting is asked on every call, so a changed opt-out applies without a restart. A service
  // without an optedOut function counts as not opted out.
  return !(service_.optedOut && service_.optedOut());
}

bool OnlineCounter::heartbeatOnce() {
  if (!contactAllowed()) return false;
  const int64_t slot = service_.now() / kLiveSlot;
  if (slot == lastCountedSlot_) return false;
  auto res = httpRequest({.url = counterURL(service_.address, "hit", "live-" + std::to_string(slot)),
                          .headers = {{"User-Agent", userAgent()}},
                          .timeout = std::chrono::seconds(8),
                          .maxBody = 4096});
  if (!res || res->status != 200) return false;
  // Set only after a 200, so a failed hit is tried again in the next round while a counted slot is
  // left alone.
  lastCountedSlot_ = slot;
  return true;
}

std::optional<int64_t> OnlineCounter::read(const std::string& name) {
  auto res = httpRequest({.url = counterURL(service_.address, "info", name),
                          .headers = {{"User-Agent", userAgent()}},
                          .timeout = std::chrono::seconds(6),
                          .maxBody = 4096});
  if (!res) return std::nullopt;
  auto doc = Json::parse(res->body);
  if (!doc || !doc->isObject()) return std::nullopt;
  // A counter that does not exist yet is a real zero, unlike an unreadable answer, which gives
  // nullopt.
  if (!(*doc)["exists"].asBool()) return 0;
  const Json& value = (*doc)["value"];
  if (!value.isNumber()) return std::nullopt;
  return std::max<int64_t>(0, static_cast<int64_t>(value.asDouble()));
}

std::optional<int64_t> OnlineCounter::count() {
  if (!contactAllowed()) return std::nullopt;
  const int64_t now = service_.now();
  {
    std::lock_guard lock(cacheMutex_);
    // answer_ starts at -1, so the first call always goes on to the service. An answer from t =
    // 15000 is served up to 15007.
    if (answer_ >= 0 && now - answerAt_ < 8) return answer_;
  }
  const int64_t slot = now / kLiveSlot;
  auto live = read("live-" + std::to_string(slot));
  auto before = read("live-" + std::to_string(slot - 1));
  // One readable slot is enough; the other then counts as 0 below.
  if (!live && !before) return std::nullopt;

  bool sumFresh = false;
  int64_t sum = 0;
  {
    std::lock_guard lock(cacheMutex_);
    if (onlineSum_ && now - onlineAt_ <= 60) {
      sumFresh = true;
      sum = *onlineSum_;
    }
  }
  if (!sumFresh) {
    const int64_t big = now / kOnlineSlot;
    // The larger of two slots is taken because a slot that has just begun may hold little or
    // nothing yet. The heartbeat writes no "online-" counters; they are only read here.
    sum = std::max(read("online-" + std::to_string(big)).value_or(0), read("online-" + std::to_string(big - 1)).value_or(0));
    std::lock_guard lock(cacheMutex_);
    onlineSum_ = sum;
    onlineAt_ = now;
  }
  // This launcher runs, so at least one is online.
  const int64_t total = std::max<int64_t>(1, sum + std::max(live.value_or(0), before.value_or(0)));
  std::lock_guard lock(cacheMutex_);
  answer_ = total;
  answerAt_ = now;
  return total;
}

OnlineCounter& onlineCounter() {
  static OnlineCounter counter({
      .address = outsideServiceAddress("VRNX_ONLINE_COUNTER"),
      .now = [] { return static_cast<int64_t>(std::time(nullptr)); },
      .optedOut = [] { return getSettings().NoOnlineCount; },
  });
  return counter;
}

void onlineHeartbeat() {
  for (;;) {
    onlineCounter().heartbeatOnce();
    // Shorter than a live slot, so a slot whose hit failed quickly gets further tries before it
    // ends.
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
}

void handleOnline(const Request&, Response& res) {
  Json out = Json::object();
  if (auto n = onlineCounter().count()) {
    out.set("online", *n);
  } else {
    // null tells the page that the number is unknown, which is not the same as 0.
    out.set("online", nullptr);
  }
  writeJSON(res, out);
}

}  // namespace varnix
