/*
 * Parses JSON text into a tree of Json values, gives access to it and writes it back as text.
 * nlohmann's SAX parser drives Builder, which attaches each container to its parent once it is
 * complete; numbers are held as text. Reading accessors answer a wrong type with a fallback or a
 * shared empty value, while the mutable container accessors turn the value into the wanted
 * container. The three dump methods share one recursive writer and differ only in indentation and
 * in whether maps are sorted.
 */
#include "core/json.hpp"
#include "core/json_detail.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace varnix {

namespace json_detail {

// A repeated key keeps its first position and takes its last value: a:1, b:2, a:3 becomes a:3,
// b:2. The first pass only looks for a repeat, with views into the members and no copied keys, so
// an object without one returns unchanged.
void foldRepeatedKeys(Json::Object& members) {
  if (members.size() < 2) return;
  std::unordered_map<std::string_view, size_t> first;
  first.reserve(members.size());
  bool repeated = false;
  for (size_t i = 0; i < members.size(); ++i) {
    if (!first.emplace(members[i].first, i).second) {
      repeated = true;
      break;
    }
  }
  if (!repeated) return;
  Json::Object folded;
  // This map owns its keys, because the loop moves the originals out of members and views of them
  // would no longer hold.
  std::unordered_map<std::string, size_t> at;
  for (auto& [k, v] : members) {
    auto [it, fresh] = at.emplace(k, folded.size());
    if (fresh) {
      folded.emplace_back(std::move(k), std::move(v));
    } else {
      folded[it->second].second = std::move(v);
    }
  }
  members = std::move(folded);
}

}  // namespace json_detail

namespace {

const std::string kEmpty;
const Json kNull;
const Json::Array kEmptyArray;
const Json::Object kEmptyObject;

// Builds a Json tree from nlohmann's SAX events, keeping member order and the
// literal text of every number.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  Json root;
  std::string error;

  bool null() override { return put(Json()); }
  bool boolean(bool b) override { return put(Json(b)); }
  bool number_integer(number_integer_t n) override { return put(Json(static_cast<long long>(n))); }
  bool number_unsigned(number_unsigned_t n) override {
    return put(Json(static_cast<unsigned long long>(n)));
  }
  // An integer too large for 64 bits also arrives here; keeping the text rather than the double
  // saves its digits.
  bool number_float(number_float_t, const string_t& s) override { return put(Json::numberLiteral(s)); }
  bool string(string_t& s) override { return put(Json(std::move(s))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // nlohmann's texts start with "[json.exception.parse_error.101] parse error at line 1, column 2: ".
    if (auto colon = what.find("]: "); colon != std::string::npos) what = what.substr(colon + 3);
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    error = "Ungültiges JSON bei Zeichen " + std::to_string(position) + ": " + what;
    return false;
  }

 private:
  // Both grow and shrink together: stack_ holds the open containers, keys_ the pending key of
  // each, with an unused slot for arrays. In {"a":[1]} the key a waits in slot 0 while the array
  // fills, then names it.
  std::vector<Json> stack_;
  std::vector<std::string> keys_;

  bool put(Json v) {
    if (stack_.empty()) {
      root = std::move(v);
    } else if (stack_.back().isArray()) {
      stack_.back().items().push_back(std::move(v));
    } else {
      // Repeated keys are rare: they are folded once the object is complete.
      stack_.back().members().emplace_back(std::move(keys_.back()), std::move(v));
    }
    return true;
  }

  bool open(Json container) {
    // The tree is walked recursively when written and freed, so nesting is bounded.
    if (stack_.size() >= json_detail::kMaxDepth) {
      // Returning false stops the parser without a call of parse_error, so the text set here is
      // the one that parse returns.
      error = "Ungültiges JSON: zu tief verschachtelt.";
      return false;
    }
    // Records have a dozen or two members: room for them up front saves
    // growing the list several times.
    if (container.isObject()) container.members().reserve(16);
    stack_.push_back(std::move(container));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    Json done = std::move(stack_.back());
    if (done.isObject()) json_detail::foldRepeatedKeys(done.members());
    // The container leaves both stacks before put runs, so put sees the parent and its pending
    // key; with the stack empty, the container becomes the root.
    stack_.pop_back();
    keys_.pop_back();
    return put(std::move(done));
  }
};

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len;
  uint32_t cp;
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and bytes above 0xF4 would lead past
  // U+10FFFF, so neither starts a sequence.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Rejects what the lead byte alone lets through: overlong forms such as E0 80 80, values beyond
  // U+10FFFF, and surrogates such as ED A0 80, which is U+D800.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

}  // namespace

