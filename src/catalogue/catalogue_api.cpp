/*
 * Turns the loaded catalogue into JSON for the window and sends pictures and game files. The lists
 * are built from GameData under its read lock, with texts translated on the way. Picture requests
 * are resolved to an archive path and an entry name, which servePicture passes on as a thumbnail
 * or as the whole file. waitLoaded takes the same lock, so it has to be called before a function
 * locks the data itself.
 */
#include "catalogue/catalogue_api.hpp"

#include <re2/re2.h>

#include <charconv>
#include <mutex>
#include <thread>

#include "catalogue/archive.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/pretty_id.hpp"
#include "catalogue/thumb.hpp"
#include "catalogue/thumb_cache.hpp"
#include "core/files.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/static_files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// The whole text must be a number: "12px" leaves characters over and a number too large for int
// sets an error, so both give 0, as does empty text. Callers can't tell these from a real 0.
int intParam(const Request& req, std::string_view name) {
  const std::string text = req.param(name);
  int value = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || p != text.data() + text.size()) return 0;
  return value;
}

// The first non-empty translation of the keys, "" when none.
std::string firstTor(const Translations& tr, const std::string& key, const std::string& fallbackKey) {
  std::string t = translateOrEmpty(tr, key);
  return t.empty() ? translateOrEmpty(tr, fallbackKey) : t;
}

Json levelObject(const Level& l, const Translations& tr) {
  // The level's own keys are tried first, then keys built from its ID. For a level "foo" the
  // fallback for the biome is "levels.foo.info.biome".
  const std::string base = "levels." + l.ID + ".info.";
  Json o = Json::object();
  o.set("authors", l.Authors);
  o.set("aux", l.Aux);
  o.set("biome", firstTor(tr, l.Biome, base + "biome"));
  o.set("desc", firstTor(tr, l.DescKey, base + "description"));
  o.set("features", firstTor(tr, l.Features, base + "features"));
  o.set("id", l.ID);
  o.set("mod", l.Mod);
  // A level without previews gets a default Json value here, not an empty array, so a reader of
  // the list must handle both. Configs of a vehicle follow the same rule.
  o.set("previewPaths", l.Previews.empty() ? Json() : toJson(l.Previews));
  o.set("previews", l.Previews.size());
  o.set("roads", firstTor(tr, l.Roads, base + "roads"));
  o.set("size", toJson(l.Size));
  o.set("spawns", l.SpawnPoints.size());
  o.set("suitable", firstTor(tr, l.SuitableFor, base + "suitablefor"));
  std::string title = translateOrEmpty(tr, l.TitleKey);
  // The title has no second key: without a translation it is made from the ID, so it doesn't stay
  // empty just because a text is missing.
  o.set("title", title.empty() ? prettyID(l.ID) : title);
  return o;
}

Json configObject(const VConfig& c, const Translations& tr) {
  Json o = Json::object();
  o.set("accel", c.Accel);
  o.set("desc", translateOrEmpty(tr, c.DescKey));
  o.set("drivetrain", c.Drivetrain);
  o.set("fuel", c.Fuel);
  o.set("id", c.ID);
  o.set("img", !c.Preview.empty());
  o.set("imgPath", c.Preview);
  o.set("induction", c.Induction);
  std::string name = translateOrEmpty(tr, c.NameKey);
  o.set("name", name.empty() ? prettyID(c.ID) : name);
  o.set("power", c.Power);
  o.set("topSpeed", c.TopSpeed);
  o.set("torque", c.Torque);
  o.set("transmission", c.Transmission);
  o.set("type", c.ConfigType);
  o.set("value", c.Value);
  o.set("weight", c.Weight);
  o.set("yearMax", c.YearMax);
  o.set("yearMin", c.YearMin);
  return o;
}

Json vehicleObject(const Vehicle& v, const Translations& tr) {
  Json o = Json::object();
  o.set("body", v.BodyStyle);
  o.set("brand", v.Brand);
  // Stays a default Json value unless there is at least one configuration.
  Json configs;
  if (!v.Configs.empty()) {
    configs = Json::array();
    for (const auto& c : v.Configs) configs.push(configObject(c, tr));
  }
  o.set("configs", std::move(configs));
  o.set("country", v.Country);
  o.set("defaultConfig", v.DefaultConfig);
  o.set("desc", translateOrEmpty(tr, v.DescKey));
  o.set("img", !v.Preview.empty());
  o.set("imgPath", v.Preview);
  o.set("mod", v.Mod);
  o.set("model", v.Model);
  std::string name = translateOrEmpty(tr, v.NameKey);
  o.set("name", name.empty() ? prettyID(v.Model) : name);
  o.set("type", v.Type);
  return o;
}

