#pragma once
// Level archives with object files for the minimap: roads of every kind the
// road filter must tell apart, spawn spheres with headings, a level that only
// has a minimap picture, and a large level for the benchmark.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace varnix::fake {

enum class MinimapLevelKind {
  // "harbor_town": roads with drivability (kept, zero, negative, absent, a
  // road of 100 collinear nodes, a road whose nodes lack z), spawn spheres
  // with headings, a spawn point without a sphere, one object of the wrong
  // type, object files outside main/ that must be ignored.
  Drivability,
  // "country_lanes": no road carries drivability; widths around 2.5 and
  // decorative materials decide.
  WidthAndMaterial,
  // "desert_flats": no roads, no spheres, a minimap picture.
  PictureOnly,
  // "mega_city": >= 50,000 road nodes over several object files.
  Large,
};

struct MinimapLevel {
  std::string id;
  std::filesystem::path zip;
  size_t roadNodes = 0;  // nodes over all road objects written
};

// The level id the kind is written under.
std::string minimapLevelId(MinimapLevelKind kind);

// Writes the level's archive (levels/<id>/info.json, pictures, object files)
// to `zipFile`, replacing it.
std::expected<MinimapLevel, std::string> writeMinimapLevel(const std::filesystem::path& zipFile,
                                                           MinimapLevelKind kind);

}  // namespace varnix::fake
