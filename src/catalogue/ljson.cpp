/*
 * Turns relaxed JSON text into a Json tree by recursive descent, and converts scalars to text and
 * to doubles. ParseLenient drops a byte order mark and hands the rest to ljParser, whose value()
 * picks a reader by the next byte; array() and object() call value() again one level deeper. The
 * readers share one position and one error. Containers check that error after adding a value, so a
 * failure unwinds with the partial tree intact. Number tokens in the input, asStr and asNum all
 * rely on parseDecimal for the number grammar.
 */
#include "catalogue/ljson.hpp"

#include "core/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

namespace varnix {

namespace {

// Deepest nesting read: the value at depth 200 is the 201st level.
constexpr int kMaxDepth = 200;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// '/' and the byte A0 are not in this list although skip() handles both: a/b is one word, and a
// comment is recognised only where skip() runs, not inside a word.
bool endsWord(unsigned char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '"': case ',': case ':': case '=':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps only a view, so the input must outlive the parser. str(), num(), array() and object()
// expect pos on their first byte and leave it just past what they took.
struct ljParser {
  std::string_view in;
  size_t pos = 0;
  std::string err;  // the first error; never replaced once set

  bool atEnd() const { return pos >= in.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(in[pos]); }

  // Neither moves pos nor stops the parse; the caller has to return or step on. The offset is pos
  // at the time of the call, so report before stepping over the offending byte.
  void fail(std::string_view what) {
    if (err.empty()) err = fmt::format("{} at offset {}", what, pos);
  }

  // White space, commas, the no-break byte A0 and comments.
  void skip() {
    while (!atEnd()) {
      const unsigned char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == 0xA0) {
        ++pos;
        continue;
      }
      if (c == '/' && pos + 1 < in.size()) {
        if (in[pos + 1] == '/') {
          // The line feed is left for the next round, which drops it as white space. A lone
          // carriage return does not end the comment.
          const size_t lf = in.find('\n', pos + 2);
          pos = lf == std::string_view::npos ? in.size() : lf;
          continue;
        }
        if (in[pos + 1] == '*') {
          const size_t close = in.find("*/", pos + 2);
          pos = close == std::string_view::npos ? in.size() : close + 2;
          continue;
        }
      }
      return;
    }
  }

  // Empty when pos is at the end or on a delimiter. Nothing is consumed then, so the caller must
  // step on itself or a surrounding loop would stand still.
  std::string_view word() {
    const size_t start = pos;
    while (!atEnd() && !endsWord(peek())) ++pos;
    return in.substr(start, pos - start);
  }

  // Four hexadecimal digits at `at`, or -1.
  long hex4(size_t at) const {
    if (at + 4 > in.size()) return -1;
    long v = 0;
    for (size_t i = at; i < at + 4; ++i) {
      const int d = hexValue(static_cast<unsigned char>(in[i]));
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }

  // After "\u": the code point of one escape, or of a surrogate pair.
  void unicodeEscape(std::string& out) {
    const long cp = hex4(pos);
    if (cp < 0) {
      out.push_back('u');  // not an escape after all: the digits are read as text
      return;
    }
    pos += 4;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pos + 1 < in.size() && in[pos] == '\\' && in[pos + 1] == 'u') {
        const long low = hex4(pos + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          pos += 6;
          appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(cp) - 0xD800) << 10) +
                              (static_cast<uint32_t>(low) - 0xDC00));
          return;
        }
      }
      appendUtf8(out, 0xFFFD);
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
      return;
    }
    appendUtf8(out, static_cast<uint32_t>(cp));
  }

  // At the opening quote. A string without escapes is taken straight from the
  // input; the copy starts at the first escape.
  std::string str() {
    ++pos;
    const size_t start = pos;
    std::string copy;
    bool copying = false;
    while (!atEnd()) {
      const char c = in[pos];
      if (c == '"') {
        std::string text = copying ? std::move(copy) : std::string(in.substr(start, pos - start));
        ++pos;
        return text;
      }
      // A backslash that is the last byte has nothing to escape. It is kept as plain text and the
      // string then ends as unterminated.
      if (c == '\\' && pos + 1 < in.size()) {
        if (!copying) {
          copy.assign(in.substr(start, pos - start));
          copying = true;
        }
        const char e = in[pos + 1];
        // Both bytes are passed before the switch because unicodeEscape expects pos on the first
        // hex digit.
        pos += 2;
        switch (e) {
          case 'b': copy.push_back('\b'); break;
          case 'f': copy.push_back('\f'); break;
          case 'n': copy.push_back('\n'); break;
          case 'r': copy.push_back('\r'); break;
          case 't': copy.push_back('\t'); break;
          case 'u': unicodeEscape(copy); break;
          default: copy.push_back(e); break;
        }
        continue;
      }
      if (copying) copy.push_back(c);
      ++pos;
    }
    fail("unterminated string");
    return copying ? std::move(copy) : std::string(in.substr(start));
  }

  // Gathers a loose run of number characters and lets parseDecimal judge it. A run that is no
  // number, or is too large, stays text: 1.2.3, a lone minus and 1e400 become strings.
  Json num() {
    const size_t start = pos;
    if (peek() == '+' || peek() == '-') ++pos;
    while (!atEnd()) {
      const unsigned char c = peek();
      // A sign continues the number only straight after the exponent letter, so 1-2 is read as 1
      // and then -2. The test on start keeps in[pos - 1] within this token.
      const bool afterExponent = pos > start && (in[pos - 1] == 'e' || in[pos - 1] == 'E');
      if (isDigit(c) || c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && afterExponent)) {
        ++pos;
      } else {
        break;
      }
    }
    const std::string_view taken = in.substr(start, pos - start);
    if (!atEnd() && (isAsciiLetter(peek()) || peek() == '_')) {
      // 4wd, 2x, 1_000: words that start with digits.
      std::string text(taken);
      text.append(word());
      return Json(std::move(text));
    }
    const NumView n = parseDecimal(taken);
    if (!n.ok) return Json(taken);
    return Json(n.value);
  }

  Json array(int depth) {
    ++pos;
    Json list = Json::array();
    auto& items = list.items();
    for (;;) {
      skip();
      if (atEnd()) {
        fail("unterminated array");
        return list;
      }
      if (peek() == ']') {
        ++pos;
        return list;
      }
      if (peek() == '}') {  // a stray closing brace is ignored
        ++pos;
        continue;
      }
      // Added before the error check, so a value that failed halfway, or the null standing for it,
      // is still part of the result.
      items.push_back(value(depth + 1));
      if (!err.empty()) return list;
    }
  }

  Json object(int depth) {
    ++pos;
    Json map = Json::object();
    auto& members = map.members();
    // Member positions by key, so that a repeated key replaces its earlier
    // value in place without a scan of all members.
    std::unordered_map<std::string, size_t> at;
    for (;;) {
      skip();
      if (atEnd()) {
        fail("unterminated object");
        return map;
      }
      if (peek() == '}') {
        ++pos;
        return map;
      }
      std::string key;
      if (peek() == '"') {
        key = str();
      } else {
        const std::string_view w = word();
        if (w.empty()) {
          fail("bad key");
          // Without this step the loop would meet the same byte for ever. The error is already
          // set, so at most one more member is read before the check at the loop's end returns.
          ++pos;
          continue;
        }
        key = std::string(w);
      }
      skip();
      if (!atEnd() && (peek() == ':' || peek() == '=')) ++pos;
      Json v = value(depth + 1);
      if (auto found = at.find(key); found != at.end()) {
        members[found->second].second = std::move(v);
      } else {
        // The index takes its copy of the key first, since the next statement moves the key away.
        // The size before the insertion is the new member's position.
        at.emplace(key, members.size());
        members.emplace_back(std::move(key), std::move(v));
      }
      if (!err.empty()) return map;
    }
  }

  Json value(int depth) {
    // Applies to scalars too, not just containers. It runs before skip(), so the offset is where
    // the parent handed over, ahead of any filler.
    if (depth > kMaxDepth) {
      fail("too deep");
      return Json();
    }
    skip();
    if (atEnd()) {
      fail("unexpected end");
      return Json();
    }
    const unsigned char c = peek();
    if (c == '"') return Json(str());
    // A word may also begin this way; num() then returns it as text.
    if (c == '+' || c == '-' || c == '.' || isDigit(c)) return num();
    if (c == '[') return array(depth);
    if (c == '{') return object(depth);
    const std::string_view w = word();
    if (w.empty()) {
      fail("unexpected character");
      ++pos;
      return Json();
    }
    if (w == "nil" || w == "null") return Json();
    if (w == "true") return Json(true);
    if (w == "false") return Json(false);
    return Json(w);
  }
};

