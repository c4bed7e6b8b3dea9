#pragma once
// Plain records to and from Json.
//
// A record lists its fields once, in declared order, with their JSON keys:
//
//   struct Point {
//     int X = 0;
//     std::string Label;
//     template <class F> static void fields(F&& f) {
//       f("x", &Point::X);
//       f("label,omitempty", &Point::Label);  // left out when empty
//     }
//   };
//
// toJson writes the fields in that order (the object is marked as a record's,
// so API answers keep it, while maps are sent sorted); fromJson reads the members it finds
// with the type rules of the API: a member of the wrong type is an error, null
// leaves a plain field unchanged and empties an optional one, unknown members
// are ignored. A field of type Json takes any value.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace varnix {

template <class T>
concept JsonRecord = requires { T::fields([](const char*, auto) {}); };

namespace jsonrec {

inline std::string typeName(const Json& j) {
  switch (j.type()) {
    case Json::Type::Null: return "null";
    case Json::Type::Bool: return "Wahrheitswert";
    case Json::Type::Number: return "Zahl " + j.numberText();
    case Json::Type::String: return "Text";
    case Json::Type::Array: return "Liste";
    case Json::Type::Object: return "Objekt";
  }
  return "?";
}

inline std::unexpected<std::string> wrongType(const Json& j, std::string_view where, std::string_view want) {
  return std::unexpected("Falscher Typ für \"" + std::string(where) + "\": erwartet " + std::string(want) +
                         ", erhalten " + typeName(j) + ".");
}

}  // namespace jsonrec

// ---- writing ----

inline Json toJson(const std::string& s) { return Json(s); }
inline Json toJson(const char* s) { return Json(s); }
inline Json toJson(bool b) { return Json(b); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
Json toJson(T n) {
  return Json(n);
}
inline Json toJson(double d) { return Json(d); }
// A free-form value is a map: written with sorted keys.
inline Json toJson(const Json& j) { return Json(j).sortKeys(); }

template <class T>
Json toJson(const std::optional<T>& o);
template <class T>
Json toJson(const std::vector<T>& v);
template <class T>
Json toJson(const std::map<std::string, T>& m);
template <JsonRecord R>
Json toJson(const R& r);

template <class T>
Json toJson(const std::optional<T>& o) {
  return o ? toJson(*o) : Json();
}
template <class T>
Json toJson(const std::vector<T>& v) {
  Json out = Json::array();
  for (const auto& item : v) out.push(toJson(item));
  return out;
}
template <class T>
Json toJson(const std::map<std::string, T>& m) {
  Json out = Json::object();
  for (const auto& [k, v] : m) out.members().emplace_back(k, toJson(v));
  return out;
}
namespace jsonrec {
struct FieldKey {
  std::string_view name;
  bool omitEmpty = false;
};
inline FieldKey fieldKey(std::string_view key) {
  auto comma = key.find(',');
  if (comma == std::string_view::npos) return {key, false};
  return {key.substr(0, comma), key.substr(comma + 1) == "omitempty"};
}
inline bool emptyJson(const Json& j) {
  switch (j.type()) {
    case Json::Type::Null: return true;
    case Json::Type::Bool: return !j.asBool();
    case Json::Type::Number: return j.asDouble() == 0;
    case Json::Type::String: return j.asString().empty();
    case Json::Type::Array:
    case Json::Type::Object: return j.size() == 0;
  }
  return false;
}
}  // namespace jsonrec

template <JsonRecord R>
Json toJson(const R& r) {
  Json out = Json::object();
  out.markDeclaredOrder();
  R::fields([&](const char* key, auto member) {
    const auto k = jsonrec::fieldKey(key);
    Json value = toJson(r.*member);
    if (k.omitEmpty && jsonrec::emptyJson(value)) return;
    out.members().emplace_back(std::string(k.name), std::move(value));
  });
  return out;
}

// ---- reading ----

using JsonResult = std::expected<void, std::string>;

inline JsonResult fromJson(const Json& j, std::string& out, std::string_view where) {
  if (j.isNull()) return {};
  if (!j.isString()) return jsonrec::wrongType(j, where, "Text");
  out = j.asString();
  return {};
}
inline JsonResult fromJson(const Json& j, bool& out, std::string_view where) {
  if (j.isNull()) return {};
  if (!j.isBool()) return jsonrec::wrongType(j, where, "Wahrheitswert");
  out = j.asBool();
  return {};
}
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
JsonResult fromJson(const Json& j, T& out, std::string_view where) {
  if (j.isNull()) return {};
  auto n = j.asInt();
  if (!n || !std::in_range<T>(*n)) {
    return jsonrec::wrongType(j, where, "ganze Zahl");
  }
  out = static_cast<T>(*n);
  return {};
}
inline JsonResult fromJson(const Json& j, double& out, std::string_view where) {
  if (j.isNull()) return {};
  if (!j.isNumber()) return jsonrec::wrongType(j, where, "Zahl");
  out = j.asDouble();
  return {};
}
inline JsonResult fromJson(const Json& j, Json& out, std::string_view) {
  out = j;  // any value
  return {};
}

template <class T>
JsonResult fromJson(const Json& j, std::optional<T>& out, std::string_view where);
template <class T>
JsonResult fromJson(const Json& j, std::vector<T>& out, std::string_view where);
template <class T>
JsonResult fromJson(const Json& j, std::map<std::string, T>& out, std::string_view where);
template <JsonRecord R>
JsonResult fromJson(const Json& j, R& out, std::string_view where = "");

template <class T>
JsonResult fromJson(const Json& j, std::optional<T>& out, std::string_view where) {
  if (j.isNull()) {
    out.reset();
    return {};
  }
  T value{};
  if (out) value = *out;
  if (auto r = fromJson(j, value, where); !r) return r;
  out = std::move(value);
  return {};
}
template <class T>
JsonResult fromJson(const Json& j, std::vector<T>& out, std::string_view where) {
  if (j.isNull()) {
    out.clear();
    return {};
  }
  if (!j.isArray()) return jsonrec::wrongType(j, where, "Liste");
  std::vector<T> result(j.items().size());
  for (size_t i = 0; i < result.size(); ++i) {
    if (auto r = fromJson(j.items()[i], result[i], where); !r) return r;
  }
  out = std::move(result);
  return {};
}
template <class T>
JsonResult fromJson(const Json& j, std::map<std::string, T>& out, std::string_view where) {
  if (j.isNull()) {
    out.clear();
    return {};
  }
  if (!j.isObject()) return jsonrec::wrongType(j, where, "Objekt");
  std::map<std::string, T> result;
  for (const auto& [k, v] : j.members()) {
    if (auto r = fromJson(v, result[k], where); !r) return r;
  }
  out = std::move(result);
  return {};
}
template <JsonRecord R>
JsonResult fromJson(const Json& j, R& out, std::string_view where) {
  if (j.isNull()) return {};
  if (!j.isObject()) return jsonrec::wrongType(j, where.empty() ? "Wert" : where, "Objekt");
  JsonResult result;
  R::fields([&](const char* key, auto member) {
    if (!result) return;
    const auto k = jsonrec::fieldKey(key);
    if (const Json* v = j.find(k.name)) result = fromJson(*v, out.*member, k.name);
  });
  return result;
}

}  // namespace varnix
