// The mod conflict report on a large generated installation.
//   bench_modconflicts [folder]   (the installation is generated there when missing)
// Scans once (cold, then warm from the caches, as the launcher does), then
// times the report from the scan's file lists: counts only (the page's
// first view), with every path, and one mod's part. Baseline of the same
// run: copying the scan's file lists once (the least any report must touch).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/gamedata.hpp"
#include "fake_install/fake_install.hpp"
#include "mods/mod_conflicts.hpp"
#include "mods/moddb.hpp"
#include "platform/platform.hpp"

#include "bench_support.hpp"

using namespace std::chrono;
using namespace varnix;
namespace fs = std::filesystem;

namespace {

using bench::msSince;

template <class F>
double medianMs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = steady_clock::now();
    f();
    times.push_back(msSince(t0));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

size_t entries(const ScanFiles& files, bool game) {
  size_t n = 0;
  for (const auto& a : files.Archives) n += game ? a.Files.Hashes.size() : a.Files.Names.size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  platform::initProcess();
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
  const fs::path data = fs::temp_directory_path() / ("varnix-bench-conflicts-" + std::to_string(::getpid()));
  fs::create_directories(data);
  const fs::path meta = data / "meta-m6.json";

  auto t0 = steady_clock::now();
  auto cold = scanContent(game, mods, meta);
  const double coldMs = msSince(t0);
  t0 = steady_clock::now();
  auto warm = scanContent(game, mods, meta);
  const double warmMs = msSince(t0);
  if (!warm.files) return 1;
  const ScanFiles& files = *warm.files;

  const double baseline = medianMs(9, [&] { ScanFiles copy = files; });
  ConflictReport counts;
  const double countsMs = medianMs(9, [&] { counts = buildConflictReport(files, false); });
  ConflictReport full;
  const double fullMs = medianMs(9, [&] { full = buildConflictReport(files, true); });
  const double oneMs = medianMs(9, [&] { (void)buildConflictReport(files, true, "override_pack"); });

  // The same installation where every tenth mod also ships one common file
  // (a shared script): pairs grow with the square of the mods sharing a path.
  ScanFiles crowded = files;
  size_t sharing = 0;
  for (auto& a : crowded.Archives) {
    if (!a.Game && sharing++ % 10 == 0) a.Files.Names.push_back("scripts/shared/common.lua");
  }
  ConflictReport crowdedReport;
  const double crowdedMs = medianMs(5, [&] { crowdedReport = buildConflictReport(crowded, false); });

  std::printf("installation: %zu active packed mods (%zu mod files), %zu game archives' files as hashes\n", mods.size(),
              entries(files, false), entries(files, true));
  std::printf("scan: cold %.0f ms (%zu archives read), warm %.0f ms (%zu read, file lists from the cache)\n", coldMs,
              cold.archivesRead, warmMs, warm.archivesRead);
  std::printf("baseline, copying the scan's file lists: %.1f ms\n", baseline);
  std::printf("report, counts only: %.1f ms = %.1fx baseline (target <= 300 ms): %zu pairs, %zu game-file groups\n",
              countsMs, countsMs / baseline, counts.Pairs.size(), counts.GameFiles.size());
  std::printf("report with every path: %.1f ms; one mod's part: %.1f ms\n", fullMs, oneMs);
  std::printf("report with %zu mods sharing one file: %.1f ms, %zu pairs\n", (sharing + 9) / 10, crowdedMs,
              crowdedReport.Pairs.size());
  fs::remove_all(data);
  return 0;
}
