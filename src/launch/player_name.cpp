/*
 * Reduces the system's account name, or the environment's when that is empty, to a short ASCII
 * guest name that never comes out empty.
 */
#include "launch/player_name.hpp"

#include <cstdlib>

#include "platform/beammp_program.hpp"
#include "platform/system_info.hpp"

namespace varnix {

std::string guestNameFrom(std::string_view accountName) {
  if (const size_t sep = accountName.find_last_of("\\/"); sep != std::string_view::npos) {
    accountName.remove_prefix(sep + 1);
  }
  std::string kept;
  for (char c : accountName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (ok) kept += c;
  }
  if (kept.size() >= 3) return kept.substr(0, 20);
  // The prefix makes up for names that lose too much: "Jö" keeps only "J" and becomes "SpielerJ",
  // and a name with nothing kept becomes plain "Spieler".
  return ("Spieler" + kept).substr(0, 20);
}

std::string playerName() {
  std::string account = platform::currentUserName();
  if (const size_t sep = account.find_last_of("\\/"); sep != std::string::npos) account.erase(0, sep + 1);
  if (account.empty()) {
    account = platform::environmentValue("USERNAME").value_or("");
  }
  return guestNameFrom(account);
}

}  // namespace varnix
