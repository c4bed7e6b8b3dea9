#pragma once
// SHA-1 and SHA-256 through the system's own cryptography (OpenSSL's libcrypto
// here, BCrypt on Windows).
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace varnix::platform {

using Sha1Digest = std::array<unsigned char, 20>;
using Sha256Digest = std::array<unsigned char, 32>;

Sha1Digest sha1(std::string_view data);

// SHA-256 over data that arrives piece by piece.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view data);
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnix::platform
