/*
 * Refuses on a visible window or a busy game; an unset windowVisible hook counts as no window.
 */
#include "mods/game_running.hpp"

#include "launch/game_state.hpp"

namespace varnix {

std::expected<void, std::string> errGameRunning() {
  const auto& visible = gameDesktop().windowVisible;
  if ((visible && visible()) || gameBusy()) return std::unexpected(std::string(kGameRunningMessage));
  return {};
}

}  // namespace varnix
