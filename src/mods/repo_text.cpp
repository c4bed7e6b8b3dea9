/*
 * Turns pieces of HTML and printed counts into plain UTF-8 text and integers, and walks the
 * matches of a regular expression. cleanText() is the main path for text: it removes tags, then
 * calls decodeEntities() and collapseSpaces() in that order. Bad input is no error here:
 * unreadable references stay as written and unreadable counts become 0. The match helpers hand out
 * views into the caller's text, which has to outlive them. The only lasting state is the entity
 * table and the tag pattern, both built on first use.
 */
#include "mods/repo_text.hpp"

#include "core/text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace varnix {

namespace {

// Entities naming NUL, a surrogate or no character at all read as U+FFFD.
void appendCharacter(std::string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  appendUtf8(out, cp);
}

// Names are case-sensitive, as "auml" and "Auml" are different letters. The keys are views of
// string literals, so they stay valid as long as the program runs.
const std::unordered_map<std::string_view, uint32_t>& entityTable() {
  static const std::unordered_map<std::string_view, uint32_t> table = {
      {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
      {"nbsp", 0xA0},     {"shy", 0xAD},      {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},
      {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
      {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"laquo", 0xAB},
      {"raquo", 0xBB},    {"bull", 0x2022},   {"middot", 0xB7},   {"deg", 0xB0},      {"plusmn", 0xB1},
      {"times", 0xD7},    {"divide", 0xF7},   {"euro", 0x20AC},   {"pound", 0xA3},    {"yen", 0xA5},
      {"cent", 0xA2},     {"sect", 0xA7},     {"para", 0xB6},     {"frac12", 0xBD},   {"frac14", 0xBC},
      {"frac34", 0xBE},   {"sup2", 0xB2},     {"sup3", 0xB3},     {"micro", 0xB5},    {"iexcl", 0xA1},
      {"iquest", 0xBF},   {"auml", 0xE4},     {"ouml", 0xF6},     {"uuml", 0xFC},     {"Auml", 0xC4},
      {"Ouml", 0xD6},     {"Uuml", 0xDC},     {"szlig", 0xDF},    {"eacute", 0xE9},   {"egrave", 0xE8},
      {"ecirc", 0xEA},    {"aacute", 0xE1},   {"agrave", 0xE0},   {"acirc", 0xE2},    {"ccedil", 0xE7},
      {"iacute", 0xED},   {"oacute", 0xF3},   {"uacute", 0xFA},   {"ntilde", 0xF1},   {"Eacute", 0xC9},
      {"oslash", 0xF8},   {"aring", 0xE5},    {"aelig", 0xE6},    {"larr", 0x2190},   {"rarr", 0x2192},
      {"uarr", 0x2191},   {"darr", 0x2193},   {"hearts", 0x2665}, {"star", 0x2606},   {"check", 0x2713},
      {"zwj", 0x200D},    {"zwnj", 0x200C},   {"lrm", 0x200E},    {"rlm", 0x200F},    {"ensp", 0x2002},
      {"emsp", 0x2003},   {"thinsp", 0x2009}, {"prime", 0x2032},  {"Prime", 0x2033},  {"tilde", 0x2DC},
  };
  return table;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// One pass from left to right, and the output is not read again: "&amp;lt;" becomes "&lt;", not
// "<".
std::string decodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const size_t semi = s.find(';', i + 1);
    // A name may have up to 32 bytes. Without a ";" in that range the "&" is plain text, as in
    // "Rock & Roll".
    if (semi == std::string_view::npos || semi - i > 33) {
      out.push_back('&');
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    if (name.size() >= 2 && name[0] == '#') {
      uint32_t cp = 0;
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // All digits must be used up: "&#12a;" stops at the "a" and "&#xZZ;" at once, and a number
      // too large for 32 bits sets ec. Each of these stays as written.
      if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) {
        appendCharacter(out, cp);
        // Stops on the ";"; the loop's own step then moves past it.
        i = semi;
        continue;
      }
    } else if (auto it = entityTable().find(name); it != entityTable().end()) {
      appendCharacter(out, it->second);
      i = semi;
      continue;
    }
    // Only the "&" is written and the loop goes on right behind it, so a real reference after a
    // stray "&" is still found.
    out.push_back('&');
  }
  return out;
}

std::string collapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A blank is only noted here and written before the next visible character. So a run gives one
  // blank, and none appears at the start or the end.
  bool pendingSpace = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A no-break space pads words in the site's markup like any blank.
    const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
    if (isSpace(c) || nbsp) {
      pendingSpace = true;
      // The no-break space is two bytes, C2 A0; the second must not be copied on its own.
      if (nbsp) ++i;
      continue;
    }
    if (pendingSpace && !out.empty()) out.push_back(' ');
    pendingSpace = false;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string cleanText(std::string_view html) {
  static const RE2 tag(R"((?s)<[^>]*>)");
  // The order matters. Tags go first, so a "<" that comes out of an entity is kept as text. Each
  // tag leaves a blank so that "a<br>b" does not become "ab", and collapsing comes last to remove
  // the surplus blanks and the decoded no-break spaces.
  std::string text(html);
  RE2::GlobalReplace(&text, tag, " ");
  return collapseSpaces(decodeEntities(text));
}

int64_t atoiLoose(std::string_view text) {
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Splits the text into a number part and a suffix: "3,4 Mio." gives "3,4 " and, in lower case
  // without blanks and the final dot, "mio".
  size_t numEnd = 0;
  while (numEnd < text.size() && (std::isdigit(static_cast<unsigned char>(text[numEnd])) || text[numEnd] == ',' ||
                                  text[numEnd] == '.' || text[numEnd] == ' ')) {
    ++numEnd;
  }
  std::string_view number = text.substr(0, numEnd);
  std::string suffix;
  for (char c : text.substr(numEnd)) {
    if (!isSpace(static_cast<unsigned char>(c))) suffix.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (!suffix.empty() && suffix.back() == '.') suffix.pop_back();
  double scale = 0;
  if (suffix.empty()) scale = 1;
  else if (suffix == "k" || suffix == "tsd" || suffix == "tausend") scale = 1e3;
  else if (suffix == "m" || suffix == "mio" || suffix == "million" || suffix == "millionen") scale = 1e6;
  else if (suffix == "b" || suffix == "g" || suffix == "mrd" || suffix == "milliarden") scale = 1e9;
  else return 0;

  std::string digits;
  if (scale == 1) {
    // Without a suffix every separator groups digits, so "1.234" and "1,234" both give 1234.
    for (char c : number) {
      if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    }
    if (digits.empty()) return 0;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number beyond 64 bits counts as unreadable.
    return ec == std::errc() ? value : 0;
  }
  // With a suffix the last separator is the decimal point, the others group.
  const size_t point = number.find_last_of(",.");
  // For "1.234,5" the point is at index 5, so the first dot is dropped and "1234.5" remains.
  // Without a separator, point is npos and equals no index.
  for (size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    else if (i == point) digits.push_back('.');
  }
  if (digits.empty() || digits == ".") return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc()) return 0;
  // Rounded, because a product such as 1.2 * 1000 may come out slightly below the whole number and
  // the cast would cut it off. The range is checked before the cast, since converting a double
  // that does not fit is undefined; 9e18 lies just below the int64_t maximum.
  const double scaled = std::round(value * scale);
  if (!std::isfinite(scaled) || scaled > 9e18) return 0;
  return static_cast<int64_t>(scaled);
}

std::string cutText(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[limit] exists because the text is longer than the limit. If it is a continuation byte
  // (10xxxxxx), the cut moves back to the byte that starts the character. The result can be 4
  // bytes longer than the limit, the size of " …".
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + " …";
}

void forEachMatch(const RE2& re, std::string_view text, const std::function<bool(const Groups&)>& fn) {
  // One more than the pattern's groups, for the whole match at index 0.
  const int n = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<size_t>(n));
  const re2::StringPiece input(text.data(), text.size());
  size_t pos = 0;
  while (pos <= text.size()) {
    // Searches the whole text from pos on, not a shortened copy, so the pieces keep pointing into
    // text and the offset below can be taken from their addresses.
    if (!re.Match(input, pos, text.size(), RE2::UNANCHORED, pieces.data(), n)) return;
    Groups groups;
    groups.reserve(pieces.size());
    for (const auto& p : pieces) groups.emplace_back(p.data() ? std::string_view(p.data(), p.size()) : std::string_view());
    if (!fn(groups)) return;
    const size_t end = static_cast<size_t>(pieces[0].data() - text.data()) + pieces[0].size();
    // A match that ends at pos used up nothing; without the extra step the same empty match would
    // be found forever.
    pos = end > pos ? end : pos + 1;
  }
}

// Stops after one match by returning false. The copied list still holds views into text, and it is
// empty without a match, so check that before using an index.
Groups firstMatch(const RE2& re, std::string_view text) {
  Groups found;
  forEachMatch(re, text, [&](const Groups& g) {
    found = g;
    return false;
  });
  return found;
}

}  // namespace varnix
