/*
 * Builds level archives for the minimap as JSON text and packs them with libzip. writeMinimapLevel
 * picks the content by kind: it adds a preview and info.json, then passes the Writer to a level
 * function that composes object lines, adds them as entries and returns its node count. The text
 * helpers splice their arguments in unescaped, so names must not need JSON escaping. Entry data
 * stays in the Writer until close(), which writes the archive and reports the first error of any
 * earlier step.
 */
#include "fake_install/minimap_level.hpp"

#include <zip.h>

#include <charconv>
#include <cmath>
#include <deque>
#include <vector>

#include "fake_install/fake_install.hpp"

namespace varnix::fake {

namespace fs = std::filesystem;

namespace {

std::string num(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

struct Node {
  double x, y, z, width;
};

std::string nodesJson(const std::vector<Node>& nodes) {
  std::string s = "[";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    // The inner parentheses make a std::string first; without them "," and "[" would be two char
    // pointers, which cannot be added.
    s += (i ? "," : "") + ("[" + num(n.x) + "," + num(n.y) + "," + num(n.z) + "," + num(n.width) + "]");
  }
  return s + "]";
}

// One road object as the world editor writes it: one line per object.
std::string roadLine(const std::string& cls, const std::string& name, const std::string& material,
                     const std::string& drivability, const std::string& nodes) {
  std::string s = "{\"name\":\"" + name + "\",\"class\":\"" + cls + "\",\"__parent\":\"roads\",";
  // Spliced in as raw JSON: 1 becomes a number, while "high" passed with its quotes becomes a
  // string. Empty text leaves the field out, which is a different case from a drivability of 0.
  if (!drivability.empty()) s += "\"drivability\":" + drivability + ",";
  s += "\"material\":\"" + material + "\",\"breakAngle\":3,\"textureLength\":5,\"nodes\":" + nodes + "}\n";
  return s;
}

std::string sphereLine(const std::string& name, double x, double y, const std::string& rotation) {
  std::string s = "{\"name\":\"" + name + "\",\"class\":\"SpawnSphere\",\"__parent\":\"PlayerDropPoints\",";
  s += "\"position\":[" + num(x) + "," + num(y) + ",10.5],";
  if (!rotation.empty()) s += "\"rotationMatrix\":" + rotation + ",";
  s += "\"dataBlock\":\"SpawnSphereMarker\",\"radius\":1}\n";
  return s;
}

// The text holds a // comment, so a strict JSON parser rejects it. A spawn flagged true names
// <object>_preview.jpg, and the caller has to add that picture itself.
std::string infoJson(const std::string& id, const std::vector<std::pair<std::string, bool>>& spawns,
                     const std::string& defaultSpawn) {
  std::string s = "{\n  // level information\n  \"title\": \"levels." + id + ".info.title\",\n";
  s += "  \"size\": [4096, 4096],\n  \"previews\": [\"" + id + "_preview.jpg\"],\n";
  s += "  \"defaultSpawnPointName\": \"" + defaultSpawn + "\",\n  \"spawnPoints\": [\n";
  for (size_t i = 0; i < spawns.size(); ++i) {
    const auto& [object, preview] = spawns[i];
    s += "    {\"objectname\": \"" + object + "\", \"translationId\": \"levels." + id + ".spawn." + object + "\"";
    if (preview) s += ", \"preview\": \"" + object + "_preview.jpg\"";
    s += i + 1 < spawns.size() ? "},\n" : "}\n";
  }
  return s + "  ]\n}\n";
}

// Owns one libzip handle. The first failure stays in error_, turns later add() calls into no-ops
// and comes back from close(), so callers check once at the end.
class Writer {
 public:
  explicit Writer(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    int err = 0;
    // u8string() yields char8_t text, hence the cast to the char pointer libzip takes. A folder
    // that could not be created above also surfaces as a libzip error.
    zip_ = zip_open(reinterpret_cast<const char*>(path.u8string().c_str()), ZIP_CREATE | ZIP_TRUNCATE, &err);  // UTF-8 on every system
    if (!zip_) error_ = path.string() + ": cannot create (libzip error " + std::to_string(err) + ")";
  }
  ~Writer() {
    // Reached with a handle only when close() was not called or failed; the pending archive is
    // then dropped unwritten.
    if (zip_) zip_discard(zip_);
  }
  void add(const std::string& name, std::string data) {
    if (!zip_ || !error_.empty()) return;
    // libzip does not copy the buffer and reads it only in zip_close, so the bytes must stay put
    // until then. A deque keeps its elements in place on push_back; a growing vector would move
    // short strings and leave dangling pointers.
    kept_.push_back(std::move(data));
    zip_source_t* source = zip_source_buffer(zip_, kept_.back().data(), kept_.back().size(), 0);
    if (!source || zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // zip_file_add takes over the source only on success, so after a failure it still has to be
      // freed here.
      if (source) zip_source_free(source);
      error_ = name + ": " + zip_strerror(zip_);
    }
  }
  std::expected<void, std::string> close() {
    if (!error_.empty()) return std::unexpected(error_);
    if (zip_close(zip_) != 0) return std::unexpected(std::string(zip_strerror(zip_)));
    // A successful zip_close has freed the handle; clearing it keeps the destructor from
    // discarding it again.
    zip_ = nullptr;
    return {};
  }

 private:
  zip_t* zip_ = nullptr;
  std::deque<std::string> kept_;
  std::string error_;
};

// Evenly spaced nodes at height 1. The line spans count - 1 steps: 100 nodes with dx 10 from x 0
// end at x 990.
std::vector<Node> straight(double x0, double y0, double dx, double dy, size_t count, double width) {
  std::vector<Node> nodes;
  for (size_t i = 0; i < count; ++i) nodes.push_back({x0 + dx * i, y0 + dy * i, 1, width});
  return nodes;
}

// Returns 167 nodes: 100 + 4 + 5 + 50 + 5 from the lambda and 3 for the pier. The objects
// bad_drivability and not_in_main are left out of the count.
size_t writeHarborTown(Writer& zip, const std::string& dir) {
  size_t nodes = 0;
  std::string roads;
  auto road = [&](const std::string& cls, const std::string& name, const std::string& material,
                  const std::string& drivability, const std::vector<Node>& n) {
    roads += roadLine(cls, name, material, drivability, nodesJson(n));
    nodes += n.size();
  };
  // 100 collinear nodes: simplified to its two ends.
  road("MeshRoad", "main_street", "road_asphalt_2lane", "1", straight(0, 0, 10, 0, 100, 8));
  road("DecalRoad", "harbor_loop", "m_asphalt_old", "0.5",
       {{0.05, 0, 1, 7.25}, {0, 200.04, 1, 7.25}, {200, 200, 1, 7.25}, {200, 100, 1, 7.25}});
  // Wide, but the level has drivability: without one it is not a road.
  road("DecalRoad", "wide_path", "asphalt", "", straight(-300, 300, 10, 0, 5, 12));
  road("DecalRoad", "centre_line", "line_white", "-1", straight(0, 0, 10, 0, 50, 0.2));
  road("MeshRoad", "service_road", "asphalt", "0", straight(0, 50, 10, 0, 5, 6));
  // Two nodes with x and y only: no points, but counted in the width's divisor.
  roads += roadLine("DecalRoad", "pier", "planks", "1", "[[1,2],[3,4],[10,10,0,6]]");
  // The pier bypasses the lambda, because Node always has z and width, so its three nodes are
  // counted by hand.
  nodes += 3;
  // A field of the wrong type: the object is skipped.
  roads += roadLine("DecalRoad", "bad_drivability", "asphalt", "\"high\"", nodesJson(straight(900, 900, 1, 0, 3, 9)));
  roads += "{\"name\":\"lamp_01\",\"class\":\"TSStatic\",\"shapeName\":\"lamp.dae\",\"position\":[5,5,0]}\n";
  zip.add(dir + "main/MissionGroup/roads/items.level.json", roads);
  // Only files below main/ count.
  zip.add(dir + "art/items.level.json", roadLine("MeshRoad", "not_in_main", "asphalt", "1",
                                                  nodesJson(straight(5000, 5000, 10, 0, 3, 8))));

  std::string spheres;
  // Sphere names match the spawn points' object names ignoring case; the later one wins.
  spheres += sphereLine("Spawns_Harbor_East", 9999, 9999, "");
  // 0.8 and 0.6 are the cosine and sine of one angle, so this is a pure turn about z of roughly
  // 36.9 degrees.
  spheres += sphereLine("spawn_default", 10, 20, "[0.8,0.6,0,-0.6,0.8,0,0,0,1]");
  spheres += sphereLine("spawns_harbor_east", 500, -50, "[1,0,0,0,1,0,0,0]");  // 8 numbers: heading 0
  spheres += sphereLine("spawn_unlisted", 7000, 7000, "");
  // Capital M here, but main/ for the roads above: only a reader that ignores case in the folder
  // name finds both.
  zip.add(dir + "Main/MissionGroup/PlayerDropPoints/items.level.json", spheres);
  zip.add(dir + "minimap.png", encodePng(32, 32, 3));  // roads exist: not used
  return nodes;
}

size_t writeCountryLanes(Writer& zip, const std::string& dir) {
  size_t nodes = 0;
  std::string roads;
  auto road = [&](const std::string& cls, const std::string& name, const std::string& material,
                  const std::vector<Node>& n) {
    // Drivability is empty for every road, which is what leaves the choice to width and material.
    roads += roadLine(cls, name, material, "", nodesJson(n));
    nodes += n.size();
  };
  // 2.4 and 2.5 with the same material put this lane and the next on either side of the width
  // limit.
  road("DecalRoad", "narrow_lane", "asphalt_worn", straight(0, 0, 0, 10, 4, 2.4));
  road("DecalRoad", "farm_lane", "asphalt_worn", straight(100, 0, 0, 10, 4, 2.5));
  // Width 10 passes any width test here, so only the material can rule this one out.
  road("DecalRoad", "white_line", "road_line_white", straight(200, 0, 0, 10, 4, 10));
  road("MeshRoad", "bridge", "concrete_bridge", {{0, 100, 5, 6}, {50, 150, 5, 6}, {100, 100, 5, 6}});
  road("DecalRoad", "lonely_node", "asphalt", {{0, 0, 0, 9}});  // one node: not a road
  road("DecalRoad", "mud_tracks", "mud_tracks_01", straight(0, 0, 5, 5, 4, 4));
  zip.add(dir + "main/MissionGroup/roads/items.level.json", roads);
  zip.add(dir + "main/MissionGroup/PlayerDropPoints/items.level.json",
          sphereLine("spawn_default", -20, -20, "[1,0,0,0,1,0,0,0,1]"));
  return nodes;
}

// Returns 55,200 nodes: 480 roads of 110 make 52,800, and 120 markings of 20 add 2,400.
size_t writeMegaCity(Writer& zip, const std::string& dir) {
  size_t nodes = 0;
  // 480 drivable roads of 110 nodes each, wavy, over a map of about 8 km,
  // with decals on top; spread over four files as the editor groups them.
  for (int file = 0; file < 4; ++file) {
    std::string text;
    for (int r = 0; r < 120; ++r) {
      // Runs from 0 to 479 across the four files, keeping names unique and y0 between -4000 and
      // 3903.5.
      const int index = file * 120 + r;
      std::vector<Node> n;
      const double y0 = -4000 + index * 16.5;
      for (int i = 0; i < 110; ++i) {
        const double x = -4000 + i * 72.0;
        // The sine keeps the nodes from being collinear, so a road cannot collapse to its two ends
        // like main_street. Its swing of 40 exceeds the 16.5 spacing, and index shifts the phase
        // from road to road. Widths cycle from 6 to 10.
        n.push_back({x, y0 + 40 * std::sin(i * 0.3 + index), 20 + i * 0.1, 6.0 + index % 5});
      }
      text += roadLine(index % 2 ? "DecalRoad" : "MeshRoad", "road_" + std::to_string(index), "road_asphalt",
                       "1", nodesJson(n));
      nodes += n.size();
      if (r % 4 == 0) {
        text += roadLine("DecalRoad", "marking_" + std::to_string(index), "line_yellow", "-1",
                         nodesJson(straight(-4000, y0, 72, 0, 20, 0.2)));
        // Must equal the count passed to straight() above.
        nodes += 20;
      }
    }
    zip.add(dir + "main/MissionGroup/roads_" + std::to_string(file) + "/items.level.json", text);
  }
  std::string spheres;
  for (int i = 0; i < 5; ++i) {
    // Gives spawn_default and spawn_1 to spawn_4, the names writeMinimapLevel lists in info.json;
    // change both together.
    spheres += sphereLine(i == 0 ? "spawn_default" : "spawn_" + std::to_string(i), -3000 + i * 1000, i * 500,
                          "[1,0,0,0,1,0,0,0,1]");
  }
  zip.add(dir + "main/MissionGroup/PlayerDropPoints/items.level.json", spheres);
  return nodes;
}

}  // namespace

std::string minimapLevelId(MinimapLevelKind kind) {
  switch (kind) {
    case MinimapLevelKind::Drivability: return "harbor_town";
    case MinimapLevelKind::WidthAndMaterial: return "country_lanes";
    case MinimapLevelKind::PictureOnly: return "desert_flats";
    case MinimapLevelKind::Large: return "mega_city";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::expected<MinimapLevel, std::string> writeMinimapLevel(const fs::path& zipFile, MinimapLevelKind kind) {
  MinimapLevel level{minimapLevelId(kind), zipFile, 0};
  const std::string dir = "levels/" + level.id + "/";
  Writer zip(zipFile);
  zip.add(dir + level.id + "_preview.jpg", encodeJpeg(64, 36, 7));
  switch (kind) {
    case MinimapLevelKind::Drivability:
      // spawn_missing is listed with a preview, but writeHarborTown writes no sphere for it.
      zip.add(dir + "info.json", infoJson(level.id,
                                          {{"spawn_default", true}, {"spawn_missing", true}, {"spawns_harbor_east", true}},
                                          "spawn_default"));
      zip.add(dir + "spawn_default_preview.jpg", encodeJpeg(48, 27, 1));
      zip.add(dir + "spawn_missing_preview.jpg", encodeJpeg(48, 27, 2));
      zip.add(dir + "spawns_harbor_east_preview.jpg", encodeJpeg(48, 27, 3));
      level.roadNodes = writeHarborTown(zip, dir);
      break;
    case MinimapLevelKind::WidthAndMaterial:
      zip.add(dir + "info.json", infoJson(level.id, {{"spawn_default", false}}, "spawn_default"));
      level.roadNodes = writeCountryLanes(zip, dir);
      break;
    case MinimapLevelKind::PictureOnly:
      zip.add(dir + "info.json", infoJson(level.id, {{"spawn_default", false}}, "spawn_default"));
      // Valid objects, yet neither a road nor a spawn sphere, so roadNodes stays 0.
      zip.add(dir + "main/MissionGroup/items.level.json",
              "{\"name\":\"sun\",\"class\":\"ScatterSky\"}\n{\"name\":\"terrain\",\"class\":\"TerrainBlock\"}\n");
      zip.add(dir + "art/desert_flats_minimap.png", encodePng(40, 40, 5));
      zip.add(dir + "minimap_2.jpg", encodeJpeg(40, 40, 6));
      break;
    case MinimapLevelKind::Large:
      zip.add(dir + "info.json", infoJson(level.id,
                                          {{"spawn_default", false}, {"spawn_1", false}, {"spawn_2", false},
                                           {"spawn_3", false}, {"spawn_4", false}},
                                          "spawn_default"));
      level.roadNodes = writeMegaCity(zip, dir);
      break;
  }
  // Entry data is read and the archive written here, so errors from the add() calls above also end
  // up in this result.
  if (auto closed = zip.close(); !closed) return std::unexpected(closed.error());
  return level;
}

}  // namespace varnix::fake