// A picture of an archive: whole with a day's caching, or as a thumbnail.
void servePicture(const Request& req, Response& res, const std::string& zip, const std::string& entry) {
  const int w = intParam(req, "w");
  // A missing, unreadable, zero or negative width asks for the whole picture.
  if (w < 1) return serveZipEntry(res, req, zip, entry, 86400);
  serveZipThumb(res, req, zip, entry, w);  // falls back to the full picture itself
}

bool allowedGameFile(const std::string& rel) {
  static const char* kExts[] = {".ttf", ".otf", ".svg", ".png", ".jpg", ".ico", ".woff", ".woff2"};
  // Cuts to the last path part first, so a dot in a folder name is not taken for an extension:
  // "ui/a.png/file" has none and is refused.
  const std::string last = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = lowerAscii(last.substr(dot));
  if (std::find(std::begin(kExts), std::end(kExts), ext) == std::end(kExts)) return false;
  // Outside "ui/" a single icon at the top of the game folder is allowed. The extension test was
  // made in lower case, but this comparison is exact.
  if (!rel.starts_with("ui/") && rel != "icon-beamng.ico") return false;
  // On Windows a backslash separates folders and a colon can name a drive, so neither may appear
  // in a path that is expected to use slashes.
  return rel.find('\\') == std::string::npos && rel.find(':') == std::string::npos;
}

}  // namespace

Json levelsData() {
  waitLoaded();
  const bool showAux = getSettings().ShowAux;
  const GameData& g = gameData();
  // Held until the list is complete, because the loop refers to levels and translations inside the
  // shared data.
  std::shared_lock lock(g.mu);
  Json list = Json::array();
  for (const auto& l : g.Levels) {
    if (l.Aux && !showAux) continue;
    list.push(levelObject(l, g.tr));
  }
  return list;
}

Json vehiclesData() {
  waitLoaded();
  const GameData& g = gameData();
  std::shared_lock lock(g.mu);
  Json list = Json::array();
  for (const auto& v : g.Vehicles) list.push(vehicleObject(v, g.tr));
  return list;
}

void serveZipEntry(Response& res, const Request& req, const std::string& zip, const std::string& entry, int seconds) {
  auto archive = OpenArchive(zip);
  // The entry pointer leads into the archive, so "archive" must stay in scope for as long as it is
  // used. A failed open and an unknown entry both answer 404, while an entry that is found but
  // cannot be read answers 500.
  const ZipEntry* e = archive ? (*archive)->find(entry) : nullptr;
  if (!e) return writeNotFound(res);
  // Pictures, icons and fonts: small enough to be sent whole.
  auto bytes = readZipFile(**archive, *e, kMetadataReadLimit);
  if (!bytes) return writeText(res, 500, bytes.error());
  const std::string last = entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
  std::string type = last.find('.') == std::string::npos ? "" : contentTypeFor(lowerAscii(last), "");
  // Names without a dot, unrecognised types and plain text are sent as a generic byte stream.
  if (type.empty() || type == "text/plain; charset=utf-8" || last.rfind('.') == std::string::npos) {
    type = "application/octet-stream";
  }
  res.headers.set("Content-Type", type);
  res.headers.set("Cache-Control", "max-age=" + std::to_string(seconds));
  serveContent(req, res, last, std::move(*bytes));
}

void handleLevels(const Request&, Response& res) { writeJSON(res, levelsData()); }
void handleVehicles(const Request&, Response& res) { writeJSON(res, vehiclesData()); }

void handleLevelImg(const Request& req, Response& res) {
  waitLoaded();
  auto level = gameData().level(req.param("id"));
  if (!level || level->Previews.empty()) return writeNotFound(res);
  int i = intParam(req, "i");
  // An index out of range selects the first picture. With three previews, 2 gives the third while
  // 3 and -1 give the first.
  if (i < 0 || static_cast<size_t>(i) >= level->Previews.size()) i = 0;
  servePicture(req, res, level->Zip, level->Previews[static_cast<size_t>(i)]);
}

