/*
 * Wraps the POSIX socket calls so that callers get plain results in place of errno. Accepting,
 * waiting, receiving and sending start again when a signal breaks them off. The descriptors stay
 * plain numbers: closeSocket gives one back, while the two shutdown functions end traffic and
 * leave it taken. Both address look-ups go through endOf and give an empty result on failure.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/socket.hpp"

namespace varnix::platform {

namespace {

bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    // A hang-up or socket error also counts as ready, so the recv or send that follows reports it.
    if (n > 0) return (p.revents & POLLNVAL) == 0;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

SocketEnd endOf(const sockaddr_storage& ss) {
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

Accepted acceptConnection(int listenFd) {
  for (;;) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      return {fd, false};
    }
    switch (errno) {
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        // This one connection failed before it was taken; the listener still works, so the next is
        // tried.
        continue;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // Out of descriptors or memory for now: the connection waits in the
        // queue until some are free again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return {-1, false};
      default:
        // Other errors concern the listener itself, so the second value is true, unlike after the
        // shortages above.
        return {-1, true};
    }
  }
}

bool waitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }
bool waitWritable(int fd, int timeoutMs) { return waitFor(fd, POLLOUT, timeoutMs); }

long receiveSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const auto n = ::recv(fd, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

long sendSome(int fd, const char* data, size_t size) {
  for (;;) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
    // default end the process. Fewer bytes than asked may go out; the caller sends the rest.
    const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

void shutdownSocket(int fd) { ::shutdown(fd, SHUT_RDWR); }
void shutdownSending(int fd) { ::shutdown(fd, SHUT_WR); }
void closeSocket(int fd) { ::close(fd); }

SocketEnd socketPeer(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  return endOf(ss);
}

SocketEnd socketLocal(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  return endOf(ss);
}

}  // namespace varnix::platform
