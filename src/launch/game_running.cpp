/*
 * Compares the whole message text, so rewording a refusal turns its 409 into 400.
 */
#include "launch/game_running.hpp"

namespace varnix {

int startErrorStatus(std::string_view message) {
  return message == kGameRunningMessage || message == "Das Spiel läuft bereits." ? 409 : 400;
}

}  // namespace varnix
