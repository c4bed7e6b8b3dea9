/*
 * Turns an IPv4 address and port into a short code and back, keeping no state. encodeInvite packs
 * both into one 48-bit number and writes it in base 32; decodeInvite decides whether the typed
 * text is a code or an address and passes it to decodeCode or decodeAddress. Failures come back as
 * empty text when encoding and as a message for the user when decoding.
 */
#include "multiplayer/invite_code.hpp"

#include <cctype>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/text.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

// A symbol's position is its value, 0 to 31, so the order is part of the format. I, L, O and U are
// left out.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// Ten symbols of 5 bits hold 50 bits, two more than needed.
constexpr int kSymbols = 10;
constexpr int kDefaultPort = 30814;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The four bytes of an IPv4 address, also when written as ::ffff:a.b.c.d.
std::optional<uint32_t> ipv4Of(std::string_view address) {
  auto ip = platform::parseIPAddress(std::string(address));
  if (!ip) return std::nullopt;
  const unsigned char* b = ip->bytes;
  // An IPv6 address passes only in the mapped form: ten zero bytes, two of 0xff, then the four
  // bytes used here.
  if (ip->v6) {
    for (int i = 0; i < 10; ++i) {
      if (b[i] != 0) return std::nullopt;
    }
    if (b[10] != 0xff || b[11] != 0xff) return std::nullopt;
    b += 12;
  }
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

std::expected<InviteTarget, std::string> decodeCode(std::string_view rest) {
  uint64_t value = 0;
  int count = 0;
  for (char raw : rest) {
    char c = upper(raw);
    if (c == 'I' || c == 'L') c = '1';
    if (c == 'O') c = '0';
    const size_t symbol = kAlphabet.find(c);
    // Dashes, blanks and other strays are skipped, so the count and not the layout decides whether
    // the code is complete.
    if (symbol == std::string_view::npos) continue;
    // Counting goes on past ten so that an eleventh symbol is refused too.
    if (++count <= kSymbols) value = value * 32 + symbol;
  }
  if (count != kSymbols) return std::unexpected(std::string("Der Code ist unvollständig (Format: BMP-XXXXX-XXXXX)."));
  const int port = static_cast<int>(value & 0xffff);
  if (port == 0) return std::unexpected(std::string("Ungültiger Code."));
  const auto ip = static_cast<uint32_t>((value >> 16) & 0xffffffffu);
  return InviteTarget{.host = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xff) + "." +
                              std::to_string((ip >> 8) & 0xff) + "." + std::to_string(ip & 0xff),
                      .port = port};
}

// host:port by the usual rules: an IPv6 address stands in brackets; no colon,
// or more than one outside brackets, leaves the whole input as the host.
void splitHostPort(std::string_view input, std::string& host, std::string& portText) {
  if (input.starts_with('[')) {
    const size_t close = input.find(']');
    if (close != std::string_view::npos && close + 1 < input.size() && input[close + 1] == ':' &&
        input.find(':', close + 2) == std::string_view::npos) {
      host = input.substr(1, close - 1);
      portText = input.substr(close + 2);
      return;
    }
  } else if (const size_t colon = input.find(':');
             colon != std::string_view::npos && input.find(':', colon + 1) == std::string_view::npos) {
    host = input.substr(0, colon);
    portText = input.substr(colon + 1);
    return;
  }
  host = input;
  portText = std::to_string(kDefaultPort);
}

// The leading decimal number of the text; 0 when it does not begin with one.
int leadingNumber(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = std::min(n * 10 + (c - '0'), 1 << 20);  // anything this large is out of range anyway
  }
  return n;
}

std::expected<InviteTarget, std::string> decodeAddress(std::string_view input) {
  std::string host;
  std::string portText;
  splitHostPort(input, host, portText);
  const int port = leadingNumber(portText);
  // The host gets no other check than this one and the one for emptiness; it is not parsed or
  // resolved.
  const bool clean = host.find_first_of(" /\\'\"") == std::string::npos;
  if (host.empty() || port < 1 || port > 65535 || !clean) {
    return std::unexpected(std::string("Ungültiger Code. Erwartet: BMP-XXXXX-XXXXX oder IP:Port."));
  }
  return InviteTarget{.host = std::move(host), .port = port};
}

}  // namespace

std::string encodeInvite(std::string_view address, int port) {
  const auto ip = ipv4Of(address);
  if (!ip || port < 1 || port > 65535) return {};
  uint64_t value = (uint64_t(*ip) << 16) | uint64_t(port);
  std::string symbols(kSymbols, '0');
  // From the right, 5 bits at a time. Port 30814 gives 30, 2 and 30 as its lowest groups, so codes
  // for it end in Y2Y.
  for (int n = kSymbols - 1; n >= 0; --n) {
    symbols[n] = kAlphabet[value & 31];
    value >>= 5;
  }
  return "BMP-" + symbols.substr(0, 5) + "-" + symbols.substr(5);
}

std::expected<InviteTarget, std::string> decodeInvite(std::string_view input) {
  const std::string_view text = trimAscii(input);
  // A dot or colon makes it an address, so a host such as bmp.example.org:30815 is not taken for a
  // code.
  const bool code = text.size() >= 3 && upper(text[0]) == 'B' && upper(text[1]) == 'M' && upper(text[2]) == 'P' &&
                    text.find_first_of(".:") == std::string_view::npos;
  return code ? decodeCode(text.substr(3)) : decodeAddress(text);
}

}  // namespace varnix