Json::Json(long long n) : v_(Number{std::to_string(n)}) {}
Json::Json(unsigned long long n) : v_(Number{std::to_string(n)}) {}
Json::Json(double d) : v_(Number{formatNumber(d)}) {}

// The text is neither checked nor changed, and write puts it out unquoted, so it must already be a
// valid JSON number.
Json Json::numberLiteral(std::string text) {
  Json j;
  j.v_ = Number{std::move(text)};
  return j;
}

std::expected<Json, std::string> Json::parse(std::string_view text) {
  Builder builder;
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::json::input_format_t::json, true, false);
  if (!ok) {
    if (builder.error.empty()) builder.error = "Ungültiges JSON.";
    return std::unexpected(builder.error);
  }
  return std::move(builder.root);
}

bool Json::asBool(bool fallback) const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return fallback;
}

double Json::asDouble(double fallback) const {
  if (auto* n = std::get_if<Number>(&v_)) {
    double d = 0;
    auto [p, ec] = std::from_chars(n->literal.data(), n->literal.data() + n->literal.size(), d);
    if (ec == std::errc()) return d;
    // Out of range: strtod gives infinity for too large and zero for too
    // small magnitudes (the program never changes the "C" locale).
    if (ec == std::errc::result_out_of_range) return std::strtod(n->literal.c_str(), nullptr);
  }
  return fallback;
}

