// Json::parseMembers reads large files (the catalogue's metadata cache is
// several megabytes and is read at every start), so it uses simdjson's
// on-demand parser, which is several times faster than the general reader.
// The tree it builds is the same: member order and number texts are kept.
#include <simdjson.h>

#include "core/json.hpp"
#include "core/json_detail.hpp"

namespace varnix {

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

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

error_code build(od::value value, Json& out, size_t depth) {
  if (depth > json_detail::kMaxDepth) return simdjson::DEPTH_ERROR;
  od::json_type type;
  if (auto e = value.type().get(type)) return e;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      if (auto e = value.get_object().get(object)) return e;
      out = Json::object();
      auto& members = out.members();
      for (auto field : object) {
        std::string_view key;
        if (auto e = field.unescaped_key().get(key)) return e;
        od::value child;
        if (auto e = field.value().get(child)) return e;
        Json built;
        if (auto e = build(child, built, depth + 1)) return e;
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
      for (auto element : array) {
        od::value child;
        if (auto e = element.get(child)) return e;
        Json built;
        if (auto e = build(child, built, depth + 1)) return e;
        items.push_back(std::move(built));
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::number: {
      std::string_view token = value.raw_json_token();
      while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                                token.back() == '\r')) {
        token.remove_suffix(1);
      }
      if (!validNumber(token)) return simdjson::NUMBER_ERROR;
      out = Json::numberLiteral(std::string(token));
      return simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view text;
      if (auto e = value.get_string().get(text)) return e;
      out = Json(text);
      return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b;
      if (auto e = value.get_bool().get(b)) return e;
      out = Json(b);
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool isNull;
      if (auto e = value.is_null().get(isNull)) return e;
      if (!isNull) return simdjson::N_ATOM_ERROR;
      out = Json();
      return simdjson::SUCCESS;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

std::string errorText(error_code e) {
  if (e == simdjson::DEPTH_ERROR) return "Ungültiges JSON: zu tief verschachtelt.";
  if (e == simdjson::INCORRECT_TYPE) return "Ungültiges JSON: erwartet ein Objekt.";
  return std::string("Ungültiges JSON (") + simdjson::error_message(e) + ").";
}

std::expected<void, std::string> readMembers(const simdjson::padded_string_view& padded,
                                             const std::function<void(std::string&&, Json&&)>& onMember) {
  od::parser parser;
  od::document doc;
  if (auto e = parser.iterate(padded).get(doc)) return std::unexpected(errorText(e));
  od::object object;
  if (auto e = doc.get_object().get(object)) return std::unexpected(errorText(e));
  for (auto field : object) {
    std::string_view key;
    if (auto e = field.unescaped_key().get(key)) return std::unexpected(errorText(e));
    od::value child;
    if (auto e = field.value().get(child)) return std::unexpected(errorText(e));
    Json built;
    if (auto e = build(child, built, 1)) return std::unexpected(errorText(e));
    onMember(std::string(key), std::move(built));
  }
  // Past the object there must be nothing left but white space.
  if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    return std::unexpected(errorText(simdjson::TRAILING_CONTENT));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> Json::parseMembers(
    std::string_view text, const std::function<void(std::string&& key, Json&& value)>& onMember) {
  const simdjson::padded_string padded(text);
  return readMembers(padded, onMember);
}

std::expected<void, std::string> Json::parseMembersOfFile(
    const std::string& path, const std::function<void(std::string&& key, Json&& value)>& onMember) {
  // One buffer instead of a read and a padded copy: on a large file the
  // fresh pages cost more than the parsing.
  simdjson::padded_string padded;
  if (auto e = simdjson::padded_string::load(path).get(padded)) {
    return std::unexpected(std::string("Datei nicht lesbar: ") + path);
  }
  return readMembers(padded, onMember);
}

}  // namespace varnix
