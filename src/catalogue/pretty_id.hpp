#pragma once
#include <string>
#include <string_view>

namespace varnix {

// A readable title from an id: split at "_" and "-" (runs count as one),
// first letter of each part upper-case, parts joined by single blanks.
// west_coast_usa gives "West Coast Usa".
std::string prettyID(std::string_view id);

}  // namespace varnix
