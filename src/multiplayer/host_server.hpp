#pragma once
// The private BeamMP server for friends: fetched on first use, configured,
// started hidden, followed through its console, opened on the router, and
// stopped with its console command "exit" (killed when it does not obey).
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/gamedata.hpp"
#include "launch/mp_join.hpp"
#include "multiplayer/host_router.hpp"

namespace varnix {

inline constexpr int kHostPort = 30814;

// What the hosted server uses of the rest of the launcher. The program keeps
// the defaults; tests put in stand-ins (no router search on the test
// machine's network) and a clock they move by hand.
struct HostHooks {
  std::function<std::optional<Level>(const std::string& id)> findLevel;
  std::function<std::expected<void, std::string>(const std::string& address, int port, const std::string& name,
                                                 bool forced, const MPJoin& join)>
      join;
  std::function<RouterSetup(int port)> setupRouter;
  std::function<void(const RouterSetup& setup, int port)> renewRouter;
  std::function<void(RouterSetup& setup, int port)> releaseRouter;
  std::function<void()> releaseLeftovers;
  std::function<std::string()> lanAddress;  // this machine's LAN address now
  std::chrono::seconds lanCheckEvery{30};
  std::function<std::chrono::steady_clock::time_point()> now;
  std::chrono::seconds startTimeout{90};
  std::chrono::milliseconds stopGrace{3000};  // "exit" first, the kill after this
};
HostHooks& hostHooks();
// The program's hooks (the catalogue, the join, the router, the steady clock).
HostHooks defaultHostHooks();

struct HostStart {
  std::string level;
  std::string name;
  std::string key;
  int maxPlayers = 8;
  bool career = false;
  bool autoPlay = false;
  std::string model;
  std::string config;
};

// Checks and starts; the server itself starts in the background.
std::expected<void, std::string> startHostServer(const HostStart& start);
// "exit" to the server, killed after the grace time; an error phase becomes idle.
void stopHostServer();
// At the launcher's end: stops the server and waits (a few seconds at most)
// until its router mappings are deleted.
void stopHostServerAndWait();
bool hostStopped();
// A server process runs (it keeps the launcher alive while the game is closed).
bool hostServerRunning();

// The map's shown name: its translated title, else its id made readable.
std::string levelTitle(const Level& level);
// A random version-4 UUID, lower-case 8-4-4-4-12.
std::string newUUID();
// 2 to 32 stays, anything else is 8.
int clampMaxPlayers(int n);

}  // namespace varnix
