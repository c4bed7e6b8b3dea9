/*
 * Answers the settings and status requests with JSON. A posted change is parsed, merged into the
 * live record under the store's lock and saved; copies from before and after it then decide which
 * subsystems have to catch up. The settings answer is built from the stored record with its keys
 * blanked. The status answer gathers the catalogue's state, the detected paths and the way the
 * game would start.
 */
#include "core/settings_api.hpp"

#include <thread>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "core/guard.hpp"
#include "core/paths.hpp"
#include "core/subsystems.hpp"
#include "platform/game_start.hpp"

namespace varnix {

namespace {

// The thread gets its own copy of the function, so the caller's reference need not outlive the
// call. An empty seam is skipped, and the request does not wait for the work.
void inBackground(const std::function<void()>& seam) {
  if (seam) std::thread(seam).detach();
}

}  // namespace

void runSettingsFollowUps(const Settings& before, const Settings& after) {
  const auto& s = subsystems();
  if (before.PerfMode != after.PerfMode) inBackground(s.perfSettingsSync);
  if (before.NoInGameMenu != after.NoInGameMenu || before.VROnStart != after.VROnStart ||
      before.Accent != after.Accent) {
    inBackground(s.installMenuLoader);
  }
  // A changed path takes precedence: if the language changed as well, only the catalogue reload is
  // called.
  if (before.GamePath != after.GamePath || before.UserPath != after.UserPath) {
    callSeam(s.reloadCatalogue);  // marks the catalogue stale at once, loads in the background
  } else if (before.Language != after.Language) {
    callSeam(s.reloadTranslations);
  }
}

Json settingsAnswer(const Settings& s) {
  // Stored secrets never leave the launcher: any local program can read this
  // answer. The pages learn only whether a key is stored.
  Settings shown = s;
  shown.BeamMPAuthKey.clear();
  shown.BeamMPAutoKey.clear();
  Json out = toJson(shown);
  // Taken from the original record, because the keys in the copy are already empty.
  out.set("hasAuthKey", !s.BeamMPAuthKey.empty());
  out.set("hasAutoKey", !s.BeamMPAutoKey.empty());
  return out;
}

void handleSettings(const Request& req, Response& res) {
  if (req.method == "POST") {
    if (req.body.size() > kMaxSettingsBody) return jsonErr(res, 413, "Die Einstellungen sind zu groß.");
    auto posted = Json::parse(req.body);
    if (!posted) return jsonErr(res, 400, posted.error());
    // An array, a number or a string is turned away here; null goes on to the merge like an
    // object.
    if (!posted->isObject() && !posted->isNull()) {
      return jsonErr(res, 400, "Die Einstellungen müssen ein JSON-Objekt sein.");
    }
    std::string error;
    Settings before, after;
    // Both copies are taken under the store's lock, so they differ by this change alone, even when
    // another request updates at the same time. If the merge fails, for instance on text posted
    // for uiScale, the live record stays as it was and the error leaves through the captured
    // string.
    updateSettings([&](Settings& live) {
      before = live;
      auto merged = mergeSettings(live, *posted);
      if (!merged) {
        error = merged.error();
        return;
      }
      live = std::move(*merged);
      after = live;
    });
    if (!error.empty()) return jsonErr(res, 400, error);
    // Runs after the update has returned and released the lock, so a follow-up can read the
    // settings without a deadlock.
    runSettingsFollowUps(before, after);
  }
  writeJSON(res, settingsAnswer(getSettings()));
}

void handleStatus(const Request&, Response& res) {
  const CatalogueStatus cat = catalogueStatus();
  const std::string user = userPath();
  const std::string beammp = detectBeamMP();
  Json status = Json::object();
  status.set("appVersion", kAppVersion);
  status.set("beammpFound", !beammp.empty());
  status.set("beammpPath", beammp);
  status.set("cacheDir", cacheDir().string());
  status.set("error", cat.error);
  status.set("gameFound", !cat.gamePath.empty());
  status.set("gamePath", cat.gamePath);
  // How a start will run: "native", "steam" or "steam-flatpak" (through Steam's
  // Proton); "" with the reason in gameStartError when it cannot.
  std::string startKind, startError;
  // Without a game path both strings stay empty; otherwise the outcome fills either the kind or
  // the error.
  if (!cat.gamePath.empty()) {
    auto how = platform::gameStart(gameExePath(cat.gamePath));
    if (how) startKind = how->kind;
    else startError = how.error();
  }
  status.set("gameStart", startKind);
  status.set("gameStartError", startError);
  status.set("levels", cat.levels);
  status.set("loaded", cat.loaded);
  status.set("loading", cat.loading);
  status.set("userPath", user);
  status.set("vehicles", cat.vehicles);
  status.set("version", cat.version);
  writeJSON(res, status);
}

}  // namespace varnix
