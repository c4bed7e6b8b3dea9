#include "launch/game_running.hpp"

#include "launch/game_state.hpp"

namespace varnix {

std::expected<void, std::string> errGameRunning() {
  if (gameDesktop().windowVisible() || gameBusy()) return std::unexpected(std::string(kGameRunningMessage));
  return {};
}

int startErrorStatus(std::string_view message) {
  return message == kGameRunningMessage || message == "Das Spiel läuft bereits." ? 409 : 400;
}

}  // namespace varnix
