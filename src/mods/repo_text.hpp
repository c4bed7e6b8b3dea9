#pragma once
// Text helpers for reading the mod repository's pages.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

namespace varnix {

// Named, decimal and hexadecimal character references.
std::string decodeEntities(std::string_view html);

// White space runs as one blank, trimmed.
std::string collapseSpaces(std::string_view text);

// Tags to blanks, entities decoded, white space runs as one blank, trimmed.
std::string cleanText(std::string_view html);

// A count as the site prints it: "1,234" and "1.234" are 1234; with a suffix
// the separator is a decimal point ("1.2K" is 1200, "3,4 Mio." is 3400000).
// 0 for anything that is not a number.
int64_t atoiLoose(std::string_view text);

// Cut at `limit` bytes, moved back to the start of a UTF-8 character, with
// " …" appended; shorter texts unchanged.
std::string cutText(std::string text, size_t limit);

// The submatches of one match: group 0 is the whole match; empty pieces for
// groups that did not take part.
using Groups = std::vector<std::string_view>;

// Every match from left to right; `fn` returns false to stop.
void forEachMatch(const RE2& re, std::string_view text, const std::function<bool(const Groups&)>& fn);
// The first match, or an empty list.
Groups firstMatch(const RE2& re, std::string_view text);

}  // namespace varnix
