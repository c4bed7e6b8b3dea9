#include <arpa/inet.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exit_now.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

bool IPAddress::loopback() const {
  if (!v6) return bytes[0] == 127;
  static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(bytes, one, 16) == 0;
}

std::optional<IPAddress> parseIPAddress(const std::string& text) {
  IPAddress a;
  if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) return a;
  a.v6 = true;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) return a;
  return std::nullopt;
}

void initProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  // Without TZ, glibc looks at /etc/localtime again on every local-time
  // conversion (zip readers make one per entry): naming the same file once
  // keeps local time as it is and makes the look-up happen once.
  ::setenv("TZ", ":/etc/localtime", 0);
}

void exitNow(int code) {
  std::fflush(nullptr);
  std::quick_exit(code);
}

}  // namespace varnix::platform

#include <sys/socket.h>

namespace varnix::platform {

void setListenSocketOptions(int fd) {
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void setListenBacklog(int fd, int backlog) { ::listen(fd, backlog); }

std::string socketLocalAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  char host[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (ss.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return {};
}

}  // namespace varnix::platform
