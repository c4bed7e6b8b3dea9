/*
 * Builds a display title in one pass where separators only set a flag, so "_a--b_" gives "A B"
 * without stray blanks.
 */
#include "catalogue/pretty_id.hpp"

#include <cctype>

namespace varnix {

std::string prettyID(std::string_view id) {
  std::string out;
  bool startOfPart = true;
  for (char c : id) {
    if (c == '_' || c == '-') {
      startOfPart = true;
      continue;
    }
    if (startOfPart) {
      if (!out.empty()) out += ' ';
      // std::toupper is undefined for negative values other than EOF, hence the cast.
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      startOfPart = false;
    }
    out += c;
  }
  return out;
}

}  // namespace varnix
