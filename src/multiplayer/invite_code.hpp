#pragma once
// Invite codes "BMP-XXXXX-XXXXX": an IPv4 address and a port (48 bits) spelled
// in 32 symbols that are hard to confuse aloud. No secret, no check digit.
#include <expected>
#include <string>
#include <string_view>

namespace varnix {

struct InviteTarget {
  std::string host;
  int port = 0;
  bool operator==(const InviteTarget&) const = default;
};

// The code for an IPv4 address (dotted, or IPv4-mapped IPv6) and a port of
// 1 to 65535; empty text for anything else.
std::string encodeInvite(std::string_view address, int port);

// A code, or a plain address with or without a port (30814 when none), as
// the user typed it; the error is the German message for the user.
std::expected<InviteTarget, std::string> decodeInvite(std::string_view input);

}  // namespace varnix
