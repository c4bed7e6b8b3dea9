/*
 * Cuts web addresses and Content-Disposition headers into pieces by scanning the text once from
 * left to right. parseLink splits without decoding, so escaped separators stay part of their
 * piece. Decoding happens last, in percentDecode, which both file name functions call on the piece
 * they have already isolated.
 */
#include "mods/link_parts.hpp"

#include <cctype>
#include <vector>

#include "core/text.hpp"

namespace varnix {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<LinkParts> parseLink(std::string_view link) {
  const size_t colon = link.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  LinkParts parts;
  parts.scheme = lowerAscii(link.substr(0, colon));
  for (char c : parts.scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  std::string_view rest = link.substr(colon + 3);
  // The fragment goes before host, path and query are split, so a "/" or "?" inside it can't be
  // taken for their start.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const size_t end = rest.find_first_of("/?");
  parts.host = std::string(rest.substr(0, end));
  if (parts.host.empty()) return std::nullopt;
  for (char c : parts.host) {
    if (std::isspace(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (end == std::string_view::npos) return parts;
  rest = rest.substr(end);
  const size_t q = rest.find('?');
  parts.path = std::string(rest.substr(0, q));
  if (q != std::string_view::npos) parts.query = std::string(rest.substr(q + 1));
  return parts;
}

std::string percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape needs two hex digits after it; "%4" at the end and "%zz" are copied unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hexValue(s[i + 1]);
      const int lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string lastPathElement(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Split first, decode second: "/a/b%2Fc.zip" yields "b/c.zip", so the result can itself contain
  // a slash.
  const size_t slash = path.rfind('/');
  return percentDecode(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dispositionFileName(std::string_view header) {
  std::string plain;
  std::string extended;
  size_t pos = header.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = header.substr(pos + 1);
    // A quoted value may hold ";".
    size_t end = 0;
    bool quoted = false;
    for (; end < rest.size(); ++end) {
      if (rest[end] == '"') quoted = !quoted;
      else if (rest[end] == '\\' && quoted) ++end;
      else if (rest[end] == ';' && !quoted) break;
    }
    // A backslash as the last character inside open quotes moves end one past the size, hence the
    // min.
    std::string_view param = trimAscii(rest.substr(0, std::min(end, rest.size())));
    pos = end < rest.size() ? pos + 1 + end : std::string_view::npos;
    const size_t eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = lowerAscii(trimAscii(param.substr(0, eq)));
    std::string_view value = trimAscii(param.substr(eq + 1));
    if (key == "filename") {
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        std::string unquoted;
        for (size_t i = 0; i < value.size(); ++i) {
          if (value[i] == '\\' && i + 1 < value.size()) ++i;
          unquoted.push_back(value[i]);
        }
        plain = unquoted;
      } else {
        plain = std::string(value);
      }
    } else if (key == "filename*") {
      // charset'language'percent-encoded
      const size_t first = value.find('\'');
      const size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
      if (second != std::string_view::npos) {
        // A value in another charset is dropped, which leaves the plain "filename" as the result.
        // "UTF-8''a%20b.zip" gives "a b.zip".
        const std::string charset = lowerAscii(value.substr(0, first));
        if (charset == "utf-8" || charset == "us-ascii") extended = percentDecode(value.substr(second + 1));
      }
    }
  }
  return extended.empty() ? plain : extended;
}

}  // namespace varnix
