
/*
 * Builds a level's minimap from the object files in its archive and stores the result as JSON in a
 * cache folder. buildMinimap opens the archive first, because its key is part of the cache file's
 * name, and returns early on a usable cache file. Otherwise readContent streams the object files
 * through collect into roads and spawn spheres; the roads are then filtered, measured, simplified
 * and rounded. Cache trouble and unreadable object files are logged and do not fail the build.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "catalogue/archive.hpp"
#include "catalogue/minimap.hpp"
#include "catalogue/minimap_objects.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "platform/digest.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

struct road {
  std::vector<MapPoint> points;
  double width = 0;  // average over all nodes
  std::optional<double> drivability;
  std::string material;
};

struct Sphere {
  double x = 0;
  double y = 0;
  double dir = 0;
};

struct LevelContent {
  std::vector<road> roads;
  // Lookups must lower-case the name as well, as buildMinimap does.
  std::unordered_map<std::string, Sphere> spheres;  // by lower-cased name
};

// Takes the object as mutable because the material is moved out of it.
void collect(levelObj& o, LevelContent& content) {
  if (o.Class == "SpawnSphere") {
    // Without a name no spawn point could refer to the sphere.
    if (o.Name.empty() || o.Position.size() < 2) return;
    Sphere s{o.Position[0], o.Position[1], 0};
    // Entries 4 and 1 serve as the y and x of the heading. An identity matrix gives atan2(1, 0), a
    // quarter turn; with fewer than nine entries the heading stays 0.
    if (o.RotationMatrix.size() >= 9) s.dir = std::atan2(o.RotationMatrix[4], o.RotationMatrix[1]);
    content.spheres[lowerAscii(o.Name)] = s;  // a later sphere of the same name wins
    return;
  }
  if (o.Class != "MeshRoad" && o.Class != "DecalRoad") return;
  if (o.Nodes.size() < 2) return;
  road r;
  double widthSum = 0;
  for (const auto& node : o.Nodes) {
    if (node.size() >= 3) r.points.push_back({node[0], node[1]});
    // The width is the fourth value. Nodes of width 4 and 8 plus one without a width average to 12
    // / 3 = 4.
    if (node.size() >= 4) widthSum += node[3];
  }
  // Nodes without a width still count: the average is over all nodes.
  r.width = widthSum / static_cast<double>(o.Nodes.size());
  r.drivability = o.Drivability;
  r.material = std::move(o.Material);
  content.roads.push_back(std::move(r));
}

// Both arguments must already be lower-cased.
bool isObjectFile(const std::string& lowerName, const std::string& lowerMainDir) {
  return lowerName.starts_with(lowerMainDir) && lowerName.ends_with("items.level.json");
}

LevelContent readContent(const std::shared_ptr<const Archive>& archive, const Level& level) {
  LevelContent content;
  // The level's folder has to end with a slash for this to form a path.
  const std::string mainDir = lowerAscii(level.Dir) + "main/";
  for (const ZipEntry& entry : archive->entries) {
    if (!isObjectFile(lowerAscii(entry.Name), mainDir)) continue;
    auto stream = openEntry(archive, entry);
    if (!stream) {
      logf("minimap: {}: {}: {}", archive->Path, entry.Name, stream.error());
      continue;
    }
    // Objects are collected while the file is being read, so those before an error are kept.
    auto stats = readLevelObjects(*stream, [&](levelObj& o) { collect(o, content); });
    if (!stats.error.empty()) {
      logf("minimap: {}: {}: read {} objects, stopped: {}", archive->Path, entry.Name, stats.objects, stats.error);
    }
    if (stats.skipped > 0) {
      logf("minimap: {}: {}: skipped {} objects with values of the wrong type", archive->Path, entry.Name,
           stats.skipped);
    }
  }
  return content;
}

// Only roads a car can drive: by the game's drivability when any road has
// one, else by width and material.
std::vector<road> drivableRoads(std::vector<road> roads) {
  // One road with a positive drivability switches the rule for the whole level: roads without the
  // value are then dropped, however wide they are.
  const bool byDrivability =
      std::any_of(roads.begin(), roads.end(), [](const road& r) { return r.drivability && *r.drivability > 0; });
  std::vector<road> kept;
  for (auto& r : roads) {
    const bool keep = byDrivability ? (r.drivability && *r.drivability > 0) : (!isDecor(r.material) && r.width >= 2.5);
    if (keep) kept.push_back(std::move(r));
  }
  return kept;
}

// The first match in archive order wins. Its name is returned in the original case, and "" means
// there is none.
std::string minimapPicture(const Archive& archive, const Level& level) {
  const std::string dir = lowerAscii(level.Dir);
  for (const ZipEntry& entry : archive.entries) {
    const std::string name = lowerAscii(entry.Name);
    if (name.starts_with(dir) && name.find("minimap") != std::string::npos &&
        (name.ends_with(".png") || name.ends_with(".jpg"))) {
      return entry.Name;
    }
  }
  return "";
}

// One decimal, as a 32-bit float. Values beyond the float's range are held
// at its largest value: an infinity has no JSON form.
F32 oneDecimal(double v) {
  // 12.34 becomes 123.4, rounds to 123 and gives 12.3.
  const double rounded = std::round(v * 10) / 10;
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(rounded)) return {0};
  // Clamped while still a double, since converting a value outside the float's range is undefined.
  return {static_cast<float>(std::clamp(rounded, -kMax, kMax))};
}

std::optional<Minimap> readCache(const fs::path& file) {
  std::error_code ec;
  // A missing file is the ordinary first-time case and is not logged.
  if (!fs::exists(file, ec)) return std::nullopt;
  auto text = readFile(file);
  if (!text) return std::nullopt;
  auto json = Json::parse(*text);
  if (!json || !json->isObject()) {
    logf("minimap: {}: broken cache file, building again", file.string());
    return std::nullopt;
  }
  Minimap m;
  // buildMinimap stores exactly four bounds, so any other count means the file is unusable.
  if (auto r = fromJson(*json, m); !r || m.Bounds.size() != 4) {
    logf("minimap: {}: broken cache file, building again", file.string());
    return std::nullopt;
  }
  return m;
}

}  // namespace

std::string minimapCacheName(const std::string& archiveKey, const std::string& levelId) {
  // Changing the leading tag renames every cache file, so maps stored under the former names are
  // no longer picked up.
  const std::string text = "mm3|" + archiveKey + "|" + levelId;
  const auto digest = platform::sha1(text);
  static const char* hex = "0123456789abcdef";
  std::string name = "minimap-";
  // Ten bytes at two digits each give the 20 hex digits, high half first.
  for (int i = 0; i < 10; ++i) {
    name.push_back(hex[digest[i] >> 4]);
    name.push_back(hex[digest[i] & 15]);
  }
  return name + ".json";
}

std::expected<Minimap, std::string> buildMinimap(const Level& level) { return buildMinimap(level, cacheDir()); }

std::expected<Minimap, std::string> buildMinimap(const Level& level, const fs::path& cacheFolder) {
  auto archive = OpenArchive(level.Zip);
  if (!archive) return std::unexpected(archive.error());
  const fs::path cacheFile = cacheFolder / minimapCacheName((*archive)->Key(), level.ID);
  if (auto cached = readCache(cacheFile)) return std::move(*cached);

  LevelContent content = readContent(*archive, level);
  const std::vector<road> roads = drivableRoads(std::move(content.roads));

  Minimap m;
  m.Count = static_cast<int>(roads.size());
  m.Default = level.DefaultSpawn;
  if (roads.empty()) m.Image = minimapPicture(**archive, level);

  constexpr double inf = std::numeric_limits<double>::infinity();
  // Inverted infinities let the first point set all four sides. They remain infinite if there is
  // neither a road point nor a placed spawn.
  double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  auto widen = [&](double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  };
  for (const road& r : roads) {
    for (const MapPoint& p : r.points) widen(p.x, p.y);
  }
  for (size_t i = 0; i < level.SpawnPoints.size(); ++i) {
    const SpawnPoint& sp = level.SpawnPoints[i];
    auto it = content.spheres.find(lowerAscii(sp.Object));
    if (it == content.spheres.end()) continue;  // named in the info file, but not placed
    const Sphere& s = it->second;
    // The index is the position in the level's own list. It can differ from the position in
    // Spawns, because points that were not placed are skipped.
    m.Spawns.push_back({sp.Object, sp.TitleKey, s.x, s.y, s.dir, !sp.Preview.empty(), static_cast<int>(i)});
    widen(s.x, s.y);
  }
  if (std::isinf(minX)) {
    minX = minY = -100;
    maxX = maxY = 100;
  }
  m.Bounds = {minX, minY, maxX, maxY};

  // Larger maps get a coarser line, so that the answer stays small.
  const double tolerance = std::max(std::max(maxX - minX, maxY - minY) / 2500, 0.3);
  // A span of 8000 gives a tolerance of 3.2; up to 750 the floor of 0.3 applies. Points are
  // rounded only after simplification.
  for (const road& r : roads) {
    std::vector<F32> flat;
    for (const MapPoint& p : rdp(r.points, tolerance)) {
      flat.push_back(oneDecimal(p.x));
      flat.push_back(oneDecimal(p.y));
    }
    // Roads and Widths get one entry each per road, so equal indexes belong together.
    m.Roads.push_back(std::move(flat));
    m.Widths.push_back(oneDecimal(r.width));
  }

  if (auto written = writeFileSafe(cacheFile, minimapJson(m).dump(), 0644); !written) {
    logf("minimap: cannot write {}: {}", cacheFile.string(), written.error());
  }
  return m;
}

}  // namespace varnix
