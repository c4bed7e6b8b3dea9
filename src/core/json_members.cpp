// The on-demand reading of large documents (the catalogue's metadata cache
// is several megabytes and is read at every start): simdjson's parser is
// several times faster than the general reader. The tree built here is the
// same as the general reader's: member order and number texts are kept.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/json.hpp"
#include "core/json_detail.hpp"
#include "core/json_ondemand.hpp"

namespace varnix {

namespace ondemand {

namespace {

// The grammar of a JSON number; simdjson hands the token over unchecked.
bool validNumber(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// The number's literal, checked (simdjson hands the token over as it
// stands), and its value as Json::asDouble reads the literal.
error_code readNumber(od::value value, std::string_view& token, double& number) {
  token = value.raw_json_token();
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  if (!validNumber(token)) return simdjson::NUMBER_ERROR;
  if (std::from_chars(token.data(), token.data() + token.size(), number).ec == std::errc::result_out_of_range) {
    // Beyond the largest double the general reader refuses the number, so
    // this reader does too; tiny magnitudes become zero in both.
    number = std::strtod(std::string(token).c_str(), nullptr);
    if (std::isinf(number)) return simdjson::NUMBER_ERROR;
  }
  return simdjson::SUCCESS;
}

// The text up to the closing quote, or nothing when an escape comes first.
std::optional<std::string_view> plainUpToQuote(const char* start) {
  for (const char* p = start;; ++p) {
    if (*p == '"') return std::string_view(start, static_cast<size_t>(p - start));
    if (*p == '\\') return std::nullopt;
  }
}

}  // namespace

error_code readNull(od::value value, od::json_type type, bool& isNull) {
  isNull = false;
  if (type != od::json_type::null) return simdjson::SUCCESS;
  // A broken atom ("nul") is a broken document, never a value of the wrong type.
  if (value.is_null().get(isNull) != simdjson::SUCCESS || !isNull) return simdjson::N_ATOM_ERROR;
  return simdjson::SUCCESS;
}

error_code readKey(simdjson::simdjson_result<od::field>& field, std::string_view& out) {
  // The document is known to be well-formed up to here: the key's closing
  // quote exists.
  if (field.error()) return field.error();
  if (auto plain = plainUpToQuote(field.value_unsafe().key().raw())) {
    out = *plain;
    return simdjson::SUCCESS;
  }
  return field.unescaped_key().get(out);
}

error_code readString(od::value value, std::string_view& out) {
  std::string_view token = value.raw_json_token();
  if (!token.empty() && token.front() == '"') {
    if (auto plain = plainUpToQuote(token.data() + 1)) {
      out = *plain;
      return simdjson::SUCCESS;
    }
  }
  return value.get_string().get(out);
}

error_code readBool(od::value value, bool& out) {
  // A broken atom ("tru") is a broken document, never a value of the wrong type.
  return value.get_bool().get(out) == simdjson::SUCCESS ? simdjson::SUCCESS : simdjson::T_ATOM_ERROR;
}

error_code readDouble(od::value value, double& out) {
  std::string_view token;
  return readNumber(value, token, out);
}

error_code buildJson(od::value value, Json& out, size_t depth) {
  if (depth > json_detail::kMaxDepth) return simdjson::DEPTH_ERROR;
  od::json_type type;
  if (auto e = value.type().get(type)) return e;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (auto e = value.get_object().get(object)) return e;
      out = Json::object();
      auto& members = out.members();
      // Counted first (a look ahead in the parser's index): the members are
      // placed once instead of moved at every growth.
      size_t count = 0;
      if (auto e = object.count_fields().get(count)) return e;
      members.reserve(count);
      for (auto field : object) {
        std::string_view key;
        if (auto e = readKey(field, key)) return e;
        od::value child;
        if (auto e = field.value().get(child)) return e;
        Json built;
        if (auto e = buildJson(child, built, depth + 1)) return e;
        members.emplace_back(std::string(key), std::move(built));
      }
      json_detail::foldRepeatedKeys(members);
      return simdjson::SUCCESS;
    }
    case od::json_type::array: {
      od::array array;
      if (auto e = value.get_array().get(array)) return e;
      out = Json::array();
      auto& items = out.items();
      size_t count = 0;
      if (auto e = array.count_elements().get(count)) return e;
      items.reserve(count);
      for (auto element : array) {
        od::value child;
        if (auto e = element.get(child)) return e;
        Json built;
        if (auto e = buildJson(child, built, depth + 1)) return e;
        items.push_back(std::move(built));
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::number: {
      std::string_view token;
      double number;
      if (auto e = readNumber(value, token, number)) return e;
      out = Json::numberLiteral(std::string(token));
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view text;
      if (auto e = readString(value, text)) return e;
      out = Json(text);
      return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b;
      if (auto e = readBool(value, b)) return e;
      out = Json(b);
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool isNull;
      if (auto e = readNull(value, type, isNull)) return e;
      out = Json();
      return simdjson::SUCCESS;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

namespace {

std::string errorText(error_code e) {
  if (e == simdjson::DEPTH_ERROR) return "Ungültiges JSON: zu tief verschachtelt.";
  if (e == simdjson::INCORRECT_TYPE) return "Ungültiges JSON: erwartet ein Objekt.";
  return std::string("Ungültiges JSON (") + simdjson::error_message(e) + ").";
}

}  // namespace

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view text, size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// Where the member starting at `at` ends: the comma or closing brace of the
// outer object after it, or npos when the text ends first. Only strings and
// nesting are followed here; the member itself is checked by the parser.
size_t memberEnd(std::string_view text, size_t at) {
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        if (i >= text.size()) return std::string_view::npos;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (depth == 0) return text[i] == '}' ? i : std::string_view::npos;
        --depth;
        break;
      case ',':
        if (depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// The members are parsed one at a time, each as an object of its own in one
// small reused buffer: the parser's index of a whole document of several
// megabytes would be memory touched for the first time, which costs more
// than the parsing.
std::expected<void, std::string> forEachMember(std::string_view text,
                                               const std::function<error_code(std::string_view, od::value)>& onMember) {
  const auto broken = [] { return std::unexpected(errorText(simdjson::TAPE_ERROR)); };
  size_t at = skipSpace(text, 0);
  if (at >= text.size()) return std::unexpected(errorText(simdjson::EMPTY));
  if (text[at] != '{') return std::unexpected(errorText(simdjson::INCORRECT_TYPE));
  at = skipSpace(text, at + 1);
  od::parser parser;
  std::string chunk;
  bool closed = false;
  if (at < text.size() && text[at] == '}') {
    closed = true;
    ++at;
  }
  while (!closed) {
    const size_t end = memberEnd(text, at);
    if (end == std::string_view::npos) return broken();
    chunk.clear();
    chunk.push_back('{');
    chunk.append(text.data() + at, end - at);
    chunk.push_back('}');
    const size_t length = chunk.size();
    chunk.resize(length + simdjson::SIMDJSON_PADDING);
    od::document doc;
    if (auto e = parser.iterate(chunk.data(), length, chunk.size()).get(doc)) return std::unexpected(errorText(e));
    od::object object;
    if (auto e = doc.get_object().get(object)) return std::unexpected(errorText(e));
    size_t fields = 0;
    for (auto field : object) {
      if (++fields > 1) return broken();  // "a":1 "b":2 without a comma
      std::string_view key;
      if (auto e = readKey(field, key)) return std::unexpected(errorText(e));
      od::value child;
      if (auto e = field.value().get(child)) return std::unexpected(errorText(e));
      if (auto e = onMember(key, child)) return std::unexpected(errorText(e));
    }
    if (fields == 0 || doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return broken();
    closed = text[end] == '}';
    at = end + 1;
    if (!closed) {
      at = skipSpace(text, at);
      if (at >= text.size() || text[at] == '}') return broken();  // a comma before the end
    }
  }
  // Past the object there must be nothing left but white space.
  if (skipSpace(text, at) != text.size()) {
    return std::unexpected(errorText(simdjson::TRAILING_CONTENT));
  }
  return {};
}

}  // namespace ondemand

std::expected<void, std::string> Json::parseMembers(
    std::string_view text, const std::function<void(std::string&& key, Json&& value)>& onMember) {
  return ondemand::forEachMember(text, [&](std::string_view key, ondemand::od::value value) {
    Json built;
    if (auto e = ondemand::buildJson(value, built, 1)) return e;
    onMember(std::string(key), std::move(built));
    return simdjson::SUCCESS;
  });
}

}  // namespace varnix
