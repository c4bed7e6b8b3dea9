/*
 * Converts JSON object files to maps and back. parseJSONMap decides what counts as readable, and
 * both the reader and the writers depend on it: replaceMapFile, where both writers end, parses the
 * existing file before it touches anything, then saves its bytes as the backup and replaces it. A
 * write therefore fails on exactly those contents that a read would report as damaged.
 */
#include "tuning/json_map.hpp"

#include <fmt/format.h>

#include <system_error>

#include "catalogue/ljson.hpp"
#include "core/files.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// The extent of a leading JSON object (after white space), found by matching
// braces outside of strings, so that text after the first value is not
// looked at; empty when the contents do not start with a complete object.
std::string_view leadingObject(std::string_view s) {
  size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos || s[i] != '{') return {};
  // Braces and brackets share one counter and need not pair up: "{]" is returned as complete, and
  // the strict parser then rejects it.
  int depth = 0;
  bool inString = false;
  for (size_t j = i; j < s.size(); ++j) {
    const char c = s[j];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++j;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (--depth == 0) return s.substr(i, j + 1 - i);
    }
  }
  return {};
}

JSONMap toMap(const Json& object) {
  JSONMap map;
  for (const auto& [k, v] : object.members()) map[k] = v;  // a repeated key: the last one wins
  return map;
}

}  // namespace

std::expected<JSONMap, std::string> readJSONMapChecked(const fs::path& path) {
  auto text = readFile(path);
  if (!text) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link is reported as a read error and not
    // taken for a missing file.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return JSONMap{};
    return std::unexpected(text.error());
  }
  return parseJSONMap(*text, path);
}

std::expected<JSONMap, std::string> parseJSONMap(std::string_view contents, const fs::path& path) {
  if (blank(contents)) return JSONMap{};
  if (auto object = leadingObject(contents); !object.empty()) {
    if (auto strict = Json::parse(object); strict && strict->isObject()) return toMap(*strict);
  }
  // Gets the full contents, not the cut piece: a brace inside a comment can make leadingObject
  // stop too early.
  LenientResult lenient = ParseLenient(contents);
  if (lenient.error.empty() && lenient.value.isObject()) return toMap(lenient.value);
  return std::unexpected(fmt::format("{} ist beschädigt und wird nicht überschrieben", path.filename().string()));
}

namespace {

std::expected<void, std::string> replaceMapFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);

  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
    auto old = readFile(path);
    if (!old) return std::unexpected(old.error());
    // Parsed only as a check. It stands before the backup, so damaged bytes do not replace an
    // older backup.
    if (auto parsed = parseJSONMap(*old, path); !parsed) return std::unexpected(parsed.error());
    fs::path backup = path;
    backup += ".launcher-backup";
    (void)writeFileSafe(backup, *old, 0644);  // a killed write never leaves half a backup
  }
  return writeFileSafe(path, text, 0644);
}

std::string mapText(const JSONMap& map) {
  Json object = Json::object();
  for (const auto& [k, v] : map) object.members().emplace_back(k, v);
  // The map already orders the top level; this matters for objects nested in the values.
  object.sortKeys();
  return object.dumpIndented("  ");
}

}  // namespace

std::expected<void, std::string> writeJSONMap(const fs::path& path, const JSONMap& map) {
  return replaceMapFile(path, mapText(map));
}

std::expected<void, std::string> writeJSONMapRestoring(const fs::path& path, const JSONMap& map) {
  fs::path backup = path;
  backup += ".launcher-backup";
  if (auto old = readFile(backup)) {
    // One differing value makes the backup stale, and a new text is written instead. The backup
    // must be in memory by now, because replaceMapFile overwrites it with the file's present
    // contents.
    if (auto values = parseJSONMap(*old, backup); values && *values == map) return replaceMapFile(path, *old);
  }
  return replaceMapFile(path, mapText(map));
}

}  // namespace varnix
