/*
 * Finds the end of a request head in the received bytes, judges the complete head and builds the
 * refusal to send back. headEnd comes first: judgeHead relies on its argument ending with the
 * empty line that headEnd looks for. A head that passes comes back as text to hand on, with a zero
 * length added when it announces no body; otherwise the verdict carries only a status, which
 * closingAnswer can put into an answer.
 */
#include "core/http_head.hpp"

#include <algorithm>
#include <cctype>

namespace varnix {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

size_t headEnd(std::string_view received) {
  const auto at = received.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

HeadVerdict judgeHead(std::string_view head, const HeadLimits& limits) {
  if (head.size() > limits.maxBytes) return {431, {}};
  // Lines after the request line, up to the empty one.
  const auto firstEnd = head.find("\r\n");
  if (firstEnd == std::string_view::npos) return {400, {}};
  std::string_view rest = head.substr(firstEnd + 2);
  size_t fields = 0;
  bool hasLength = false, chunked = false, otherCoding = false, lengthsDiffer = false;
  std::string_view length;
  while (!rest.empty()) {
    const auto eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 2);
    if (line.empty()) break;
    // Counted before the colon is looked for, so lines without one use up the limit too; with
    // maxFields 3, the fourth line gives 431.
    if (++fields > limits.maxFields) return {431, {}};
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
    if (sameName(name, "Content-Length")) {
      // Lengths are compared as text: 5 and 5 agree, 5 and 6 do not. The flag stays set, so a
      // later matching field cannot clear it.
      if (hasLength && value != length) lengthsDiffer = true;
      hasLength = true;
      length = value;
    } else if (sameName(name, "Transfer-Encoding")) {
      if (sameName(value, "chunked")) {
        chunked = true;
      } else {
        otherCoding = true;
      }
    }
  }
  if (otherCoding) return {501, {}};
  if (lengthsDiffer) return {400, {}};
  // cpp-httplib reads chunked bodies only for these methods; for any other
  // the chunks would be taken for the next request, so a length is required.
  const std::string_view method = head.substr(0, head.find(' '));
  if (chunked && method != "POST" && method != "PUT" && method != "PATCH") return {411, {}};
  if (hasLength || chunked) return {0, std::string(head)};
  // No body announced: say so, just before the empty line.
  std::string out(head.substr(0, head.size() - 2));
  // The two bytes cut off above were the empty line; the last field keeps its own line break, and
  // this text ends in a new empty line.
  out += "Content-Length: 0\r\n\r\n";
  return {0, std::move(out)};
}

std::string closingAnswer(int status, std::string_view reason, std::string_view text) {
  // The length sent is that of this string in bytes, line break included: "zu groß" takes 8 bytes
  // in UTF-8, so Content-Length is 9.
  const std::string body = std::string(text) + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace varnix
