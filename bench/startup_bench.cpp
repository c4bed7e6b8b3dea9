// Start-up time and /api/status throughput of the launcher program.
//   bench_startup [rounds]
// Prints: the time from exec to the first 200 answer of /api/status (median
// and best of the rounds) beside the cost of starting and reaping a trivial
// program; then requests per second and p99 latency of /api/status with 32
// concurrent clients (wrk) beside /api/ping on the same server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/http_client.hpp"
#include "platform/platform.hpp"

#include "bench_support.hpp"

using namespace std::chrono;
using namespace varnix;
namespace fs = std::filesystem;

namespace {

using bench::median;

double ms(steady_clock::duration d) { return duration<double, std::milli>(d).count(); }

// Nothing checks that the port is free. A new number per round, 47900 to 47914 for the default 15,
// means no round has to wait for the port of the one before.
int freePortGuess(int round) { return 47900 + round; }

// Failure ends the whole program, so callers use the result unchecked. Success only means the
// process was started; waiting until it answers is up to them, as are killing and reaping it.
platform::Child startLauncher(const fs::path& data, int port) {
  auto child = platform::spawn({.program = VARNIX_BINARY,
                                .args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(port)},
                                .extraEnv = {{"VRNX_DATA", data.string()}},
                                .discardOutput = true});
  if (!child) {
    std::fprintf(stderr, "cannot start the launcher: %s\n", child.error().c_str());
    std::exit(1);
  }
  return *child;
}

struct WrkFigures {
  double requestsPerSecond = 0;
  // Kept as the text wrk prints, unit included, because it is only printed again.
  std::string p99;
};

std::optional<WrkFigures> runWrk(const std::string& url) {
  auto child = platform::spawn({.program = "wrk", .args = {"-t2", "-c32", "-d5s", "--latency", url}, .captureOutput = true});
  if (!child) return std::nullopt;
  // The output is read to its end before waiting: a child blocked on a full pipe would never exit.
  std::string out = platform::readAllAndClose(child->outputFd);
  platform::waitChild(child->pid);
  WrkFigures f;
  std::smatch m;
  // A line such as "Requests/sec:  51234.56" yields 51234.56. Without a match the rate stays 0,
  // which counts as no result below, so callers can divide by it.
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) f.requestsPerSecond = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex(R"(99%\s+(\S+))"))) f.p99 = m[1];
  if (f.requestsPerSecond == 0) return std::nullopt;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const fs::path data = fs::temp_directory_path() / ("varnix-bench-" + std::to_string(::getpid()));
  fs::create_directories(data);

  std::vector<double> trivial, startup;
  for (int i = 0; i < rounds; ++i) {
    // The trivial program runs within each round, so both medians see the same load on the
    // machine.
    auto t0 = steady_clock::now();
    auto child = platform::spawn({.program = "/bin/true"});
    if (child) platform::waitChild(child->pid);
    trivial.push_back(ms(steady_clock::now() - t0));

    const int port = freePortGuess(i);
    // The clock starts before the spawn, so creating the process is part of the start-up time.
    t0 = steady_clock::now();
    auto launcher = startLauncher(data, port);
    for (;;) {
      auto r = httpRequest({.url = "http://127.0.0.1:" + std::to_string(port) + "/api/status",
                            .timeout = milliseconds(1000)});
      if (r && r->status == 200) break;
      if (steady_clock::now() - t0 > seconds(10)) {
        std::fprintf(stderr, "no answer within 10 s\n");
        return 1;
      }
      // The short sleep keeps the error small: a coarser one would add its own length to a
      // start-up of a few milliseconds.
      std::this_thread::sleep_for(microseconds(200));
    }
    startup.push_back(ms(steady_clock::now() - t0));
    // Stopped after the time is taken and reaped before the next round, so shutting down is not
    // measured and does not disturb the next start.
    platform::killProcess(launcher.pid);
    platform::waitChild(launcher.pid);
  }
  // `median` sorts its own copy and takes the element at size / 2, the eighth smallest of 15.
  const double start = median(startup), base = median(trivial);
  std::printf("start-up: exec to first 200 of /api/status: median %.1f ms, best %.1f ms (%d rounds; target <= 30 ms)\n",
              start, *std::min_element(startup.begin(), startup.end()), rounds);
  std::printf("baseline: exec and exit of /bin/true: median %.2f ms; ratio %.1fx\n", base, start / base);

  const int port = 47890;
  auto launcher = startLauncher(data, port);
  // A fixed pause takes the place of polling here, ten times the 30 ms start-up target.
  std::this_thread::sleep_for(milliseconds(300));
  const std::string base_url = "http://127.0.0.1:" + std::to_string(port);
  // The two runs follow each other on one launcher, so they do not compete for it and their ratio
  // compares only the endpoints.
  auto status = runWrk(base_url + "/api/status");
  auto ping = runWrk(base_url + "/api/ping");
  if (status && ping) {
    std::printf("/api/status, 32 clients: %.0f requests/s, p99 %s\n", status->requestsPerSecond, status->p99.c_str());
    std::printf("baseline /api/ping, 32 clients: %.0f requests/s, p99 %s; status/ping throughput ratio %.2f\n",
                ping->requestsPerSecond, ping->p99.c_str(), status->requestsPerSecond / ping->requestsPerSecond);
  } else {
    std::printf("wrk not available: throughput not measured (apt-get install wrk)\n");
  }
  // The launcher is reaped before its data folder is removed, so it cannot write there during the
  // removal.
  platform::killProcess(launcher.pid);
  platform::waitChild(launcher.pid);
  fs::remove_all(data);
  return 0;
}
