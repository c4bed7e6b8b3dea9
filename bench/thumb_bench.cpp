// Thumbnails per second of the launcher's thumbnail maker beside vipsthumbnail
// on the same pictures and widths, in one run.
//   bench_thumb [rounds]
// The pictures are generated: full-HD JPEG screenshots (half with fine detail
// and noise, half smooth) and PNG vehicle previews with transparency. The maker
// runs on one thread, picture after picture (bytes in memory to a JPEG file);
// vipsthumbnail gets all pictures of one width in a single call, single
// threaded (--vips-concurrency=1), so its start-up cost is spread over them.
// Printed: thumbnails per second of both and the ratio maker / vipsthumbnail,
// for the JPEGs, the PNGs and all; vipsthumbnail with its default threads too,
// and single-threaded with its start-up time taken off (its work alone).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "catalogue/picture.hpp"
#include "catalogue/picture_test_support.hpp"
#include "catalogue/thumb.hpp"
#include "core/files.hpp"
#include "platform/platform.hpp"

using namespace std::chrono;
using namespace varnix;
using testpics::pngOf;
namespace fs = std::filesystem;

namespace {

Picture screenshot(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  // Even seeds: fine detail and sensor noise; odd seeds: smooth scenery.
  const bool busy = seed % 2 == 0;
  std::uniform_int_distribution<int> noise(busy ? -12 : -3, busy ? 12 : 3);
  const double period = busy ? 3.0 : 30.0;
  Picture p{width, height, 3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  const double phase = seed * 0.7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
      const double sky = y < height / 3 ? 1.0 : 0.0;
      const double detail = std::sin(x / period + phase) * std::cos(y / (period * 1.6)) * 40 * (1 - sky);
      px[0] = static_cast<uint8_t>(std::clamp(90 + 80 * sky + detail + noise(random), 0.0, 255.0));
      px[1] = static_cast<uint8_t>(std::clamp(120 + 60 * sky + detail * 0.8 + noise(random), 0.0, 255.0));
      px[2] = static_cast<uint8_t>(std::clamp(60 + 170 * sky + detail * 0.5 + noise(random), 0.0, 255.0));
    }
  }
  return p;
}

Picture vehiclePreview(int width, int height, unsigned seed) {
  Picture p{width, height, 4, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      const double dx = (x - width / 2.0) / (width * 0.4), dy = (y - height / 2.0) / (height * 0.3);
      const bool body = dx * dx + dy * dy < 1;
      px[0] = static_cast<uint8_t>((x * 3 + seed * 40) % 256);
      px[1] = static_cast<uint8_t>((y * 2) % 256);
      px[2] = static_cast<uint8_t>(((x ^ y) + seed) % 256);
      px[3] = body ? 255 : 0;
    }
  }
  return p;
}


struct Sample {
  fs::path file;
  std::string bytes;
};

double seconds(steady_clock::duration d) { return duration<double>(d).count(); }

template <class Make>
double makerRate(const std::vector<Sample>& samples, const std::vector<int>& widths, const fs::path& out,
                 int rounds, Make make) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = steady_clock::now();
    size_t count = 0;
    for (int width : widths) {
      for (const Sample& s : samples) {
        std::string jpeg = make(s.bytes, width);
        if (jpeg.empty()) {
          std::fprintf(stderr, "maker failed on %s\n", s.file.c_str());
          std::exit(1);
        }
        (void)writeFileDirect(out / (s.file.stem().string() + "_" + std::to_string(width) + ".jpg"), jpeg);
        ++count;
      }
    }
    best = std::max(best, count / seconds(steady_clock::now() - start));
  }
  return best;
}

// The cost of starting vipsthumbnail at all (it loads libvips and its
// modules), best of a few runs of "--version".
double vipsStartSeconds() {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = steady_clock::now();
    auto child = platform::spawn({.program = "vipsthumbnail", .args = {"--version"}, .discardOutput = true});
    if (!child) return 0;
    platform::waitChild(child->pid);
    best = std::min(best, seconds(steady_clock::now() - start));
  }
  return best;
}

struct VipsRates {
  double perSecond = 0;      // thumbnails per second, start-up included
  double workPerSecond = 0;  // the same with each call's start-up time taken off
};

// vipsthumbnail over all samples, one call per width; best of the rounds.
VipsRates vipsRate(const std::vector<Sample>& samples, const std::vector<int>& widths, const fs::path& out,
                   int rounds, const std::string& concurrency, double startSeconds) {
  double bestTime = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const auto start = steady_clock::now();
    for (int width : widths) {
      std::vector<std::string> args = {"--size", std::to_string(width) + "x",
                                       "-o", (out / ("%s_" + std::to_string(width) + "v.jpg[Q=84]")).string()};
      if (!concurrency.empty()) args.insert(args.begin(), "--vips-concurrency=" + concurrency);
      for (const Sample& s : samples) args.push_back(s.file.string());
      auto child = platform::spawn({.program = "vipsthumbnail", .args = args, .discardOutput = true});
      if (!child) {
        std::fprintf(stderr, "vipsthumbnail: %s\n", child.error().c_str());
        return {};
      }
      if (platform::waitChild(child->pid).value_or(1) != 0) {
        std::fprintf(stderr, "vipsthumbnail failed\n");
        return {};
      }
    }
    bestTime = std::min(bestTime, seconds(steady_clock::now() - start));
  }
  const double count = static_cast<double>(samples.size() * widths.size());
  return {count / bestTime, count / std::max(bestTime - startSeconds * widths.size(), 1e-6)};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path dir = fs::temp_directory_path() / ("varnix-thumb-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");

  std::vector<Sample> jpegs, pngs;
  for (unsigned i = 0; i < 12; ++i) {
    const fs::path file = dir / "in" / ("shot" + std::to_string(i) + ".jpg");
    jpegs.push_back({file, encodeJpeg(screenshot(1920, 1080, i), 90).value()});
    (void)writeFileDirect(file, jpegs.back().bytes);
  }
  for (unsigned i = 0; i < 6; ++i) {
    const fs::path file = dir / "in" / ("car" + std::to_string(i) + ".png");
    pngs.push_back({file, pngOf(vehiclePreview(1024, 576, i))});
    (void)writeFileDirect(file, pngs.back().bytes);
  }
  const std::vector<int> widths = {160, 320, 640};

  std::printf("pictures: %zu JPEG 1920x1080, %zu PNG 1024x576 with alpha; widths 160, 320, 640; best of %d rounds\n",
              jpegs.size(), pngs.size(), rounds);
  const double startSeconds = vipsStartSeconds();
  std::printf("vipsthumbnail start-up: %.1f ms per call\n", startSeconds * 1000);
  std::printf("%-6s %10s %10s %12s %10s %14s %12s\n", "set", "maker/s", "vips(1)/s", "vips(auto)/s", "ratio(1)",
              "vips(1)-start/s", "ratio-start");
  auto fast = [](const std::string& bytes, int width) {
    return thumbnailJpeg(bytes, "bench", width).value_or("");
  };
  struct Set {
    const char* name;
    std::vector<Sample> samples;
  };
  std::vector<Sample> all = jpegs;
  all.insert(all.end(), pngs.begin(), pngs.end());
  for (const Set& set : {Set{"jpeg", jpegs}, Set{"png", pngs}, Set{"all", all}}) {
    const double maker = makerRate(set.samples, widths, dir / "out", rounds, fast);
    const VipsRates vipsOne = vipsRate(set.samples, widths, dir / "out", rounds, "1", startSeconds);
    const VipsRates vipsAuto = vipsRate(set.samples, widths, dir / "out", rounds, "", startSeconds);
    std::printf("%-6s %10.1f %10.1f %12.1f %10.2f %14.1f %12.2f\n", set.name, maker, vipsOne.perSecond,
                vipsAuto.perSecond, vipsOne.perSecond > 0 ? maker / vipsOne.perSecond : 0.0, vipsOne.workPerSecond,
                vipsOne.workPerSecond > 0 ? maker / vipsOne.workPerSecond : 0.0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
