#pragma once
// Reading large JSON documents with simdjson's on-demand parser, straight
// into records, without building the general tree first: on a file of
// several megabytes the tree and the copies made from it cost more than the
// parsing itself.
//
// A record read here equals the one fromJson gives for the same document:
// a member of the wrong type refuses the record, null leaves a field as it
// is, unknown members are skipped, and of a repeated member the last counts.
// Unlike the general reader, the parser does not check the values of unknown
// members it skips beyond their structure.
#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_detail.hpp"
#include "core/json_record.hpp"

namespace varnix::ondemand {

namespace od = simdjson::ondemand;
using simdjson::error_code;

// The value of the wrong type for the record being read. Other errors mean
// the document itself is broken.
constexpr error_code kWrongType = simdjson::INCORRECT_TYPE;

// The general tree of one value, as Json::parse builds it.
error_code buildJson(od::value value, Json& out, size_t depth);
// A boolean; a broken atom is an error of the document.
error_code readBool(od::value value, bool& out);
// A number as Json::asDouble reads its literal.
error_code readDouble(od::value value, double& out);
// Whether the value is null (checked, not guessed from its first letter).
error_code readNull(od::value value, od::json_type type, bool& isNull);

// A key or string as it stands in the document, when it holds no escape:
// then nothing is copied into the parser's own string buffer, whose fresh
// pages cost more than the copy on a large document.
error_code readKey(simdjson::simdjson_result<od::field>& field, std::string_view& out);
error_code readString(od::value value, std::string_view& out);

// Hands over the members of a document that is one object, key and value;
// `onMember` returns an error to stop. Key and value are valid during the call.
std::expected<void, std::string> forEachMember(std::string_view text,
                                               const std::function<error_code(std::string_view, od::value)>& onMember);

template <class T>
error_code decode(od::value value, T& out, size_t depth);

namespace detail {

// A record's fields sorted by name; the search starts after the last match,
// so members written in sorted order are found at the first look.
template <JsonRecord R>
struct FieldTable {
  struct Field {
    std::string_view name;
    std::function<error_code(od::value, R&, size_t)> read;
  };
  std::vector<Field> fields;

  FieldTable() {
    R::fields([&](const char* key, auto member) {
      fields.push_back({jsonrec::fieldKey(key).name, [member](od::value v, R& r, size_t depth) {
                          return decode(v, r.*member, depth);
                        }});
    });
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.name < b.name; });
  }

  const Field* find(std::string_view name, size_t& cursor) const {
    for (size_t n = 0; n < fields.size(); ++n) {
      const size_t i = (cursor + n) % fields.size();
      if (fields[i].name == name) {
        cursor = i + 1;
        return &fields[i];
      }
    }
    return nullptr;
  }
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

// A wrong type is remembered and the reading goes on, so that the document
// is always read to its end; any other error ends it.
inline bool keepGoing(error_code e, error_code& result) {
  if (e == kWrongType) {
    result = e;
    return true;
  }
  return e == simdjson::SUCCESS;
}

}  // namespace detail

template <class T>
error_code decodeTyped(od::value value, od::json_type type, bool isNull, T& out, size_t depth);

template <class T>
error_code decode(od::value value, T& out, size_t depth) {
  if constexpr (std::is_same_v<T, Json>) {
    return buildJson(value, out, depth);
  } else {
    if (depth > json_detail::kMaxDepth) return simdjson::DEPTH_ERROR;
    od::json_type type;
    if (auto e = value.type().get(type)) return e;
    bool isNull = false;
    if (auto e = readNull(value, type, isNull)) return e;
    return decodeTyped(value, type, isNull, out, depth);
  }
}

template <class T>
error_code decodeTyped(od::value value, od::json_type type, bool isNull, T& out, size_t depth) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (isNull) return simdjson::SUCCESS;
    if (type != od::json_type::string) return kWrongType;
    std::string_view text;
    if (auto e = readString(value, text)) return e;
    out.assign(text);
    return simdjson::SUCCESS;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (isNull) return simdjson::SUCCESS;
    if (type != od::json_type::boolean) return kWrongType;
    return readBool(value, out);
  } else if constexpr (std::is_same_v<T, double>) {
    if (isNull) return simdjson::SUCCESS;
    if (type != od::json_type::number) return kWrongType;
    return readDouble(value, out);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (isNull) {
      out.reset();
      return simdjson::SUCCESS;
    }
    typename T::value_type item{};
    if (out) item = *out;
    if (auto e = decode(value, item, depth)) return e;
    out = std::move(item);
    return simdjson::SUCCESS;
  } else if constexpr (detail::IsVector<T>::value) {
    if (isNull) {
      out.clear();
      return simdjson::SUCCESS;
    }
    if (type != od::json_type::array) return kWrongType;
    od::array array;
    if (auto e = value.get_array().get(array)) return e;
    T result;
    size_t count = 0;
    if (auto e = array.count_elements().get(count)) return e;
    result.reserve(count);
    error_code outcome = simdjson::SUCCESS;
    for (auto element : array) {
      od::value child;
      if (auto e = element.get(child)) return e;
      typename T::value_type item{};
      if (auto e = decode(child, item, depth + 1); !detail::keepGoing(e, outcome)) return e;
      result.push_back(std::move(item));
    }
    if (outcome) return outcome;
    out = std::move(result);
    return simdjson::SUCCESS;
  } else if constexpr (detail::IsTextMap<T>::value) {
    if (isNull) {
      out.clear();
      return simdjson::SUCCESS;
    }
    if (type != od::json_type::object) return kWrongType;
    od::object object;
    if (auto e = value.get_object().get(object)) return e;
    T result;
    error_code outcome = simdjson::SUCCESS;
    for (auto field : object) {
      std::string_view key;
      if (auto e = readKey(field, key)) return e;
      od::value child;
      if (auto e = field.value().get(child)) return e;
      typename T::mapped_type item{};
      if (auto e = decode(child, item, depth + 1); !detail::keepGoing(e, outcome)) return e;
      result.insert_or_assign(std::string(key), std::move(item));
    }
    if (outcome) return outcome;
    out = std::move(result);
    return simdjson::SUCCESS;
  } else if constexpr (JsonRecord<T>) {
    if (isNull) return simdjson::SUCCESS;
    if (type != od::json_type::object) return kWrongType;
    static const detail::FieldTable<T> table;
    od::object object;
    if (auto e = value.get_object().get(object)) return e;
    size_t cursor = 0;
    error_code outcome = simdjson::SUCCESS;
    for (auto field : object) {
      std::string_view key;
      if (auto e = readKey(field, key)) return e;
      const auto* f = table.find(key, cursor);
      if (!f) continue;  // skipped by the parser when the loop goes on
      od::value child;
      if (auto e = field.value().get(child)) return e;
      if (auto e = f->read(child, out, depth + 1); !detail::keepGoing(e, outcome)) return e;
    }
    return outcome;
  } else {
    // Anything else through the general tree, with fromJson's own rules.
    if (isNull) return simdjson::SUCCESS;
    Json tree;
    if (auto e = buildJson(value, tree, depth)) return e;
    return fromJson(tree, out, "") ? simdjson::SUCCESS : kWrongType;
  }
}

}  // namespace varnix::ondemand
