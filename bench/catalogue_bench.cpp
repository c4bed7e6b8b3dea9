// The catalogue scan on a large generated installation.
//   bench_catalogue [folder]   (the installation is generated there when missing)
// Prints the cold scan (no metadata cache), the warm scan (cache valid), the
// launcher's memory after loading, and the baseline of the same run: the time
// python3's zipfile needs to open every archive and list its entries.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "catalogue/gamedata.hpp"
#include "core/http_client.hpp"
#include "fake_install/fake_install.hpp"
#include "mods/moddb.hpp"
#include "platform/platform.hpp"

#include "bench_support.hpp"

using namespace std::chrono;
using namespace varnix;
namespace fs = std::filesystem;

namespace {

using bench::msSince;

std::string statusField(platform::Pid pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field + ":")) return line.substr(field.size() + 1);
  }
  return "?";
}

// Pages this process touched for the first time so far.
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace

// One warm scan in this process; prints its milliseconds and archives read.
int warmScanOnly(const fs::path& root, const fs::path& meta) {
  const auto mods = activeModZips(root / "user" / "mods");
  const long faults0 = minorFaults();
  const auto t0 = steady_clock::now();
  auto warm = scanContent(root / "BeamNG.drive", mods, meta);
  const double ms = msSince(t0);
  std::printf("%.2f %zu %ld\n", ms, warm.archivesRead, minorFaults() - faults0);
  return 0;
}

int main(int argc, char** argv) {
  platform::initProcess();
  if (argc == 4 && std::string(argv[1]) == "--warm-scan") return warmScanOnly(argv[2], argv[3]);
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "varnix-bench-large";
  const fs::path game = root / "BeamNG.drive", user = root / "user";
  if (!fs::exists(game)) {
    std::printf("generating the large installation in %s …\n", root.c_str());
    auto made = fake::makeFakeInstall({.root = root, .size = fake::InstallSize::Large});
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().c_str());
      return 1;
    }
  }
  const auto mods = activeModZips(user / "mods");

  // Baseline: python's zipfile opens and lists every archive the scan reads.
  const std::string script =
      "import zipfile,sys\n"
      "n=0\n"
      "for p in sys.argv[1:]:\n"
      "  with zipfile.ZipFile(p) as z: n+=len(z.namelist())\n";
  std::vector<std::string> args = {"-c", script};
  for (const auto& kind : {"levels", "vehicles"}) {
    for (const auto& e : fs::directory_iterator(game / "content" / kind)) args.push_back(e.path().string());
  }
  args.insert(args.end(), mods.begin(), mods.end());
  auto t0 = steady_clock::now();
  auto py = platform::spawn({.program = "python3", .args = args});
  if (py) platform::waitChild(py->pid);
  const double baseline = msSince(t0);

  const fs::path data = fs::temp_directory_path() / ("varnix-bench-data-" + std::to_string(::getpid()));
  fs::create_directories(data);
  const fs::path meta = data / "meta-m6.json";
  t0 = steady_clock::now();
  auto cold = scanContent(game, mods, meta);
  const double coldMs = msSince(t0);
  // Warm scans, each in a fresh process the way the launcher starts: the
  // first touch of new memory is a large share of a warm scan.
  std::vector<double> warmRuns;
  size_t warmRead = 0;
  long warmFaults = 0;
  for (int run = 0; run < 5; ++run) {
    auto child = platform::spawn({.program = argv[0],
                                  .args = {"--warm-scan", root.string(), meta.string()},
                                  .captureOutput = true,
                                  .captureStdoutOnly = true});
    if (!child) break;
    std::string out = platform::readAllAndClose(child->outputFd);
    platform::waitChild(child->pid);
    double ms = 0;
    size_t read = 0;
    long faults = 0;
    if (std::sscanf(out.c_str(), "%lf %zu %ld", &ms, &read, &faults) == 3) {
      warmRuns.push_back(ms);
      warmRead = std::max(warmRead, read);
      warmFaults = faults;
    }
  }
  std::sort(warmRuns.begin(), warmRuns.end());
  const double warmMs = warmRuns.empty() ? -1 : warmRuns[warmRuns.size() / 2];
  const double warmBest = warmRuns.empty() ? -1 : warmRuns.front();
  // The same scan once more in this process, where the memory is reused.
  t0 = steady_clock::now();
  (void)scanContent(game, mods, meta);
  const double warmReusedMs = msSince(t0);

  std::printf("archives: %zu (%zu mods); levels %zu, vehicles %zu\n", args.size() - 2, mods.size(), cold.levels.size(),
              cold.vehicles.size());
  std::printf("baseline python3 zipfile open+list of every archive: %.0f ms\n", baseline);
  std::printf("cold scan (no metadata cache): %.0f ms = %.2fx baseline (target <= 0.5x)\n", coldMs, coldMs / baseline);
  std::printf("warm scan (metadata cache valid, %zu archives read), fresh process: median %.0f ms, best %.0f ms of %zu "
              "(target <= 50 ms), %ld pages touched first; again in a process that scanned before: %.0f ms\n",
              warmRead, warmMs, warmBest, warmRuns.size(), warmFaults, warmReusedMs);

  // The launcher itself: memory once the catalogue is loaded.
  const int port = 47980;
  auto launcher = platform::spawn({.program = VARNIX_BINARY,
                                   .args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(port)},
                                   .extraEnv = {{"VRNX_DATA", (data / "launcher").string()},
                                                {"VRNX_GAMEPATH", game.string()},
                                                {"VRNX_USERPATH", user.string()}},
                                   .discardOutput = true});
  if (!launcher) return 1;
  t0 = steady_clock::now();
  for (;;) {
    auto r = httpRequest({.url = "http://127.0.0.1:" + std::to_string(port) + "/api/status", .timeout = seconds(2),
                          .acceptGzip = true});
    if (r && r->body.find("\"loaded\":true") != std::string::npos) break;
    if (msSince(t0) > 120000) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::printf("launcher: catalogue loaded %.0f ms after start; resident %s, peak %s (target <= 80 MB)\n", msSince(t0),
              statusField(launcher->pid, "VmRSS").c_str(), statusField(launcher->pid, "VmHWM").c_str());
  platform::killProcess(launcher->pid);
  platform::waitChild(launcher->pid);
  fs::remove_all(data);
  return 0;
}
