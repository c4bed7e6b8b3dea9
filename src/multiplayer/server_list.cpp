/*
 * Answers the pages' request for the server list from a single cache in memory. handleServers
 * calls fetchServers, which holds the cache's lock while it returns a young copy, reads a local
 * file or asks the backend. A backend answer is stored only after its status and its JSON shape
 * have been checked, so a bad one never replaces a good list. Backend failures go through
 * lastGoodOr, which hands out the stored list with the time of its fetch, or the error when there
 * is none.
 */
#include "multiplayer/server_list.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/json.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/outside_services.hpp"
#include "core/path_text.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"

namespace varnix {

namespace {

// The one cache; its lock is held across the whole fetch, so callers queue and
// the later ones usually find the first one's fresh list.
struct ServerCache {
  // Guards all fields below. store and lastGoodOr do not lock it themselves: their caller already
  // holds it, and a std::mutex must not be locked twice by one thread.
  std::mutex mu;
  std::string body;
  // Tells "nothing stored" from a stored body that happens to be empty.
  bool filled = false;
  int64_t fetchedAt = 0;  // Unix milliseconds
  // The age is measured on the steady clock, so setting the system time neither prolongs nor ends
  // the cache time. `fetchedAt` is wall time because it is shown to the outside.
  std::chrono::steady_clock::time_point storedAt;
};

ServerCache& serverCache() {
  static ServerCache cache;
  return cache;
}

void store(ServerCache& c, const std::string& body) {
  c.body = body;
  c.filled = true;
  c.fetchedAt = nowUnixMillis();
  c.storedAt = std::chrono::steady_clock::now();
}

// After a failure: the last good copy, marked stale, or the failure itself.
std::expected<ServerList, std::string> lastGoodOr(const ServerCache& c, const std::string& error) {
  logf("servers: {}{}", error, c.filled ? " (serving the last good list)" : "");
  // `storedAt` is not renewed here, so an expired list stays expired and the next call tries the
  // backend again.
  if (c.filled) return ServerList{.body = c.body, .staleSince = c.fetchedAt};
  return std::unexpected(error);
}

// Parsing is only a check; the bytes handed on are those received.
bool isJsonArray(std::string_view text) {
  auto parsed = Json::parse(text);
  return parsed && parsed->isArray();
}

}  // namespace

// The reference is writable and has no lock. fetchServers copies the values when it starts, so a
// change applies from the next call.
ServerListTiming& serverListTiming() {
  static ServerListTiming timing;
  return timing;
}

std::string serverListAddress() {
  std::string base = outsideServiceAddress("VRNX_BEAMMP_BACKEND");
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/servers-info";
}

// `storedAt` can keep its old value, as it is read only while `filled` is true.
void clearServerCache() {
  ServerCache& c = serverCache();
  std::lock_guard lock(c.mu);
  c.body.clear();
  c.filled = false;
  c.fetchedAt = 0;
}

std::expected<ServerList, std::string> fetchServers(bool force) {
  const ServerListTiming timing = serverListTiming();
  ServerCache& c = serverCache();
  std::lock_guard lock(c.mu);
  // The age is taken after the lock was obtained, so a caller that waited sees the list just
  // stored. A list exactly as old as `cacheFor` is fetched again.
  if (!force && c.filled && std::chrono::steady_clock::now() - c.storedAt < timing.cacheFor) {
    return ServerList{.body = c.body};
  }

  // The file comes after the cache check, so an edit to it shows once the cache time is over or
  // with `force`. A read error is returned directly, without the last good list.
  if (auto file = platform::environmentValue("VRNX_SERVERS_FILE"); file && !file->empty()) {
    auto text = platform::readWholeFile(pathFromUtf8(*file));
    if (!text) return std::unexpected(text.error());
    store(c, *text);
    return ServerList{.body = c.body};
  }

  const std::string url = serverListAddress();
  if (url.empty()) return lastGoodOr(c, "BeamMP Backend: keine Adresse eingestellt");
  auto answer = httpRequest({.url = url,
                             .headers = {{"User-Agent", userAgent()}},
                             .timeout = timing.timeout,
                             .httpsOnly = true,
                             .maxBody = timing.maxBody});
  if (!answer) return lastGoodOr(c, answer.error());
  if (answer->status != 200) return lastGoodOr(c, fmt::format("BeamMP Backend: HTTP {}", answer->status));
  if (!isJsonArray(answer->body)) return lastGoodOr(c, "ungültige Antwort vom BeamMP Backend");
  store(c, answer->body);
  // The cache has its own copy by now, so the answer's body can be moved out.
  return ServerList{.body = std::move(answer->body)};
}

void handleServers(const Request& req, Response& res) {
  auto list = fetchServers(req.param("force") == "1");
  if (!list) {
    jsonErr(res, 502, list.error());
    return;
  }
  res.status = 200;
  res.headers.set("Content-Type", "application/json");
  res.headers.set("Cache-Control", "no-store");
  if (list->staleSince > 0) {
    const auto at = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(list->staleSince));
    // Without the floor to whole seconds the format would print milliseconds too: 1999 ms gives
    // 00:00:01Z, not 00:00:01.999Z.
    res.headers.set("X-Stale-Since", fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", std::chrono::floor<std::chrono::seconds>(at)));
  }
  res.body = std::move(list->body);
}

}  // namespace varnix
