#pragma once
// The HTTP server: every connection gets a thread of its own, so handlers
// that block (waiting for the catalogue, downloads, dialogs) never hold up
// the heartbeat or the pages.
#include <expected>
#include <memory>
#include <string>

#include "core/http.hpp"

namespace varnix {

// Request bodies are read into memory up to this size; larger ones get 413.
inline constexpr size_t kMaxRequestBody = 64u << 20;

// Requests to this path get their body as `Request::bodyReader` instead of
// in memory, with no size limit of the server's (uploads of large files).
void streamRequestBody(std::string path);

struct ListenAddress {
  std::string host;
  int port = 0;
};

// Splits "host:port" ("[::1]:80" for IPv6); the error text is for the user.
std::expected<ListenAddress, std::string> parseListenAddress(const std::string& addr);
// Only loopback addresses: the API has no login and must never be on a network.
bool isLoopbackHost(const std::string& host);

class HttpServer {
 public:
  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; returns the bound address as "host:port".
  std::expected<std::string, std::string> bind(const ListenAddress& addr);
  // Serves on a background thread.
  void start();
  // Stops accepting and waits for open connections to end.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnix
