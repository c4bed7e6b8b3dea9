#include "catalogue/minimap_api.hpp"

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_api.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/minimap.hpp"
#include "catalogue/pretty_id.hpp"

namespace varnix {

namespace {

std::string_view withoutPrefix(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix) ? s.substr(prefix.size()) : s;
}

// The spawn point's display name: its translation, else a title made from
// the object name (spawns_harbor_east gives Harbor East).
std::string spawnTitle(const MapSpawn& s) {
  std::string title = gameData().Tor(s.Title);
  if (!title.empty()) return title;
  return prettyID(withoutPrefix(withoutPrefix(s.Object, "spawns_"), "spawn_"));
}

}  // namespace

void handleMinimap(const Request& req, Response& res) {
  waitLoaded();
  auto level = gameData().level(req.param("id"));
  if (!level) return writeNotFound(res);
  auto minimap = buildMinimap(*level);
  if (!minimap) return jsonErr(res, 500, minimap.error());
  for (MapSpawn& s : minimap->Spawns) s.Title = spawnTitle(s);
  writeJSON(res, minimapJson(*minimap));
  // The pages may keep a map for ten minutes (writeJSON forbids caching by default).
  res.headers.set("Cache-Control", "max-age=600");
}

void handleSpawnImg(const Request& req, Response& res) {
  waitLoaded();
  auto level = gameData().level(req.param("id"));
  if (!level) return writeNotFound(res);
  const std::string object = req.param("sp");
  for (const SpawnPoint& sp : level->SpawnPoints) {
    if (sp.Object == object && !sp.Preview.empty()) return serveZipEntry(res, req, level->Zip, sp.Preview, 86400);
  }
  writeNotFound(res);
}

void handleMinimapImg(const Request& req, Response& res) {
  waitLoaded();
  auto level = gameData().level(req.param("id"));
  if (!level) return writeNotFound(res);
  auto minimap = buildMinimap(*level);
  if (!minimap || minimap->Image.empty()) return writeNotFound(res);
  serveZipEntry(res, req, level->Zip, minimap->Image, 86400);
}

}  // namespace varnix
