#pragma once
// The program's one HTTP client (libcurl): time-outs, redirects, TLS.
#include <chrono>
#include <expected>
#include <string>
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
};

struct HttpClientResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string header(std::string_view name) const;
};

// A transport failure is an error; any HTTP status is a response.
std::expected<HttpClientResponse, std::string> httpRequest(const HttpClientRequest& req);

}  // namespace varnix
