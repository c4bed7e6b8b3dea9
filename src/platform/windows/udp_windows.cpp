// Plain UDP over Winsock for the router search and the route look-up.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/udp.hpp"

namespace varnix::platform {

namespace {
SOCKET S(int fd) { return static_cast<SOCKET>(fd); }
// Reads the thread's last Winsock error, so it has to run before another Winsock call can replace
// it.
std::string lastError(const char* what) { return std::string(what) + ": WSA error " + std::to_string(WSAGetLastError()); }
}  // namespace

std::expected<UdpSocket, std::string> UdpSocket::open() {
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return std::unexpected(lastError("socket"));
  // Routers sit a hop or two away at most.
  DWORD ttl = 2;
  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
  // Address and port stay zero: the system picks a free port on all interfaces. Being bound, the
  // socket can receive before it has sent anything.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    // The text is made before closesocket, which may change the last error.
    std::string error = lastError("bind");
    ::closesocket(s);
    return std::unexpected(error);
  }
  // From here on u owns the socket and its destructor closes it; the failure path above had to
  // close it by hand.
  UdpSocket u;
  u.fd_ = static_cast<int>(s);
  return u;
}

// The value -1 marks an object without a socket, so the moved-from object's destructor closes
// nothing.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Moving an object onto itself would otherwise close the socket it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) ::closesocket(S(fd_));
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::closesocket(S(fd_));
}

bool UdpSocket::sendTo(const std::string& address, int port, const std::string& data) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  // Only a numeric IPv4 address is taken; a host name gives false and nothing is sent.
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  return ::sendto(S(fd_), data.data(), static_cast<int>(data.size()), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<int>(data.size());
}

// The deadline is a fixed point in time, so rounds that are skipped do not lengthen the wait.
// Nullopt stands for a time-out and for a socket error alike.
std::optional<Datagram> UdpSocket::receive(std::chrono::steady_clock::time_point deadline, size_t maxBytes) {
  for (;;) {
    // The rest is cut to whole milliseconds, so less than 1 ms left counts as expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    WSAPOLLFD p{S(fd_), POLLRDNORM, 0};
    if (WSAPoll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    Datagram d;
    // The buffer starts at the full limit and is later cut to what arrived: with maxBytes 2048, a
    // reply of 300 bytes leaves 300.
    d.data.resize(maxBytes);
    sockaddr_in from{};
    int len = sizeof from;
    const int n = ::recvfrom(S(fd_), d.data.data(), static_cast<int>(d.data.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      // A datagram longer than the buffer arrives cut; an ICMP "port
      // unreachable" of an earlier send shows up as a reset: neither ends the wait.
      const int error = WSAGetLastError();
      if (error == WSAEMSGSIZE) {
        // Winsock has already filled the buffer with the first maxBytes bytes and noted the
        // sender, so the cut datagram is returned at full buffer length.
        d.data.resize(maxBytes);
      } else if (error == WSAECONNRESET) {
        // The next round works out the remaining time again before it waits.
        continue;
      } else {
        return std::nullopt;
      }
    } else {
      d.data.resize(static_cast<size_t>(n));
    }
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    d.sender = host;
    return d;
  }
}

std::string localAddressTowards(const std::string& address, int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return {};  // never a name look-up
  std::string local;
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return {};
  // Connecting a UDP socket sends no packet. It makes the system choose the route and with it the
  // local address, which getsockname then reads.
  if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    sockaddr_in me{};
    int len = sizeof me;
    char host[INET_ADDRSTRLEN] = {};
    // An all-zero address names no interface, so it gives the same empty result as a failure.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0 && me.sin_addr.s_addr != 0 &&
        ::inet_ntop(AF_INET, &me.sin_addr, host, sizeof host)) {
      local = host;
    }
  }
  ::closesocket(s);
  return local;
}

}  // namespace varnix::platform
