// The file download against curl on the same 200 MB body, from the HTTPS web
// stand-in on loopback.
//   bench_download [rounds]   (default 3)
// Alternates curl and `download` (each writing a file in a scratch folder),
// prints each one's MB/s as the median of the rounds and the ratio, and this
// process's resident memory growth during the downloads (sampled every 5 ms;
// the first round includes loading libcurl and the certificate store).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/download.hpp"
#include "core/files.hpp"
#include "platform/platform.hpp"

#include "bench_support.hpp"

using namespace std::chrono;
using namespace varnix;
namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::residentKB;

constexpr int64_t kBytes = int64_t(200) << 20;

double mbPerSecond(steady_clock::time_point t0) {
  return double(kBytes) / (1 << 20) / duration<double>(steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char scratch[] = "/tmp/bench_download.XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  const fs::path dir = scratch;
  fs::create_directories(dir / "root");
  std::ofstream(dir / "root" / "_routes.json") << "{\"/big.bin\": {\"bytes\": " << kBytes << "}}";

  platform::SpawnOptions web;
  web.program = WEB_STANDIN_BINARY;
  web.args = {"--root", (dir / "root").string(), "--tls", (dir / "tls").string()};
  web.captureOutput = true;
  auto server = platform::spawn(web);
  if (!server) {
    std::fprintf(stderr, "web stand-in: %s\n", server.error().c_str());
    return 1;
  }
  std::string first;
  char c;
  while (::read(server->outputFd, &c, 1) == 1 && c != '\n') first += c;
  const auto at = first.find("https://");
  if (at == std::string::npos) {
    std::fprintf(stderr, "web stand-in did not start: %s\n", first.c_str());
    return 1;
  }
  const std::string url = first.substr(at) + "big.bin";
  const std::string ca = (dir / "tls" / "ca.pem").string();
  ::setenv("VRNX_CA_FILE", ca.c_str(), 1);

  std::vector<double> curlRates, curlSyncedRates, ownRates;
  long peakGrowthKB = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path curlOut = dir / "curl.bin";
    platform::SpawnOptions curl;
    curl.program = "curl";
    curl.args = {"-sS", "--fail", "--cacert", ca, "-o", curlOut.string(), url};
    auto t0 = steady_clock::now();
    auto child = platform::spawn(curl);
    if (!child || platform::waitChild(child->pid) != 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    curlRates.push_back(mbPerSecond(t0));
    // The same file flushed to the disk, as `download` does before it puts
    // the file in place: the part of the gap that is the flush.
    if (int fd = ::open(curlOut.c_str(), O_WRONLY); fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    curlSyncedRates.push_back(mbPerSecond(t0));
    fs::remove(curlOut);

    const fs::path ownOut = dir / "own.bin";
    const long before = residentKB();
    std::atomic<long> peak{before};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
      while (!done) {
        peak = std::max(peak.load(), residentKB());
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
    int64_t calls = 0;
    t0 = steady_clock::now();
    auto got = download(url, ownOut, [&](double) { ++calls; });
    ownRates.push_back(mbPerSecond(t0));
    done = true;
    sampler.join();
    if (!got) {
      std::fprintf(stderr, "download failed: %s\n", got.error().c_str());
      return 1;
    }
    std::error_code ec;
    if (fs::file_size(ownOut, ec) != uint64_t(kBytes)) {
      std::fprintf(stderr, "download has the wrong size\n");
      return 1;
    }
    fs::remove(ownOut);
    peakGrowthKB = std::max(peakGrowthKB, peak.load() - before);
    std::printf("round %d: curl %.1f MB/s (flushed %.1f), download %.1f MB/s, %lld progress calls, resident +%.1f MB\n",
                round + 1, curlRates.back(), curlSyncedRates.back(), ownRates.back(), static_cast<long long>(calls),
                (peak.load() - before) / 1024.0);
  }
  const double curlMB = median(curlRates), ownMB = median(ownRates);
  std::printf("200 MB over HTTPS on loopback, median of %d rounds:\n", rounds);
  std::printf("  curl      %8.1f MB/s\n", curlMB);
  std::printf("  download  %8.1f MB/s  (%.2fx curl; target >= 0.80x)\n", ownMB, ownMB / curlMB);
  std::printf("  curl with the file flushed (fsync) like download: %.1f MB/s (download %.2fx that)\n",
              median(curlSyncedRates), ownMB / median(curlSyncedRates));
  std::printf("  resident memory growth during download: %.1f MB (target <= 16 MB)\n", peakGrowthKB / 1024.0);

  platform::killProcess(server->pid);
  platform::waitChild(server->pid);
  fs::remove_all(dir);
  return 0;
}