std::optional<int64_t> Json::asInt() const {
  auto* n = std::get_if<Number>(&v_);
  if (!n) return std::nullopt;
  int64_t v = 0;
  const char* end = n->literal.data() + n->literal.size();
  auto [p, ec] = std::from_chars(n->literal.data(), end, v);
  // The whole literal has to be an integer in range: 12 gives 12, while 1.0, 1e3 and
  // 9223372036854775808 give nothing.
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

const std::string& Json::numberText() const {
  if (auto* n = std::get_if<Number>(&v_)) return n->literal;
  return kEmpty;
}

const std::string& Json::asString() const {
  if (auto* s = std::get_if<String>(&v_)) return s->s;
  return kEmpty;
}

const Json::Array& Json::items() const {
  if (auto* a = std::get_if<Array>(&v_)) return *a;
  return kEmptyArray;
}

Json::Array& Json::items() {
  // Any other content is dropped here, so a mere look at a value of unknown type belongs on the
  // const overload.
  if (!isArray()) v_ = Array{};
  return std::get<Array>(v_);
}

const Json::Object& Json::members() const {
  if (auto* o = std::get_if<Object>(&v_)) return *o;
  return kEmptyObject;
}

Json::Object& Json::members() {
  if (!isObject()) v_ = Object{};
  return std::get<Object>(v_);
}

const Json* Json::find(std::string_view key) const {
  for (const auto& [k, v] : members()) {
    if (k == key) return &v;
  }
  return nullptr;
}

Json* Json::find(std::string_view key) {
  // Checked first because the mutable members() would turn a number or string into an empty object
  // just by being searched.
  if (!isObject()) return nullptr;
  for (auto& [k, v] : std::get<Object>(v_)) {
    if (k == key) return &v;
  }
  return nullptr;
}

Json& Json::set(std::string_view key, Json value) {
  // An existing key keeps its place in the order and a new one goes to the end. The reference
  // returned may dangle once the object gains or loses members.
  if (Json* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  auto& m = members();
  m.emplace_back(std::string(key), std::move(value));
  return m.back().second;
}

bool Json::erase(std::string_view key) {
  if (!isObject()) return false;
  auto& m = std::get<Object>(v_);
  auto it = std::find_if(m.begin(), m.end(), [&](const Member& kv) { return kv.first == key; });
  if (it == m.end()) return false;
  m.erase(it);
  return true;
}

const Json& Json::operator[](std::string_view key) const {
  const Json* v = find(key);
  // A missing key gives null and searching null finds nothing, so lookups can be chained:
  // doc["a"]["b"] is null when a is absent.
  return v ? *v : kNull;
}

size_t Json::size() const {
  if (isArray()) return items().size();
  if (isObject()) return members().size();
  return 0;
}

Json& Json::sortKeys() {
  if (isObject()) {
    auto& m = std::get<Object>(v_);
    std::stable_sort(m.begin(), m.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
    for (auto& kv : m) kv.second.sortKeys();
  } else if (isArray()) {
    for (auto& item : std::get<Array>(v_)) item.sortKeys();
  }
  return *this;
}

bool operator==(const Json& a, const Json& b) {
  // Numbers compare by value, not by text, so 1, 1.0 and 1e0 are equal, also inside containers.
  // Objects are equal only with their members in the same order.
  if (a.isNumber() && b.isNumber()) return a.asDouble() == b.asDouble();
  return a.v_ == b.v_;
}

std::string formatNumber(double d) {
  if (!std::isfinite(d)) return "null";  // JSON has no such numbers
  if (d == 0) return "0";
  char buf[64];
  const double a = std::fabs(d);
  // 0.000001 still comes out in plain digits, and from 1e21 upwards an exponent is used; between
  // these bounds plain digits stay short enough for the buffer.
  const bool exponent = a < 1e-6 || a >= 1e21;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d,
                                 exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, end);
  if (exponent) {
    // "1e-07" -> "1e-7", as Go writes it.
    auto e = s.find('e');
    // Only a leading zero of the exponent goes: 1e+21 has a 2 at that place and stays as it is.
    if (e != std::string::npos && e + 3 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
  }
  return s;
}

void appendQuoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&':
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const size_t len = utf8SequenceLength(s, i);
    if (len == 0) {
      // Only one byte is skipped, so decoding restarts at the next one: a three-byte sequence cut
      // after E2 82 gives two replacement characters.
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 break JavaScript string literals.
    if (len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      // 0xA8 and 0xA9 differ in the lowest bit alone, which the mask 0xFE ignores; here the two
      // are told apart again.
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
}

void Json::write(std::string& out, std::string_view indent, int depth, bool sortMaps) const {
  auto newline = [&](int d) {
    if (indent.empty()) return;
    out.push_back('\n');
    for (int k = 0; k < d; ++k) out.append(indent);
  };
  switch (type()) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += std::get<bool>(v_) ? "true" : "false"; break;
    case Type::Number: out += std::get<Number>(v_).literal; break;
    case Type::String: appendQuoted(out, std::get<String>(v_).s); break;
    case Type::Array: {
      const auto& a = std::get<Array>(v_);
      out.push_back('[');
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out.push_back(',');
        newline(depth + 1);
        a[i].write(out, indent, depth + 1, sortMaps);
      }
      if (!a.empty()) newline(depth);
      out.push_back(']');
      break;
    }
    case Type::Object: {
      const auto& o = std::get<Object>(v_);
      // A map's members go out in byte order of their keys (std::string
      // compares its characters as unsigned bytes); equal keys keep their order.
      std::vector<const Member*> order;
      order.reserve(o.size());
      for (const auto& m : o) order.push_back(&m);
      // The order flag belongs to the single object: inside a record that keeps its order, a
      // nested map is still sorted, since sortMaps is passed on unchanged. Sorting pointers leaves
      // the tree itself untouched.
      if (sortMaps && !declaredOrder_) {
        std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
      }
      out.push_back('{');
      for (size_t i = 0; i < order.size(); ++i) {
        if (i) out.push_back(',');
        newline(depth + 1);
        appendQuoted(out, order[i]->first);
        out.push_back(':');
        if (!indent.empty()) out.push_back(' ');
        order[i]->second.write(out, indent, depth + 1, sortMaps);
      }
      if (!o.empty()) newline(depth);
      out.push_back('}');
      break;
    }
  }
}

std::string Json::dump() const {
  std::string out;
  write(out, "", 0, false);
  return out;
}

std::string Json::dumpIndented(std::string_view indent) const {
  std::string out;
  write(out, indent, 0, false);
  return out;
}

std::string Json::dumpMapsSorted() const {
  std::string out;
  write(out, "", 0, true);
  return out;
}

}  // namespace varnix
