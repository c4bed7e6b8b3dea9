// The rain loop the environment script plays: synthesised, not shipped, and
// the same bytes on every run so that an installed copy can be checked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "ingame/bridge.hpp"
#include "ingame/overlay_files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr size_t kBedSamples = 374850;   // 17 s
constexpr size_t kLoopSamples = 352800;  // 16 s
constexpr size_t kFade = 22050;          // the last second fades into the first
constexpr int kDrops = 2240;
constexpr int kDropLength = 500;
constexpr size_t kHeaderBytes = 44;

// Uniform values in [0, 1) from a generator whose sequence the C++ standard
// fixes, so the sound does not depend on the library.
class Uniform {
 public:
  explicit Uniform(uint64_t seed) : gen_(seed) {}
  double operator()() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 gen_;
};

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string makeRainWAV() {
  const std::vector<double> x = rainBed();
  std::vector<double> y(x.begin(), x.begin() + kLoopSamples);
  for (size_t j = 0; j < kFade; ++j) {
    const double t = static_cast<double>(j) / kFade;
    y[j] = (1 - t) * x[j + kLoopSamples] + t * x[j];
  }
  double m = 0;
  for (double v : y) m = std::max(m, std::abs(v));
  m = std::max(m, 0.000001);

  std::string out;
  out.reserve(kHeaderBytes + 2 * kLoopSamples);
  const uint32_t dataBytes = 2 * kLoopSamples;
  out += "RIFF";
  put32(out, dataBytes + 36);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (double v : y) {
    const double s = std::clamp(0.8 / m * v * 32767, -32767.0, 32767.0);
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::trunc(s))));
  }
  return out;
}

}  // namespace

std::vector<double> rainBed() {
  Uniform r(7);
  std::vector<double> x(kBedSamples);
  // Noise bed: a little bright hiss over a deep rumble, slowly breathing.
  double a = 0, s = 0, u = 0;
  for (size_t i = 0; i < kBedSamples; ++i) {
    const double w = 2 * r() - 1;
    const double c = a + 0.35 * (w - a);
    s += 0.02 * (w - s);
    u += 0.05 * (s - u);
    x[i] = (0.25 * c + 0.9 * (c - a) + 1.6 * u) * (0.85 + 0.15 * std::sin(0.9 * static_cast<double>(i) / kRate));
    a = c;
  }
  // Drops: short decaying tones at random places.
  for (int d = 0; d < kDrops; ++d) {
    const auto p = static_cast<size_t>(r() * 374250);
    const double f = 1800 + 3200 * r();
    const double g = 0.05 + 0.22 * r();
    for (int k = 0; k < kDropLength; ++k) {
      x[p + k] += std::exp(-260.0 * k / kRate) * std::sin(2 * std::numbers::pi * f * k / kRate) * g;
    }
  }
  return x;
}

const std::string& rainWAV() {
  static const std::string wav = makeRainWAV();
  return wav;
}

void ensureRainSound() {
  const std::string dir = ingameDir();
  if (dir.empty()) return;
  installOverlayFile(fs::path(dir) / "rain.wav", rainWAV());
}

}  // namespace varnix
