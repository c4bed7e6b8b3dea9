#pragma once
// Plain UDP for the router search (SSDP) and the route look-up.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace varnix::platform {

struct Datagram {
  std::string data;
  std::string sender;  // the address it came from
};

// An IPv4 UDP socket on an ephemeral port.
class UdpSocket {
 public:
  static std::expected<UdpSocket, std::string> open();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  ~UdpSocket();
  bool sendTo(const std::string& address, int port, const std::string& data);
  // The next datagram (at most `maxBytes`) before the deadline; nullopt on
  // the deadline or an error.
  std::optional<Datagram> receive(std::chrono::steady_clock::time_point deadline, size_t maxBytes);

 private:
  UdpSocket() = default;
  int fd_ = -1;
};

// This machine's IPv4 address on the route to `address` (an IPv4 literal)
// and port; empty when there is none. No datagram is sent.
std::string localAddressTowards(const std::string& address, int port);

}  // namespace varnix::platform
