#pragma once
// The HTTP server: every connection gets a thread of its own, so handlers
// that block (waiting for the catalogue, downloads, dialogs) never hold up
// the heartbeat or the pages. The server reads request heads itself, with a
// deadline and limits, and hands complete heads to cpp-httplib for parsing,
// routing and writing the answer.
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "core/http.hpp"

namespace varnix {

// Request bodies are read into memory up to this size; larger ones get 413.
inline constexpr size_t kMaxRequestBody = 64u << 20;

// What one client may take of the server. A request's whole head must arrive
// within the head time (a client dribbling header lines is cut off), within
// the head limits (else 431); a body read waits at most the read time for
// each piece. Beyond the connection cap the longest-idle connection gives
// way, so slow or idle clients can never starve the heartbeat.
struct ServerLimits {
  std::chrono::milliseconds headTime{10000};
  std::chrono::milliseconds readTime{10000};
  std::chrono::milliseconds keepAlive{30000};  // idle wait for the next request
  std::chrono::milliseconds writeTime{24 * 3600 * 1000};
  size_t maxHeadBytes = 64u << 10;
  size_t maxHeaderFields = 100;
  size_t maxConnections = 256;
};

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
  explicit HttpServer(Handler handler, ServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; returns the bound address as "host:port".
  std::expected<std::string, std::string> bind(const ListenAddress& addr);
  // Serves on a background thread.
  void start();
  // Stops accepting, ends the open connections and waits for their threads.
  void stop();
  // Connections open right now.
  size_t openConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnix
