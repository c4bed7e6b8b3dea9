#pragma once
// Reader for the relaxed JSON the game writes in its info files, translations,
// mod descriptions and settings: comments, optional or repeated commas,
// unquoted keys and words, "=" for ":", nil. It never fails hard: it returns
// whatever it could read together with the first error.
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace varnix {

struct LenientResult {
  Json value;         // what was read; null when nothing could be read
  std::string error;  // the first error, "" when the text was read whole
};

// Reads one value; text after it is ignored. Error texts are "empty document"
// or one of "too deep", "unexpected end", "unexpected character", "bad key",
// "unterminated array", "unterminated object", "unterminated string" followed
// by " at offset N" (N counts bytes after a byte order mark).
// Nesting is limited to 201 levels, so no input recurses unboundedly.
LenientResult ParseLenient(std::string_view bytes);

// Text view: text as is; a number in its shortest decimal form without
// exponent (a number literal that is not the program's own canonical form of
// its value, as the strict reader keeps it, is given as written); "true" or
// "false"; "" for null, arrays and objects.
std::string asStr(const Json& value);

struct NumView {
  double value = 0;
  bool ok = false;
};

// Number view: numbers as they are; booleans 1 or 0; text converted as a
// decimal number (0 and not ok when it is none, infinity and not ok when it
// is out of range); null, arrays and objects (0, not ok).
NumView asNum(const Json& value);

// Converts a decimal number as the game's texts write it: optional sign,
// digits with an optional point, optional exponent. Too large: infinity and
// not ok; too small: zero and ok. Anything else (hexadecimal, "inf", blanks,
// a lone sign) is not a number.
NumView parseDecimal(std::string_view text);

}  // namespace varnix
