/*
 * Turns a short link name into its fixed web address by searching a small built-in table, so
 * callers pass names and never addresses.
 */
#include "ingame/links.hpp"

#include <array>
#include <utility>

namespace varnix {

std::optional<std::string> linkURL(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kLinks = {{
      {"patreon", "https://www.google.com/"},
      {"paypal", "https://www.paypal.com/donate/"},
      {"discord", "https://discord.gg/varnixdrive"},
      {"steam", "https://steamcommunity.com/id/varnixdrive/"},
      {"website", "https://varnixdrive.de/"},
      {"updates", "https://varnixdrive.de/updates.html"},
      {"github", "https://github.com/varnixdrive/varnix-drive"},
      {"beamng", "https://www.beamng.com/game/"},
      {"beammp", "https://beammp.com/"},
  }};
  // Names must match exactly, including case: "Steam" finds nothing, and the caller gets nullopt.
  for (const auto& [k, url] : kLinks) {
    if (k == key) return std::string(url);
  }
  return std::nullopt;
}

}  // namespace varnix
