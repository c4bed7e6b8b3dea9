/*
 * Exchanges IPv4 datagrams through a socket object and finds out which local address leads to a
 * given host. open() binds the socket before anything is sent, so answers to sendTo come back to
 * the same port and receive() picks them up. The object owns its descriptor and closes it when
 * destroyed or assigned over; -1 marks one that was moved from.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/udp.hpp"

namespace varnix::platform {

std::expected<UdpSocket, std::string> UdpSocket::open() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
  // Routers sit a hop or two away at most.
  unsigned char ttl = 2;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  // Address and port are zero here: all interfaces, and a free port chosen by the system.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    std::string error = std::string("bind: ") + std::strerror(errno);
    ::close(fd);
    return std::unexpected(error);
  }
  UdpSocket s;
  s.fd_ = fd;
  return s;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test, assigning a socket to itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::sendTo(const std::string& address, int port, const std::string& data) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(data.size());
}

std::optional<Datagram> UdpSocket::receive(std::chrono::steady_clock::time_point deadline, size_t maxBytes) {
  for (;;) {
    // The time left is worked out anew each round, so signals do not lengthen the wait. Fractions
    // are cut off: with 0.6 ms left the count is 0 and the wait ends.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    Datagram d;
    // A datagram longer than maxBytes is cut to that size and its remainder is lost.
    d.data.resize(maxBytes);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, d.data.data(), d.data.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // An empty datagram is valid: n is 0 and the caller gets a Datagram without data.
    d.data.resize(static_cast<size_t>(n));
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    d.sender = host;
    return d;
  }
}

std::string localAddressTowards(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;  // never a name look-up
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return {};
  std::string local;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Connecting a UDP socket sends nothing. It makes the system pick a route, and with it the
  // source address that getsockname then reads.
  if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
    sockaddr_in me{};
    socklen_t len = sizeof me;
    char host[INET_ADDRSTRLEN] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len) == 0 &&
        ::inet_ntop(AF_INET, &me.sin_addr, host, sizeof host) && me.sin_addr.s_addr != 0) {
      local = host;
    }
  }
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  return local;
}

}  // namespace varnix::platform
