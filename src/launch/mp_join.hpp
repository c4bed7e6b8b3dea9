#pragma once
// Joining a BeamMP server: the BeamMP client launcher started hidden as a
// network bridge, then the game with the join script that logs in, connects
// and spawns the chosen vehicle.
#include <expected>
#include <string>
#include <string_view>

#include "core/http.hpp"

namespace varnix {

// The player's side of a join.
struct MPJoin {
  std::string Player;  // guest name; empty: playerName()
  std::string Model;   // vehicle to spawn after joining; empty: none
  std::string Config;
  bool Career = false;  // the server's career mod takes care of the vehicle
};

// The body of /api/join: the server and the player's side; keys match
// without regard to case.
struct JoinRequest {
  std::string IP;
  int Port = 0;
  std::string Name;
  MPJoin Join;
};
// The error is the German message for the user: a body that is not an
// object, a member of the wrong type, an address that is no host name or IP
// address, a port outside 1 to 65535.
std::expected<JoinRequest, std::string> decodeJoinRequest(std::string_view body);

// The join start. With `forced` the join script runs whatever the setting
// autoJoin says; an empty address never adds it.
std::expected<void, std::string> launchMultiplayerJoin(const std::string& address, int port,
                                                       const std::string& serverName, bool forced,
                                                       const MPJoin& join);

void handleJoin(const Request& req, Response& res);

}  // namespace varnix
