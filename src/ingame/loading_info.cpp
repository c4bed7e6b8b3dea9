// loading.json: what the in-game loading page shows of the current start.
#include <shared_mutex>

#include "catalogue/gamedata.hpp"
#include "catalogue/pretty_id.hpp"
#include "core/json_record.hpp"
#include "core/settings.hpp"
#include "ingame/bridge.hpp"
#include "ingame/overlay_files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// The index is keyed by lower-case id, so the spelling of the case does not matter. The pointer
// leads into g and may be used only while the caller holds the data's lock.
const Level* findLevel(const GameData& g, const std::string& id) {
  auto it = g.levelBy.find(lowerAscii(id));
  return it == g.levelBy.end() ? nullptr : &g.Levels[it->second];
}

const Vehicle* findVehicle(const GameData& g, const std::string& model) {
  auto it = g.vehBy.find(lowerAscii(model));
  return it == g.vehBy.end() ? nullptr : &g.Vehicles[it->second];
}

}  // namespace

bool loadingScreenOn(const Json& game) {
  const std::string& mode = game["mode"].asString();
  const bool withoutLevel = game["level"].asString().empty();
  // Off only for "mp" or "career" with no level and no mpJoin: career without a level gives false,
  // while the same with a level, or mp with mpJoin set, gives true.
  return !((mode == "mp" || mode == "career") && withoutLevel && !game["mpJoin"].asBool());
}

// Works purely on its arguments and takes no lock; the caller must keep g from changing meanwhile.
// Unknown levels or vehicles just leave out their keys.
Json loadingInfo(const Json& game, const Settings& s, const GameData& g) {
  Json o = Json::object();
  for (const char* key : {"mode", "server", "level", "model", "config"}) o.set(key, game[key].asString());
  o.set("accent", s.Accent);
  o.set("language", s.Language);
  o.set("animations", s.Animations);
  o.set("time", Json(static_cast<long long>(s.EnvTime)));
  o.set("weather", s.EnvWeather);

  if (const Level* l = findLevel(g, game["level"].asString())) {
    const std::string title = translateOrEmpty(g.tr, l->TitleKey);
    // Without a translated title, a readable form of the id is used, so a level that was found has
    // a title key.
    o.set("levelTitle", title.empty() ? prettyID(l->ID) : title);
    if (!l->Previews.empty()) o.set("levelPreviews", toJson(l->Previews));
  }
  const std::string& model = game["model"].asString();
  if (const Vehicle* v = findVehicle(g, model)) {
    const std::string name = translateOrEmpty(g.tr, v->NameKey);
    o.set("vehicleName", name.empty() ? prettyID(v->Model) : name);
    o.set("brand", v->Brand);
    const VConfig* config = nullptr;
    for (const VConfig& c : v->Configs) {
      // Compared exactly, unlike the model, which is looked up in lower case.
      if (c.ID == game["config"].asString()) {
        config = &c;
        break;
      }
    }
    std::string img = v->Preview;
    // The configuration's own picture wins; the vehicle's stands in when there is none.
    if (config && !config->Preview.empty()) img = config->Preview;
    o.set("vehicleImg", img);
    if (config) {
      const std::string configName = translateOrEmpty(g.tr, config->NameKey);
      // No fallback name here: an untranslated configuration leaves the key out, and so does a
      // power of zero or less.
      if (!configName.empty()) o.set("configName", configName);
      if (config->Power > 0) o.set("power", config->Power);
    }
    // The same name as the preview made for data.json (the vehicle's archive).
    if (!v->Mod.empty() && !img.empty() && !v->Zip.empty()) {
      o.set("vehicleThumb", "thumbs/" + overlayThumbName(v->Zip, img));
    }
  }
  return o;
}

void writeLoadingInfo(const Json& game) {
  const std::string dir = overlayDir();
  const Settings s = getSettings();
  if (dir.empty() || s.NoInGameMenu) return;
  std::string text;
  {
    const GameData& g = gameData();
    // Held until the JSON is finished as text, because loadingInfo follows pointers into the
    // shared data. The file writes come after it is released.
    std::shared_lock lock(g.mu);
    text = loadingInfo(game, s, g).dump();
  }
  installOverlayFile(fs::path(dir) / "loading.json", text);
  const std::string bridge = ingameDir();
  // The switch for the loading screen is written last, after the details it is to show.
  if (bridge.empty()) return;
  (void)igWriteFile((fs::path(bridge) / "vrnx_loading.json").string(),
                    loadingScreenOn(game) ? R"({"on":true})" : R"({"on":false})");
}

}  // namespace varnix