// Whether an out-of-range decimal is too large (rather than too small).
// `text` is a valid decimal without sign.
bool overflows(std::string_view text) {
  // Finds the power of ten from digit counts alone. For 0.001e5 there is 1 integer digit, the
  // first significant digit has index 3 and the exponent is 5: 1 - 3 + 5 = 3, and 0.1 times ten to
  // the 3rd is 100.
  long long integerDigits = 0, digits = 0, firstSignificant = -1;
  bool afterPoint = false;
  size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
      continue;
    }
    if (!afterPoint) ++integerDigits;
    if (text[i] != '0' && firstSignificant < 0) firstSignificant = digits;
    ++digits;
  }
  if (firstSignificant < 0) return false;
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The cap keeps a very long exponent from overflowing the integer while its sign still decides
    // the result.
    for (; i < text.size(); ++i) exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
  }
  if (negative) exponent = -exponent;
  // The value is 0.d... times ten to this power.
  return integerDigits - firstSignificant + exponent > 0;
}

// Shortest decimal digits of d without exponent ("1e21" gives 1 and 21 zeros).
std::string plainDecimal(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  // The shortest scientific form of a double takes at most 24 characters, so the buffer cannot run
  // out.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, end - buf);  // -d.ddde+XX
  std::string out;
  size_t i = 0;
  if (sci[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  const size_t e = sci.find('e');
  std::string digits;
  for (size_t k = i; k < e; ++k)
    if (sci[k] != '.') digits.push_back(sci[k]);
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  // -2.5e-3 has digits 25 and exponent -3, so point is -2: two zeros follow "0." and the text is
  // -0.0025. 123456.789 has exponent 5 and is split after six digits.
  const long long point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= static_cast<long long>(digits.size())) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

}  // namespace

LenientResult ParseLenient(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  ljParser p{bytes};
  p.skip();
  if (p.atEnd()) return {Json(), "empty document"};
  Json v = p.value(0);
  return {std::move(v), std::move(p.err)};
}

NumView parseDecimal(std::string_view text) {
  bool negative = false;
  // The sign is taken off here and put back on the result, because from_chars rejects a leading
  // plus.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Grammar: digits with one optional point (at least one digit), then an
  // optional exponent with optional sign and at least one digit.
  size_t i = 0, mantissaDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(static_cast<unsigned char>(text[i]))) {
      ++mantissaDigits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return {};
  // The grammar is checked before converting: from_chars alone would accept inf and nan, and would
  // stop quietly at trailing text.
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return {};
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < text.size() && isDigit(static_cast<unsigned char>(text[i])); ++i) ++exponentDigits;
    if (exponentDigits == 0 || i != text.size()) return {};
  }
  double d = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  // from_chars reports the same error for too large and too small and leaves d unchanged, so the
  // digits must tell which it was.
  if (ec == std::errc::result_out_of_range) {
    if (overflows(text)) return {negative ? -HUGE_VAL : HUGE_VAL, false};
    return {negative ? -0.0 : 0.0, true};
  }
  if (ec != std::errc() || end != text.data() + text.size()) return {};
  return {negative ? -d : d, true};
}

std::string asStr(const Json& value) {
  switch (value.type()) {
    case Json::Type::String:
      return value.asString();
    case Json::Type::Bool:
      return value.asBool() ? "true" : "false";
    case Json::Type::Number: {
      const std::string& literal = value.numberText();
      // The literal 1e+21 equals formatNumber's text for its value and is written out with its
      // zeros; 1e3 does not equal it and is returned as it stands.
      const NumView n = parseDecimal(literal);
      // Numbers this program made from a double carry formatNumber's text;
      // any other literal is number text as a strict reader kept it.
      if (n.ok && formatNumber(n.value) == literal) return plainDecimal(n.value);
      return literal;
    }
    default:
      return "";
  }
}

NumView asNum(const Json& value) {
  switch (value.type()) {
    case Json::Type::Number:
      // The type alone decides ok here; parseDecimal supplies just the value.
      return {parseDecimal(value.numberText()).value, true};
    case Json::Type::Bool:
      return {value.asBool() ? 1.0 : 0.0, true};
    case Json::Type::String:
      return parseDecimal(value.asString());
    default:
      return {};
  }
}

}  // namespace varnix
