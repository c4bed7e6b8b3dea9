#include "test_support.hpp"

#include "core/outside_services.hpp"

#include <sys/socket.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace varnix::test {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one. The
// socket is closed before returning, so nothing reserves the port and the caller should use it
// soon.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

LauncherProcess::LauncherProcess(const fs::path& dataDir, Options options) {
  static std::atomic<int> counter{0};
  // The log lies beside the data folder, not in it, and the counter keeps two launchers on the
  // same folder apart: "data" gives data-stderr-1.log, then data-stderr-2.log.
  logFile_ = dataDir.parent_path() / (dataDir.filename().string() + "-stderr-" + std::to_string(++counter) + ".log");
  // The launcher's output is captured and copied to a file by a reader thread.
  options.env["VRNX_DATA"] = dataDir.string();
  // No test reaches a real outside service: those a test does not point at a
  // stand-in go to a closed loopback port.
  for (std::string_view service : outsideServiceNames()) options.env.try_emplace(std::string(service), kNoService);
  auto child = platform::spawn({.program = options.program.empty() ? fs::path(VARNIX_BINARY) : options.program,
                                .args = options.args,
                                .extraEnv = options.env,
                                .tiedToLauncher = true,
                                .captureOutput = true});
  if (!child) throw std::runtime_error(child.error());
  pid_ = child->pid;
  // The thread owns the descriptor and holds its own copies of the path and the shared flag, so it
  // may outlive this object. Flushing after each read lets the start check below see the line
  // promptly.
  std::thread([fd = child->outputFd, file = logFile_, done = outputDone_] {
    std::ofstream out(file, std::ios::app);
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      out.write(buf, n);
      out.flush();
    }
    ::close(fd);
    *done = true;
  }).detach();
  if (!options.waitForListening) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = log();
    if (auto at = text.find("listening on "); at != std::string::npos) {
      auto end = text.find('\n', at);
      // Without the newline the port might still be cut short, so an unfinished line is read again
      // on the next turn.
      if (end != std::string::npos) {
        url_ = text.substr(at + 13, end - at - 13);
        return;
      }
    }
    // A launcher that has already ended stops the wait early instead of using up the 15 seconds.
    if (waitExit(std::chrono::milliseconds(0))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("launcher did not start listening: " + log());
}

LauncherProcess::~LauncherProcess() {
  if (!exit_) kill();
}

std::string LauncherProcess::log() const {
  std::ifstream in(logFile_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<int> LauncherProcess::waitExit(std::chrono::milliseconds timeout) {
  // An ended child can be waited for just once, so its exit code is kept for later calls.
  if (exit_) return exit_;
  // On a timeout exit_ stays empty and a later call can wait again. After an exit the loop below
  // gives the reader at most 100 times 10 ms, one second.
  exit_ = platform::waitChild(pid_, timeout);
  // The last lines may still be on their way from the pipe to the log file.
  for (int i = 0; exit_ && !*outputDone_ && i < 100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return exit_;
}

void LauncherProcess::kill() {
  platform::killProcess(pid_);
  waitExit(std::chrono::milliseconds(5000));
}

HttpClientResponse LauncherProcess::get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers) {
  // url_ ends with a slash and path must start with one, so the first character of path is
  // dropped. Error statuses are returned to the test; a failed request throws.
  auto r = httpRequest({.method = "GET", .url = url_ + path.substr(1), .headers = std::move(headers),
                        .timeout = std::chrono::milliseconds(10000)});
  if (!r) throw std::runtime_error("GET " + path + ": " + r.error());
  return *r;
}

HttpClientResponse LauncherProcess::post(const std::string& path, const std::string& body,
                                         std::vector<std::pair<std::string, std::string>> headers) {
  auto r = httpRequest({.method = "POST", .url = url_ + path.substr(1), .headers = std::move(headers), .body = body,
                        .timeout = std::chrono::milliseconds(10000)});
  if (!r) throw std::runtime_error("POST " + path + ": " + r.error());
  return *r;
}

namespace {

// One CA for every stand-in of this test process, so that the process can
// trust them all through one VRNX_CA_FILE.
const fs::path& sharedTLSDir() {
  static TempDir dir;
  return dir.path();
}

}  // namespace

WebStandin::WebStandin(const fs::path& root, Options options) : root_(root) {
  static std::atomic<int> counter{0};
  fs::create_directories(root_);
  log_ = sharedTLSDir() / ("requests-" + std::to_string(++counter) + ".jsonl");
  std::vector<std::string> args = {"--root", root_.string(), "--tls", sharedTLSDir().string(), "--log", log_.string()};
  if (options.plainHttp) args.push_back("--http");
  auto child = platform::spawn({.program = WEB_STANDIN_BINARY,
                                .args = args,
                                .tiedToLauncher = true,
                                .captureOutput = true,
                                .captureStdoutOnly = true});
  if (!child) throw std::runtime_error(child.error());
  pid_ = child->pid;
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{child->outputFd, POLLIN, 0};
    // Polling in steps of 100 ms keeps a silent child from blocking read beyond the deadline.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(child->outputFd, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(child->outputFd);
  auto at = line.find("listening on ");
  auto end = line.find('\n');
  if (at == std::string::npos || end == std::string::npos) {
    platform::killProcess(pid_);
    throw std::runtime_error("web stand-in did not start: " + line);
  }
  url_ = line.substr(at + 13, end - at - 13);
  caFile_ = sharedTLSDir() / "ca.pem";
  if (options.trustInThisProcess && !options.plainHttp) ::setenv("VRNX_CA_FILE", caFile_.c_str(), 1);
}

WebStandin::~WebStandin() {
  platform::killProcess(pid_);
  platform::waitChild(pid_, std::chrono::seconds(5));
}

void WebStandin::setRoutes(const std::string& json) const {
  std::ofstream out(root_ / "_routes.json.tmp", std::ios::binary | std::ios::trunc);
  out << json;
  // Closing writes out the buffer before the rename puts the complete file in place, so a request
  // cannot read half of the routes.
  out.close();
  fs::rename(root_ / "_routes.json.tmp", root_ / "_routes.json");
}

std::vector<std::string> WebStandin::requests() const {
  std::vector<std::string> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace varnix::test
