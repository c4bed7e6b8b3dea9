#pragma once
// Small vector maps of a level's roads and spawn points, built from the
// level's own object files and kept in the cache folder per archive version.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/gamedata.hpp"
#include "core/json_record.hpp"

namespace varnix {

// A coordinate as the pages get it: a 32-bit float, written in its own
// shortest form (12.3, not 12.300000190734863).
struct F32 {
  float v = 0;
  bool operator==(const F32&) const = default;
};
Json toJson(F32 f);
JsonResult fromJson(const Json& j, F32& out, std::string_view where);

struct MapSpawn {
  std::string Object;
  std::string Title;  // in the cache the title key, in the answer the display name
  double X = 0;
  double Y = 0;
  double Dir = 0;  // heading in radians
  bool Preview = false;
  int Index = 0;  // position in the level's spawn point list

  template <class F>
  static void fields(F&& f) {
    f("object", &MapSpawn::Object);
    f("title", &MapSpawn::Title);
    f("x", &MapSpawn::X);
    f("y", &MapSpawn::Y);
    f("dir", &MapSpawn::Dir);
    f("preview", &MapSpawn::Preview);
    f("index", &MapSpawn::Index);
  }
};

struct Minimap {
  std::vector<double> Bounds;           // min x, min y, max x, max y
  std::vector<std::vector<F32>> Roads;  // per road x0, y0, x1, y1, ...
  std::vector<F32> Widths;              // per road its average width
  std::vector<MapSpawn> Spawns;
  std::string Default;
  int Count = 0;
  std::string Image;  // only when there are no roads: a minimap picture of the archive

  template <class F>
  static void fields(F&& f) {
    f("bounds", &Minimap::Bounds);
    f("roads", &Minimap::Roads);
    f("widths", &Minimap::Widths);
    f("spawns", &Minimap::Spawns);
    f("default", &Minimap::Default);
    f("count", &Minimap::Count);
    f("image,omitempty", &Minimap::Image);
  }
};

// The stored and sent form: empty lists are null.
Json minimapJson(const Minimap& m);

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

// Ramer-Douglas-Peucker simplification. Works with its own stack, so a road
// of any length cannot exhaust the call stack.
std::vector<MapPoint> rdp(const std::vector<MapPoint>& points, double tolerance);

// Whether a road material is decoration (lines, decals, kerbs ...) rather than road.
bool isDecor(std::string_view material);

// "minimap-" + 20 hex digits + ".json" for this archive version and level.
std::string minimapCacheName(const std::string& archiveKey, const std::string& levelId);

// The level's minimap, from the cache file when there is a good one. Fails
// only when the level's archive cannot be opened.
std::expected<Minimap, std::string> buildMinimap(const Level& level);
// The same with the cache files in `cacheFolder`.
std::expected<Minimap, std::string> buildMinimap(const Level& level, const std::filesystem::path& cacheFolder);

}  // namespace varnix
