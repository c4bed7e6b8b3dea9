#pragma once
// The head of a request (request line and header fields) as it arrives,
// judged before anything else reads it.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnix {

struct HeadLimits {
  size_t maxBytes = 64u << 10;  // request line, fields and the empty line
  size_t maxFields = 100;
};

// Where the head ends in the bytes received so far: the offset just past its
// empty line, or npos while it is incomplete.
size_t headEnd(std::string_view received);

struct HeadVerdict {
  int status = 0;          // 0: fine; else the status to answer before closing
  std::string normalised;  // the head to hand on (status 0 only)
};

// Checks a complete head. A request that announces neither Content-Length
// nor Transfer-Encoding has no body (RFC 9112 §6.3): its head is handed on
// with "Content-Length: 0", so nothing downstream waits for a body. Too many
// fields give 431; a transfer coding other than chunked 501; differing
// lengths 400; chunks for a method other than POST, PUT and PATCH 411.
HeadVerdict judgeHead(std::string_view head, const HeadLimits& limits);

// A complete answer with a short plain-text body that ends the connection.
std::string closingAnswer(int status, std::string_view reason, std::string_view text);

}  // namespace varnix
