// Time to build the minimap of a large generated level (>= 50,000 road
// nodes over four object files), without and with the cache file.
//   bench_minimap [rounds]
// Each uncached round builds into a fresh cache folder, so the object files
// are streamed out of the archive and decoded, the roads filtered and
// simplified, and the cache file written. Target: under 200 ms per build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/archive.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/minimap.hpp"
#include "fake_install/minimap_level.hpp"
#include "platform/process_id.hpp"

using namespace std::chrono;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path dir = fs::temp_directory_path() / ("varnix-minimap-bench-" + std::to_string(varnix::platform::currentProcessId()));
  fs::create_directories(dir);
  auto made = varnix::fake::writeMinimapLevel(dir / "mega_city.zip", varnix::fake::MinimapLevelKind::Large);
  if (!made) {
    std::fprintf(stderr, "cannot write the level: %s\n", made.error().c_str());
    return 1;
  }
  auto archive = varnix::OpenArchive(made->zip.string());
  if (!archive) {
    std::fprintf(stderr, "%s\n", archive.error().c_str());
    return 1;
  }
  const auto levels = varnix::scanLevelZip(**archive);
  if (levels.size() != 1) {
    std::fprintf(stderr, "the level was not found in its archive\n");
    return 1;
  }
  const varnix::Level& level = levels.front();

  std::vector<double> built, cached;
  size_t roads = 0, points = 0;
  for (int i = 0; i < rounds; ++i) {
    const fs::path cache = dir / ("cache-" + std::to_string(i));
    fs::create_directories(cache);
    auto t0 = steady_clock::now();
    auto m = varnix::buildMinimap(level, cache);
    auto t1 = steady_clock::now();
    auto again = varnix::buildMinimap(level, cache);
    auto t2 = steady_clock::now();
    if (!m || !again) {
      std::fprintf(stderr, "build failed\n");
      return 1;
    }
    built.push_back(duration<double, std::milli>(t1 - t0).count());
    cached.push_back(duration<double, std::milli>(t2 - t1).count());
    roads = m->Roads.size();
    points = 0;
    for (const auto& r : m->Roads) points += r.size() / 2;
  }
  std::sort(built.begin(), built.end());
  std::sort(cached.begin(), cached.end());
  std::printf("minimap of a level with %zu road nodes (%d rounds)\n", made->roadNodes, rounds);
  std::printf("  kept roads %zu, points after simplification %zu\n", roads, points);
  std::printf("  build from the archive: median %.1f ms, best %.1f ms, worst %.1f ms (target < 200 ms)\n",
              built[built.size() / 2], built.front(), built.back());
  std::printf("  read from the cache file: median %.1f ms\n", cached[cached.size() / 2]);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return built[built.size() / 2] < 200 ? 0 : 2;
}
