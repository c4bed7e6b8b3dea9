#include "core/server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/connection_table.hpp"
#include "core/http_head.hpp"
#include "platform/platform.hpp"
#include "platform/socket.hpp"

namespace varnix {

namespace {

using Clock = std::chrono::steady_clock;

bool announcesBody(const httplib::Request& in) {
  return in.has_header("Content-Length") || in.has_header("Transfer-Encoding");
}

int millisLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

int millis(std::chrono::milliseconds d) { return static_cast<int>(std::min<long long>(d.count(), 1 << 30)); }

// One connection's socket as httplib reads and writes it. Bytes that arrived
// ahead of what httplib asked for (the head the server read itself, a
// pipelined next request) are kept and handed out first.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, const ServerLimits& limits) : fd_(fd), limits_(limits) {}

  bool is_readable() const override { return pending() > 0 || platform::waitReadable(fd_, millis(limits_.readTime)); }
  bool is_writable() const override { return platform::waitWritable(fd_, millis(limits_.writeTime)); }

  ssize_t read(char* ptr, size_t size) override {
    if (pending() == 0) {
      if (!platform::waitReadable(fd_, millis(limits_.readTime))) return -1;
      if (const long n = receive(); n <= 0) return n;
    }
    const size_t n = std::min(size, pending());
    std::memcpy(ptr, buffer_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!platform::waitWritable(fd_, millis(limits_.writeTime))) return -1;
    return platform::sendSome(fd_, ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    auto end = platform::socketPeer(fd_);
    ip = end.host;
    port = end.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    auto end = platform::socketLocal(fd_);
    ip = end.host;
    port = end.port;
  }
  socket_t socket() const override { return fd_; }

  enum class Head { Ready, Closed, Refused };

  // Reads until a whole head has arrived before the deadline and within the
  // limits, then puts it, judged and normalised, in front of what follows.
  // A refused head has been answered (431, 400, 501) already.
  Head readHead(Clock::time_point deadline) {
    buffer_.erase(0, offset_);
    offset_ = 0;
    for (;;) {
      // Empty lines before a request line are allowed and skipped.
      while (pending() >= 2 && buffer_.compare(offset_, 2, "\r\n") == 0) offset_ += 2;
      const std::string_view received(buffer_.data() + offset_, pending());
      const size_t end = headEnd(received);
      if (end == std::string_view::npos) {
        if (received.size() > limits_.maxHeadBytes) return refuse(431);
        if (!platform::waitReadable(fd_, millisLeft(deadline)) || receive() <= 0) return Head::Closed;
        continue;
      }
      HeadVerdict verdict = judgeHead(received.substr(0, end), {limits_.maxHeadBytes, limits_.maxHeaderFields});
      if (verdict.status != 0) return refuse(verdict.status);
      buffer_.replace(offset_, end, verdict.normalised);
      return Head::Ready;
    }
  }

  size_t pending() const { return buffer_.size() - offset_; }

 private:
  int fd_;
  const ServerLimits& limits_;
  std::string buffer_;
  size_t offset_ = 0;

  long receive() {
    if (offset_ > 0 && offset_ == buffer_.size()) {
      buffer_.clear();
      offset_ = 0;
    }
    char chunk[16384];
    const long n = platform::receiveSome(fd_, chunk, sizeof chunk);
    if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
    return n;
  }

  Head refuse(int status) {
    const char* reason = status == 431   ? "Request Header Fields Too Large"
                         : status == 501 ? "Not Implemented"
                         : status == 411 ? "Length Required"
                                         : "Bad Request";
    const char* text = status == 431 ? "Die Anfrage hat zu viele oder zu lange Kopfzeilen." : "Ungültige Anfrage.";
    const std::string answer = closingAnswer(status, reason, text);
    for (size_t sent = 0; sent < answer.size();) {
      if (!platform::waitWritable(fd_, 2000)) break;
      const long n = platform::sendSome(fd_, answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // Let the client read the answer before the connection goes: closing
    // with unread bytes would reset it. What it still sends is thrown away,
    // for a second at most.
    platform::shutdownSending(fd_);
    const auto until = Clock::now() + std::chrono::seconds(1);
    char sink[16384];
    while (platform::waitReadable(fd_, millisLeft(until)) && platform::receiveSome(fd_, sink, sizeof sink) > 0) {
    }
    return Head::Refused;
  }
};

// What the answering code on a connection's thread tells its connection loop.
struct ConnectionTurn {
  ConnectionTable::Handle entry;
  bool closeAfter = false;  // the request's body was left unread
};
thread_local ConnectionTurn* currentTurn = nullptr;

std::mutex streamedPathsLock;
std::vector<std::string>& streamedPaths() {
  static std::vector<std::string> paths;
  return paths;
}

bool bodyIsStreamed(const std::string& path) {
  std::lock_guard lock(streamedPathsLock);
  const auto& paths = streamedPaths();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

void streamRequestBody(std::string path) {
  std::lock_guard lock(streamedPathsLock);
  streamedPaths().push_back(std::move(path));
}

struct HttpServer::Impl : httplib::Server {
  explicit Impl(const ServerLimits& l) : limits(l), connections(l.maxConnections) {}

  varnix::Handler appHandler;
  ServerLimits limits;
  ConnectionTable connections;
  std::thread acceptLoop;
  std::atomic<int> listenFd{-1};
  std::atomic<bool> stopping{false};

  std::string localAddress() const { return platform::socketLocalAddress(static_cast<int>(svr_sock_)); }
  void deepenBacklog() { platform::setListenBacklog(static_cast<int>(svr_sock_), 128); }
  int listeningSocket() const { return static_cast<int>(svr_sock_); }
  // The server closes the listening socket itself.
  void forgetListeningSocket() { svr_sock_ = INVALID_SOCKET; }

  void serve(const httplib::Request& in, httplib::Response& out, std::string body,
             const httplib::ContentReader* streamed = nullptr) {
    Request req;
    req.method = in.method;
    req.path = in.path;
    if (auto q = in.target.find('?'); q != std::string::npos) req.rawQuery = in.target.substr(q + 1);
    for (const auto& [k, v] : in.headers) {
      // httplib adds these for its own bookkeeping.
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
      req.headers.add(k, v);
    }
    for (const auto& [k, v] : in.params) req.params.emplace_back(k, v);
    req.body = std::move(body);
    req.remoteAddr = in.remote_addr + ":" + std::to_string(in.remote_port);
    bool bodyRead = streamed == nullptr;
    bool readerUsed = false;
    if (streamed) {
      req.bodyReader = [streamed, &bodyRead, &readerUsed](const std::function<bool(std::string_view)>& sink) {
        if (readerUsed) return bodyRead;
        readerUsed = true;
        bodyRead = (*streamed)([&](const char* data, size_t n) { return sink(std::string_view(data, n)); });
        return bodyRead;
      };
    }

    // Ranges and compression are the handlers' business: keep httplib from
    // slicing or re-compressing what they answer.
    auto& mutableIn = const_cast<httplib::Request&>(in);
    mutableIn.ranges.clear();
    mutableIn.headers.erase("Accept-Encoding");

    Response res;
    appHandler(req, res);
    out.status = res.status;
    for (const auto& [k, v] : res.headers.all()) out.headers.emplace(k, v);
    out.body = std::move(res.body);
    // A body the handler left unread (or broke off) cannot be skipped safely.
    if (!bodyRead) out.set_header("Connection", "close");
    if (currentTurn) connections.answered(currentTurn->entry, req.path == "/api/ping");
  }

  void acceptConnections() {
    while (!stopping) {
      const auto accepted = platform::acceptConnection(listenFd);
      if (accepted.listenerGone) break;
      if (accepted.fd < 0) continue;
      auto entry = connections.admit(accepted.fd);
      if (!entry) {
        // Every connection is busy with a request: this one has to go.
        platform::closeSocket(accepted.fd);
        continue;
      }
      // The router matches paths with std::regex, which recurses per
      // character: a generous stack keeps the longest allowed path safe.
      // Without a thread the connection is closed, never served here.
      if (!platform::startDetachedThread([this, entry] { serveConnection(entry); }, 16u << 20)) {
        connections.leave(entry);
        platform::closeSocket(accepted.fd);
      }
    }
  }

  void serveConnection(const ConnectionTable::Handle& entry) {
    ConnectionStream stream(entry->fd, limits);
    ConnectionTurn turn{entry};
    currentTurn = &turn;
    auto headDeadline = Clock::now() + limits.headTime;
    for (bool first = true;; first = false) {
      connections.waiting(entry);
      if (!first && stream.pending() == 0) {
        // Idle between requests; the head time runs from the first byte on.
        if (!platform::waitReadable(entry->fd, millis(limits.keepAlive))) break;
        headDeadline = Clock::now() + limits.headTime;
      }
      if (stream.readHead(headDeadline) != ConnectionStream::Head::Ready) break;
      connections.busy(entry);
      bool closed = false;
      turn.closeAfter = false;
      if (!process_request(stream, false, closed, nullptr) || closed || turn.closeAfter) break;
    }
    currentTurn = nullptr;
    connections.leave(entry);
    platform::shutdownSocket(entry->fd);
    platform::closeSocket(entry->fd);
  }
};

HttpServer::HttpServer(Handler handler, ServerLimits limits) : impl_(std::make_unique<Impl>(limits)) {
  impl_->appHandler = std::move(handler);
  Impl* self = impl_.get();
  // Only for the Keep-Alive header of the answers; the server loop keeps the time.
  self->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.keepAlive).count());
  self->set_keep_alive_max_count(100000);
  // Headers and body go out in separate writes: without this, Nagle's
  // algorithm and delayed acknowledgements hold every answer back ~40 ms.
  self->set_tcp_nodelay(true);
  // httplib would also share the port with other processes (SO_REUSEPORT).
  self->set_socket_options([](socket_t fd) { platform::setListenSocketOptions(static_cast<int>(fd)); });

  auto plain = [self](const httplib::Request& in, httplib::Response& out) { self->serve(in, out, in.body); };
  auto withBody = [self](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& read) {
    if (bodyIsStreamed(in.path)) {
      self->serve(in, out, std::string(), &read);
      return;
    }
    std::string body;
    // A request that announces neither a length nor chunks has an empty body
    // (RFC 9112 §6.3): reading on would wait for bytes that never come.
    if (!announcesBody(in)) return self->serve(in, out, std::move(body));
    bool tooLarge = false;
    const bool complete = read([&](const char* data, size_t n) {
      if (body.size() + n > kMaxRequestBody) {
        tooLarge = true;
        return false;
      }
      body.append(data, n);
      return true;
    });
    if (tooLarge || !complete) {
      // Too large, cut off or too slow: the action never runs on half a
      // body, and the rest of it must not be taken for the next request.
      if (currentTurn) currentTurn->closeAfter = true;
      Response res;
      if (tooLarge) {
        jsonErr(res, 413, "Die Anfrage ist zu groß.");
      } else {
        jsonErr(res, 400, "Die Anfrage kam nicht vollständig an.");
      }
      out.status = res.status;
      for (const auto& [k, v] : res.headers.all()) out.headers.emplace(k, v);
      out.body = std::move(res.body);
      out.set_header("Connection", "close");
      return;
    }
    self->serve(in, out, std::move(body));
  };
  const std::string any = "/.*";
  self->Get(any, plain);
  self->Options(any, plain);
  self->Post(any, withBody);
  self->Put(any, withBody);
  self->Patch(any, withBody);
  self->Delete(any, withBody);
}

HttpServer::~HttpServer() { stop(); }

std::expected<std::string, std::string> HttpServer::bind(const ListenAddress& addr) {
  bool ok;
  if (addr.port == 0) {
    ok = impl_->bind_to_any_port(addr.host) > 0;
  } else {
    ok = impl_->bind_to_port(addr.host, addr.port);
  }
  if (!ok) return std::unexpected("listen tcp " + addr.host + ":" + std::to_string(addr.port) + ": bind failed");
  impl_->deepenBacklog();
  impl_->listenFd = impl_->listeningSocket();
  return impl_->localAddress();
}

void HttpServer::start() {
  impl_->acceptLoop = std::thread([self = impl_.get()] { self->acceptConnections(); });
}

void HttpServer::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  const int fd = impl_->listenFd.exchange(-1);
  if (fd >= 0) platform::shutdownSocket(fd);
  if (impl_->acceptLoop.joinable()) impl_->acceptLoop.join();
  if (fd >= 0) {
    impl_->forgetListeningSocket();
    platform::closeSocket(fd);
  }
  impl_->connections.dropAll();
  impl_->connections.waitEmpty();
}

size_t HttpServer::openConnections() const { return impl_->connections.live(); }

std::expected<ListenAddress, std::string> parseListenAddress(const std::string& addr) {
  std::string host, port;
  if (addr.starts_with('[')) {
    auto close = addr.find(']');
    if (close == std::string::npos || close + 1 >= addr.size() || addr[close + 1] != ':') {
      return std::unexpected("Ungültige Adresse \"" + addr + "\" (erwartet: Host:Port).");
    }
    host = addr.substr(1, close - 1);
    port = addr.substr(close + 2);
  } else {
    auto colon = addr.rfind(':');
    if (colon == std::string::npos || addr.find(':') != colon) {
      return std::unexpected("Ungültige Adresse \"" + addr + "\" (erwartet: Host:Port).");
    }
    host = addr.substr(0, colon);
    port = addr.substr(colon + 1);
  }
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) || std::stoi(port) > 65535) {
    return std::unexpected("Ungültiger Port in \"" + addr + "\".");
  }
  return ListenAddress{host, std::stoi(port)};
}

bool isLoopbackHost(const std::string& host) {
  if (host.size() == 9 && std::equal(host.begin(), host.end(), "localhost", [](char a, char b) {
        return std::tolower(a) == b;
      })) {
    return true;
  }
  auto ip = platform::parseIPAddress(host);
  return ip && ip->loopback();
}

}  // namespace varnix
