#pragma once
// The program's one JSON value type.
//
// Objects keep their member order, and numbers keep the literal text they
// were read with, so a value such as 1.10 is written back exactly. An object
// made from a record (json_record.hpp) is marked as being in declared order;
// every other object is a map, which the API's answers send with their keys
// in byte order (dumpMapsSorted), however they were built.
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace varnix {

class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Json>;
  using Member = std::pair<std::string, Json>;
  using Object = std::vector<Member>;

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  Json(int n) : Json(static_cast<long long>(n)) {}
  Json(long n) : Json(static_cast<long long>(n)) {}
  Json(long long n);
  Json(unsigned n) : Json(static_cast<unsigned long long>(n)) {}
  Json(unsigned long n) : Json(static_cast<unsigned long long>(n)) {}
  Json(unsigned long long n);
  Json(double d);
  Json(const char* s) : v_(String{s}) {}
  Json(std::string s) : v_(String{std::move(s)}) {}
  Json(std::string_view s) : v_(String{std::string(s)}) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}

  static Json object() { return Json(Object{}); }
  static Json array() { return Json(Array{}); }
  // A number given by its literal text; the caller vouches that it is valid JSON.
  static Json numberLiteral(std::string text);

  // Strict JSON. The error text is meant for the user.
  static std::expected<Json, std::string> parse(std::string_view text);
  // Reads a JSON object member by member: each top-level member is handed
  // over as soon as it is complete, so a large file never stands in memory
  // as one tree. Repeated keys are handed over each time.
  static std::expected<void, std::string> parseMembers(
      std::string_view text, const std::function<void(std::string&& key, Json&& value)>& onMember);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }

  // Views; a value of another type gives the fallback.
  bool asBool(bool fallback = false) const;
  double asDouble(double fallback = 0) const;
  std::optional<int64_t> asInt() const;  // only for integer literals in range
  const std::string& numberText() const;  // "" unless a number
  const std::string& asString() const;    // "" unless a string
  const Array& items() const;              // empty unless an array
  Array& items();                          // turns a non-array into []
  const Object& members() const;           // empty unless an object
  Object& members();                       // turns a non-object into {}

  // Object access by key.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Sets a member: replaces it in place when present, else appends it.
  Json& set(std::string_view key, Json value);
  bool erase(std::string_view key);
  // Reads a member; null when absent.
  const Json& operator[](std::string_view key) const;

  void push(Json value) { items().push_back(std::move(value)); }
  size_t size() const;

  // Sorts object members by key, at every level.
  Json& sortKeys();

  // A record's object: its members stand in the record's declared order,
  // which dumpMapsSorted keeps. Kept through copies and member changes.
  Json& markDeclaredOrder() {
    declaredOrder_ = true;
    return *this;
  }
  bool declaredOrder() const { return declaredOrder_; }

  // Writes with the API's conventions: "<", ">", "&" as \u003c, \u003e, \u0026,
  // U+2028/U+2029 escaped, invalid UTF-8 replaced by U+FFFD.
  std::string dump() const;
  // Indented by the given text per level, no final line break.
  std::string dumpIndented(std::string_view indent = "  ") const;
  // As dump(), with the members of every map (an object not marked as a
  // record's) in byte order of their keys: the form of every API answer.
  std::string dumpMapsSorted() const;

  friend bool operator==(const Json& a, const Json& b);

 private:
  struct String {
    std::string s;
    bool operator==(const String&) const = default;
  };
  struct Number {
    std::string literal;
    bool operator==(const Number&) const = default;
  };
  std::variant<std::monostate, bool, Number, String, Array, Object> v_;
  bool declaredOrder_ = false;

  void write(std::string& out, std::string_view indent, int depth, bool sortMaps) const;
};

// Go's shortest number form: integers without a fraction, exponents only for
// very small or very large magnitudes.
std::string formatNumber(double d);

// Appends s as a quoted JSON string with the API's escapes.
void appendQuoted(std::string& out, std::string_view s);

}  // namespace varnix
