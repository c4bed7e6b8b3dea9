#pragma once
// A bare TCP client for tests that must send exactly the bytes an attacker
// or an unusual client would: no length, a cut-off body, headers one by one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace varnix::test {

struct RawAnswer {
  int status = 0;  // 0: no complete answer (closed or out of time)
  std::string head;
  std::string body;
};

class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  RawConnection(RawConnection&& o) noexcept : fd_(o.fd_), buffer_(std::move(o.buffer_)) { o.fd_ = -1; }

  bool connected() const { return fd_ >= 0; }

  // False when the peer has gone.
  bool send(std::string_view data) {
    while (fd_ >= 0 && !data.empty()) {
      const auto n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return fd_ >= 0;
  }

  // One answer: the head and a body of its Content-Length.
  RawAnswer readAnswer(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    RawAnswer a;
    for (;;) {
      const auto headEnd = buffer_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::string head = buffer_.substr(0, headEnd + 2);
        const size_t length = contentLength(head);
        if (buffer_.size() >= headEnd + 4 + length) {
          a.head = head;
          a.body = buffer_.substr(headEnd + 4, length);
          a.status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
          buffer_.erase(0, headEnd + 4 + length);
          return a;
        }
      }
      if (!fill(end)) return a;
    }
  }

  // True when the server closes the connection (or resets it) within the limit.
  bool waitClosed(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const int left = remainingMs(end);
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) continue;
      char buf[4096];
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  // Whether the server has ended the connection, looking without waiting.
  bool closedByPeer() {
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      char buf[4096];
      const auto n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) return true;
      buffer_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  // Everything received so far that no answer took.
  const std::string& received() const { return buffer_; }

 private:
  int fd_ = -1;
  std::string buffer_;

  static int remainingMs(std::chrono::steady_clock::time_point end) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
  }

  static size_t contentLength(const std::string& head) {
    std::string lower;
    for (char c : head) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const auto at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
  }

  bool fill(std::chrono::steady_clock::time_point end) {
    const int left = remainingMs(end);
    if (left <= 0 || fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return remainingMs(end) > 0;
    char buf[65536];
    const auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<size_t>(n));
    return true;
  }
};

}  // namespace varnix::test
