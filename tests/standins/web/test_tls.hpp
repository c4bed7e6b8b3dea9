#pragma once
// A throwaway certificate authority for the tests' stand-in web services:
// a CA certificate that the launcher is told to trust (VRNX_CA_FILE) and a
// server certificate it signed for 127.0.0.1 and localhost.
#include <filesystem>
#include <string>

namespace varnix::test {

struct TestTLS {
  std::filesystem::path caFile;    // ca.pem: give it to the launcher as VRNX_CA_FILE
  std::filesystem::path certFile;  // server.pem
  std::filesystem::path keyFile;   // server.key
};

// Makes the three files in `dir` (created), or keeps them when they are there.
// Throws std::runtime_error when OpenSSL fails.
TestTLS makeTestTLS(const std::filesystem::path& dir);

}  // namespace varnix::test
