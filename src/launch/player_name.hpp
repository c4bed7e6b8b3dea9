#pragma once
// The name of a guest login on BeamMP, made from the user's account name.
#include <string>
#include <string_view>

namespace varnix {

// From an account name: the part after the last "\" or "/", only ASCII
// letters, digits, "-" and "_"; at least 3 of them give the name (at most
// 20), fewer are put after "Spieler".
std::string guestNameFrom(std::string_view accountName);

// The guest name of this user: the system's user name, else USERNAME.
std::string playerName();

}  // namespace varnix
