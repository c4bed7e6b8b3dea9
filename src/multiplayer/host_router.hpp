#pragma once
// The hosted server's side of the router: the game port opened by UPnP for a
// lease that is renewed while the server runs and deleted on every way out
// (also at the next start after a crash), and the addresses for the codes.
#include <optional>
#include <string>
#include <vector>

#include "multiplayer/upnp.hpp"

namespace varnix {

struct RouterSetup {
  std::string machineIp;  // this machine's LAN address (localIPv4) when set up
  std::string lanIp;
  std::string publicIp;
  std::string upnp;  // "ok" or "failed"
  std::string upnpMsg;
  std::optional<IgdService> service;  // set while mappings exist
  std::vector<std::string> mapped;    // protocols mapped
  int lease = 0;                      // seconds; 0: kept until deleted
};

// Opens `port` for TCP and UDP and finds the addresses.
RouterSetup setupRouter(int port);
// Asks again for the lease (before it runs out); nothing for permanent ones.
void renewRouter(const RouterSetup& setup, int port);
// Deletes the mappings and forgets the record of them.
void releaseRouter(RouterSetup& setup, int port);
// Deletes the mappings a server that did not end cleanly left behind.
void releaseLeftoverMappings();

}  // namespace varnix