void handleVehImg(const Request& req, Response& res) {
  waitLoaded();
  auto vehicle = gameData().vehicle(req.param("m"));
  if (!vehicle) return writeNotFound(res);
  std::string picture = vehicle->Preview;
  std::string zip = vehicle->Zip;
  const std::string wanted = lowerAscii(req.param("c"));
  for (const auto& c : vehicle->Configs) {
    // The picture and its archive change together, since a configuration may come from another zip
    // than its vehicle. A configuration without a preview leaves the vehicle's own picture in
    // place.
    if (lowerAscii(c.ID) == wanted && !c.Preview.empty()) {
      picture = c.Preview;
      if (!c.Zip.empty()) zip = c.Zip;
      break;
    }
  }
  if (picture.empty()) return writeNotFound(res);
  servePicture(req, res, zip, picture);
}

void handleLogo(const Request&, Response& res) {
  waitLoaded();
  const std::string game = catalogueStatus().gamePath;
  Json logos = Json::object();
  auto text = readFile(fs::path(game) / "ui" / "images" / "logos.svg");
  // Without a game folder the path above is relative to the working directory, so whatever was
  // read there is ignored. With no folder or no file the answer is an empty object.
  if (!game.empty() && text) {
    // (?s) lets the dot match line breaks, and the lazy group stops at the first closing tag. An
    // id of "svg-bng-abc" becomes the key "abc" with the markup inside the group as its value.
    static const RE2 pattern(R"re((?s)<g id="svg-bng-([a-z-]+)">(.*?)</g>)re");
    re2::StringPiece input(*text);
    std::string name, inner;
    while (RE2::FindAndConsume(&input, pattern, &name, &inner)) logos.set(name, inner);
  }
  writeJSON(res, logos);
}

void handleGameFile(const Request& req, Response& res) {
  // Takes off the "/game" prefix and then the leading slash: "/game/ui/a.png" becomes "ui/a.png".
  // The request path must be at least as long as the prefix, or substr throws.
  const std::string rel = cleanURLPath(std::string_view(req.path).substr(std::string_view("/game").size())).substr(1);
  const std::string game = catalogueStatus().gamePath;
  if (game.empty() || hasControlCharacter(rel) || !allowedGameFile(rel)) return writeNotFound(res);
  // A link inside the game folder must not lead out of it, and is judged by
  // the name of what it leads to: a "x.png" link to a script is no picture.
  std::error_code ec;
  const fs::path root = fs::canonical(game, ec);
  if (ec) return writeNotFound(res);
  const fs::path file = fs::canonical(root / rel, ec);
  if (ec || !fs::is_regular_file(file, ec)) return writeNotFound(res);
  // The closing slash matters: without it a neighbouring folder such as "/g/drive2" would pass as
  // lying inside "/g/drive".
  const std::string rootText = root.string() + "/";
  if (!file.string().starts_with(rootText)) return writeNotFound(res);
  if (!allowedGameFile(file.string().substr(rootText.size()))) return writeNotFound(res);
  auto bytes = readFile(file);
  if (!bytes) return writeNotFound(res);
  res.headers.set("Cache-Control", "max-age=604800");
  serveContent(req, res, rel, std::move(*bytes));
}

void handleClearCache(const Request&, Response& res) {
  const fs::path dir = cacheDir();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Removal has its own error code, so an entry that can't be deleted doesn't end the loop,
    // which watches the iterator's code.
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
  forgetThumbFolders();
  cacheDir();
  Json ok = Json::object();
  ok.set("ok", true);
  writeJSON(res, ok);
}

void handleRescan(const Request&, Response& res) {
  std::error_code ec;
  // Must come before the reload, whose thread could otherwise still find the old file. A file that
  // doesn't exist is no error here. The answer is sent without waiting for the load.
  fs::remove(cacheDir() / "meta-m6.json", ec);
  reloadCatalogue();
  Json ok = Json::object();
  ok.set("ok", true);
  writeJSON(res, ok);
}

}  // namespace varnix
