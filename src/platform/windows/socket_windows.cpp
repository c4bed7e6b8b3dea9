// The local HTTP server's connections over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

#include "platform/socket.hpp"

namespace varnix::platform {

namespace {

SOCKET S(int fd) { return static_cast<SOCKET>(fd); }

bool waitFor(int fd, short events, int timeoutMs) {
  WSAPOLLFD p{S(fd), events, 0};
  // Each negative time-out becomes -1, which waits without limit; 0 only looks and returns at
  // once.
  const int n = WSAPoll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  // An error or hang-up also counts as ready, so that the next receive or send meets it. Only
  // POLLNVAL, a descriptor that is no open socket, is turned down. A time-out and a failed poll
  // both end in false below.
  if (n > 0) return (p.revents & POLLNVAL) == 0;
  return false;
}

SocketEnd endOf(const sockaddr_storage& ss) {
  // The IPv6 length also holds any IPv4 text, so one buffer serves both families. Ports arrive in
  // network byte order: the bytes 0x1F 0x90 become 8080.
  char host[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return {host, ntohs(in->sin_port)};
  }
  if (ss.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    return {host, ntohs(in6->sin6_port)};
  }
  return {};
}

}  // namespace

// The descriptor is -1 when nothing was accepted. The flag beside it is true only for errors not
// listed in the switch, so a caller can tell a passing shortage from a listener that no longer
// works.
Accepted acceptConnection(int listenFd) {
  for (;;) {
    const SOCKET s = ::accept(S(listenFd), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      // Sockets are not inherited by child processes.
      SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
      // Without Nagle's delay, small writes leave at once instead of waiting for earlier data to
      // be acknowledged.
      BOOL yes = TRUE;
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
      return {static_cast<int>(s), false};
    }
    switch (WSAGetLastError()) {
      case WSAEINTR:
      // The client dropped its connection before it was accepted; the listener itself is unharmed,
      // so the next one is taken at once.
      case WSAECONNRESET:
        continue;
      case WSAEMFILE:
      case WSAENOBUFS:
        // Descriptors or buffers have run out. The pause of 20 ms keeps a caller that retries at
        // once from spinning while the shortage lasts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return {-1, false};
      default:
        return {-1, true};
    }
  }
}

bool waitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLRDNORM, timeoutMs); }
bool waitWritable(int fd, int timeoutMs) { return waitFor(fd, POLLWRNORM, timeoutMs); }

long receiveSome(int fd, char* buffer, size_t size) {
  // Winsock takes an int length, so one call asks for at most 1 GiB. A result of 0 for a non-empty
  // buffer means the peer has finished sending.
  const int n = ::recv(S(fd), buffer, static_cast<int>(std::min<size_t>(size, 1u << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long sendSome(int fd, const char* data, size_t size) {
  // The count can be smaller than size, so the caller has to send the rest itself.
  const int n = ::send(S(fd), data, static_cast<int>(std::min<size_t>(size, 1u << 30)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

void shutdownSocket(int fd) { ::shutdown(S(fd), SD_BOTH); }
// The peer sees the end of the stream, while its own data can still be received here.
void shutdownSending(int fd) { ::shutdown(S(fd), SD_SEND); }
void closeSocket(int fd) { ::closesocket(S(fd)); }

SocketEnd socketPeer(int fd) {
  sockaddr_storage ss{};
  int len = sizeof ss;
  if (::getpeername(S(fd), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  return endOf(ss);
}

SocketEnd socketLocal(int fd) {
  sockaddr_storage ss{};
  int len = sizeof ss;
  if (::getsockname(S(fd), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  return endOf(ss);
}

}  // namespace varnix::platform
