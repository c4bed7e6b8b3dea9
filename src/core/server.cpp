#include "core/server.hpp"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"

namespace varnix {

namespace {

// httplib's own pool has a fixed number of workers; one blocked handler per
// worker would stall everything. Here each connection runs on its own thread.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    auto task = [this, fn = std::move(fn)] {
      fn();
      std::lock_guard lock(mutex_);
      --active_;
      idle_.notify_all();
    };
    // The router matches paths with std::regex, which recurses per character:
    // a generous stack keeps the longest allowed path safe.
    if (!platform::startDetachedThread(task, 16u << 20)) task();
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return active_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t active_ = 0;
};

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
  varnix::Handler appHandler;
  std::thread loop;

  std::string localAddress() const { return platform::socketLocalAddress(static_cast<int>(svr_sock_)); }
  void deepenBacklog() { platform::setListenBacklog(static_cast<int>(svr_sock_), 128); }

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
  }
};

HttpServer::HttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->appHandler = std::move(handler);
  Impl* self = impl_.get();
  self->new_task_queue = [] { return new ConnectionThreads(); };
  self->set_read_timeout(10, 0);
  self->set_write_timeout(24 * 3600, 0);
  self->set_keep_alive_max_count(100000);
  self->set_keep_alive_timeout(5);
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
    bool tooLarge = false;
    read([&](const char* data, size_t n) {
      if (body.size() + n > kMaxRequestBody) {
        tooLarge = true;
        return false;
      }
      body.append(data, n);
      return true;
    });
    if (tooLarge) {
      Response res;
      jsonErr(res, 413, "Die Anfrage ist zu groß.");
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
  return impl_->localAddress();
}

void HttpServer::start() {
  impl_->loop = std::thread([self = impl_.get()] { self->listen_after_bind(); });
}

void HttpServer::stop() {
  if (!impl_) return;
  impl_->stop();
  if (impl_->loop.joinable()) impl_->loop.join();
}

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
