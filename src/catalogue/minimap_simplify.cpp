#include <cmath>
#include <utility>

#include "catalogue/minimap.hpp"

namespace varnix {

namespace {

// The point strictly between a and b farthest from the straight line through
// them (the first of equal ones) and its distance; the plain distance to a
// when a and b coincide. Along one span the distances share the line's
// length as divisor, so the points are compared by the numerator and only
// the winner is divided: this loop runs once per point and span.
std::pair<size_t, double> farthestBetween(const std::vector<MapPoint>& points, size_t a, size_t b) {
  const MapPoint& pa = points[a];
  const MapPoint& pb = points[b];
  const double dx = pb.x - pa.x;
  const double dy = pb.y - pa.y;
  const double length = std::hypot(dx, dy);
  size_t farthest = a;
  double greatest = -1;
  if (length == 0) {
    for (size_t i = a + 1; i < b; ++i) {
      const double d = std::hypot(points[i].x - pa.x, points[i].y - pa.y);
      if (d > greatest) {
        greatest = d;
        farthest = i;
      }
    }
    return {farthest, greatest};
  }
  const double offset = pb.x * pa.y - pb.y * pa.x;
  for (size_t i = a + 1; i < b; ++i) {
    const double d = std::fabs(points[i].x * dy - points[i].y * dx + offset);
    if (d > greatest) {
      greatest = d;
      farthest = i;
    }
  }
  return {farthest, greatest / length};
}

}  // namespace

std::vector<MapPoint> rdp(const std::vector<MapPoint>& points, double tolerance) {
  if (points.size() < 3) return points;
  std::vector<bool> kept(points.size(), false);
  kept.front() = true;
  kept.back() = true;
  // Spans still to look at. A recursive split would go as deep as the road
  // has points on a crafted zig-zag; this stack lives on the heap.
  std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    if (b - a < 2) continue;
    const auto [farthest, greatest] = farthestBetween(points, a, b);
    if (greatest > tolerance) {
      kept[farthest] = true;
      spans.emplace_back(farthest, b);
      spans.emplace_back(a, farthest);
    }
  }
  std::vector<MapPoint> out;
  for (size_t i = 0; i < points.size(); ++i) {
    if (kept[i]) out.push_back(points[i]);
  }
  return out;
}

}  // namespace varnix
