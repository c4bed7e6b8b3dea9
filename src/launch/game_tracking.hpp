#pragma once
// Starting the game and following it: the start with its bookkeeping, the
// one-second watch that moves the record through its phases, taking over a
// game an earlier launcher run left running, and the wait for a multiplayer
// join before the launcher window steps aside.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/http.hpp"
#include "launch/game_state.hpp"
#include "platform/platform.hpp"

namespace varnix {

// Sets Level, Model, Config, Server and MPJoin of the new record; runs under
// the game-state lock, so it must neither block nor ask for the game state.
using GameFill = std::function<void(GameState&)>;

// Starts the game (never tied to the launcher's kill job) and its watch.
// Refused with "Das Spiel läuft bereits." while the game is busy.
std::expected<void, std::string> startTracked(platform::SpawnOptions command, const std::string& mode,
                                              const GameFill& fill);

// The watch of one record; returns when the record is over or replaced.
void monitorGame(std::shared_ptr<GameState> record);

// Follows a game whose window is up while the phase is "idle".
void adoptRunningGame();

// After an automatic multiplayer join: true when the launcher should step
// aside to the game.
bool waitMPReady();

// The user's answer in the join view: 0 none, 1 switch to the game, 2 stay.
void setMPDismiss(int answer);

void handleGameState(const Request& req, Response& res);
void handleMPDismiss(const Request& req, Response& res);

}  // namespace varnix
