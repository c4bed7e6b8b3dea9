#pragma once
// The public BeamMP server list: fetched from the BeamMP backend (or a local
// file), the last good copy kept in memory and handed to the pages unchanged.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "core/http.hpp"

namespace varnix {

struct ServerList {
  std::string body;  // the list's bytes as received
  // The fetch failed and this is the last good copy: when it was fetched
  // (Unix milliseconds); 0 for a list that is fresh.
  int64_t staleSince = 0;
};

// The durations and limits of the list. Tests shorten them; the program keeps these.
struct ServerListTiming {
  std::chrono::milliseconds cacheFor{15'000};
  std::chrono::milliseconds timeout{20'000};
  int64_t maxBody = int64_t(32) << 20;
};
ServerListTiming& serverListTiming();

// The list, from the cache when it is younger than the cache time and `force`
// is false. After one good list every failure of the backend gives that list
// back, marked stale. VRNX_SERVERS_FILE names a local file to serve instead.
std::expected<ServerList, std::string> fetchServers(bool force);

// Forgets the cached list (tests).
void clearServerCache();

// The backend's list address: VRNX_BEAMMP_BACKEND with the path "/servers-info".
std::string serverListAddress();

// /api/servers: the list's bytes, or 502 with the error. A stale copy carries
// "X-Stale-Since" with the time of its fetch (UTC, ISO 8601).
void handleServers(const Request& req, Response& res);

}  // namespace varnix
