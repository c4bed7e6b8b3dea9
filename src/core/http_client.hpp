#pragma once
// The program's one HTTP client (libcurl): time-outs, redirects, TLS.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnix {

struct HttpClientRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{30000};  // the whole exchange
  bool followRedirects = true;
  bool acceptGzip = false;  // ask for, and transparently decode, compressed answers
  bool httpsOnly = false;   // refuse plain http, for the request and every redirect
  std::chrono::milliseconds connectTimeout{10000};
  // A transfer slower than 1 byte/s for this long fails (0: only `timeout` applies).
  std::chrono::seconds stallTimeout{0};
  // The largest body accepted; a larger one (announced or received) is a failure.
  int64_t maxBody = int64_t(64) << 20;
  // When set, the body goes here piece by piece instead of into the response;
  // returning false ends the transfer with an error.
  std::function<bool(std::string_view)> onBody;
  // Bytes received so far and the announced length (0 when unknown).
  std::function<void(int64_t received, int64_t total)> onProgress;
};

struct HttpClientResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string finalUrl;  // the address that answered, after redirects
  std::string header(std::string_view name) const;
};

// Text of the failure for a body beyond `maxBody`.
inline constexpr std::string_view kBodyTooLarge = "Antwort zu groß";

// A transport failure is an error; any HTTP status is a response.
// VRNX_CA_FILE names a PEM file of extra certificate authorities that are
// trusted besides the system's (the stand-in services of the tests use it).
std::expected<HttpClientResponse, std::string> httpRequest(const HttpClientRequest& req);

}  // namespace varnix
