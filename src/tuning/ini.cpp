/*
 * Splits an INI file into lines, looks up values in them and sets one key. iniGet and iniSet walk
 * the lines in the same way, following the current section through headerName and matching keys
 * through valueFor, so a value that iniSet wrote is found again by iniGet. iniSet works on its own
 * copy of the lines and returns it; nothing here writes to disk.
 */
#include "tuning/ini.hpp"

#include "core/files.hpp"
#include "core/text.hpp"

namespace varnix {

namespace {

// The section a header line opens, or nothing for any other line.
std::optional<std::string> headerName(std::string_view line) {
  // Spaces around the brackets are ignored, those inside belong to the name: " [a] " opens "a", "[
  // a ]" opens " a ".
  const std::string_view t = trimAscii(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return std::string(t.substr(1, t.size() - 2));
  return std::nullopt;
}

// The value when the line is "key=value" for this key.
std::optional<std::string> valueFor(std::string_view line, const std::string& key) {
  const std::string_view t = trimAscii(line);
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  if (trimAscii(t.substr(0, eq)) != key) return std::nullopt;
  // Only the first "=" splits the line, so "a=b=c" gives "b=c" for the key "a".
  return std::string(trimAscii(t.substr(eq + 1)));
}

}  // namespace

std::vector<std::string> iniLines(const std::filesystem::path& path) {
  auto text = readFile(path);
  if (!text) return {};
  std::vector<std::string> lines;
  std::string line;
  const std::string& s = *text;
  for (size_t i = 0; i < s.size(); ++i) {
    // A CR is dropped only directly before an LF; a lone CR stays part of its line.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (s[i] == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has unspecified contents, so it is cleared before reuse.
      line.clear();
    } else {
      line += s[i];
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

std::optional<std::string> iniGet(const std::vector<std::string>& lines, const std::string& section,
                                  const std::string& key) {
  std::string current;
  for (const std::string& line : lines) {
    if (auto header = headerName(line)) {
      current = *header;
      continue;
    }
    if (current != section) continue;
    if (auto value = valueFor(line, key)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> iniSet(std::vector<std::string> lines, const std::string& section, const std::string& key,
                                const std::string& value) {
  const std::string newLine = key + "=" + value;
  std::string current;
  // The part before the first header exists without a header of its own.
  bool seen = section.empty();
  long endHeader = -1;  // the header that ends the section's last occurrence
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto header = headerName(lines[i])) {
      if (current == section && *header != section) endHeader = static_cast<long>(i);
      current = *header;
      if (current == section) {
        seen = true;
        // The section opened again, so an earlier end no longer counts: with [a] [b] [a], a new
        // key goes into the second [a].
        endHeader = -1;
      }
      continue;
    }
    if (current == section && valueFor(lines[i], key)) {
      // The whole line is replaced, including its spacing: "k = 1" becomes "k=2".
      lines[i] = newLine;
      return lines;
    }
  }
  const auto blank = [&](size_t i) { return trimAscii(lines[i]).empty(); };
  if (!seen) {
    lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(newLine);
    return lines;
  }
  if (endHeader >= 0) {
    // Steps back over blank lines so that they still separate the section from the next header:
    // for [a], x=1, blank, [b] the key lands at index 2, before the blank.
    size_t at = static_cast<size_t>(endHeader);
    while (at > 0 && blank(at - 1)) --at;
    lines.insert(lines.begin() + static_cast<long>(at), newLine);
    return lines;
  }
  if (section.empty()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      // Also catches a line such as "[half", which starts like a header but does not count as one
      // in headerName.
      if (trimAscii(lines[i]).starts_with('[')) {
        lines.insert(lines.begin() + static_cast<long>(i), newLine);
        return lines;
      }
    }
  }
  while (!lines.empty() && blank(lines.size() - 1)) lines.pop_back();
  // The section runs to the end of the file; the empty line after the key yields a final line
  // break when the lines are joined with LF.
  lines.push_back(newLine);
  lines.push_back("");
  return lines;
}

}  // namespace varnix
