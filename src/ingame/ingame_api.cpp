/*
 * Answers the pause pages' requests and turns their posted commands into messages for the running
 * game. A POST passes from handleIngame to commandArgs, which checks it against the command table
 * and builds a fresh argument object; ingameSend then hands that on. Commands that leave the menu
 * also mark it closed and move the windows on a detached thread. Successful requests, posted or
 * not, end with the same state object from ingameAnswer.
 */
#include "ingame/ingame_api.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/json_record.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ingame_state.hpp"
#include "launch/game_state.hpp"
#include "launch/lua_builders.hpp"

namespace varnix {

namespace {

// The JSON types an argument may have. Scalar is the widest: bool, text or finite number, but no
// array or object.
enum class Kind { Bool, Number, Text, TextOrNumber, Scalar };

struct ArgRule {
  std::string_view key;
  Kind kind;
  bool required = false;
};

struct CommandRule {
  std::string_view name;
  std::vector<ArgRule> args;
  bool closesMenu = false;  // the launcher hides the pause window afterwards
};

// Built once, on the first call, and kept for the life of the program, so pointers to its entries
// stay valid. A command with an empty argument list is still accepted with extra keys, but they
// are dropped. New commands need an entry here, or findCommand refuses them.
const std::vector<CommandRule>& commandTable() {
  static const std::vector<CommandRule> t = {
      {"resume", {}, true},
      {"pause", {}},
      {"menu", {}},
      {"reset", {}, true},
      {"road", {}, true},
      {"repair", {}},
      {"bigmap", {}, true},
      {"photomode", {}, true},
      {"replay", {}, true},
      {"hudapps", {}, true},
      {"tuning", {}, true},
      {"vehsave", {}, true},
      {"mirrors", {}, true},
      {"vehcfg", {{"tab", Kind::Text}}, true},
      {"split", {{"exit", Kind::Bool}}, true},
      {"display",
       {{"monitor", Kind::TextOrNumber}, {"mode", Kind::TextOrNumber}, {"res", Kind::Text},
        {"hz", Kind::TextOrNumber}}},
      {"vr", {{"center", Kind::Bool}, {"on", Kind::Bool}}},
      {"options", {{"cat", Kind::Text}}, true},
      {"env", {}},  // checked on its own: the launch's environment rules
      {"set", {{"key", Kind::Text, true}, {"value", Kind::Scalar, true}}},
      {"hud", {}},
      {"vehicle", {{"model", Kind::Text}, {"config", Kind::Text}}, true},
      {"spawnnew", {{"model", Kind::Text}, {"config", Kind::Text}}, true},
      {"traffic",
       {{"amount", Kind::Number}, {"police", Kind::Number}, {"parked", Kind::Number}, {"mods", Kind::Bool},
        {"simple", Kind::Bool}},
       true},
      {"radial", {}, true},
      {"openurl", {{"key", Kind::Text, true}}},
      {"speed", {{"value", Kind::Number, true}}},
      {"quit", {}},
      {"diag", {}},
  };
  return t;
}

// The count must match the list. Too many names for it fail to compile; too few leave blank
// entries at the end, which knownGameSetting would match against a blank key.
constexpr std::array<std::string_view, 94> kGameSettings = {
    "uiUnits", "showNavigationArrows", "showMissionMarkers", "defaultGearboxBehavior", "absBehavior",
    "escBehavior", "autoClutch", "autoThrottle", "gearboxSafety", "startThermalsPreHeated",
    "startBrakeThermalsPreHeated", "steeringAutocenterEnabled", "steeringSlowdownEnabled",
    "steeringLimitEnabled", "steeringUndersteerReductionEnabled", "steeringStabilizationEnabled",
    "cameraDriverFov", "cameraDriverPhysics", "cameraDriverLookAheadAngle", "cameraDriverAutocenter",
    "cameraOrbitMaxDynamicFov", "cameraCollision", "enableCrashCam", "AudioMasterVol", "AudioMusicVol",
    "AudioUiVol", "AudioEnvironmentVol", "AudioPowerVol", "AudioForcedInductionVol", "AudioTransmissionVol",
    "AudioSurfaceVol", "AudioCollisionVol", "AudioAeroVol", "PostFXMotionBlurEnabled", "PostFXDOFGeneralEnabled",
    "PostFXSSAOGeneralEnabled", "GraphicDynReflectionQuality", "GraphicDynMirrorsQuality", "PostFXSSRQuality",
    "GraphicAntialiasType", "GraphicUpscalingQuality", "GraphicUpscalingSharpness", "vsync", "fpsLimitEnabled",
    "fpsLimit", "trafficAmount", "showNavigationGroundmarkers", "enableSmartRecovery", "trafficLoadForFreeroam",
    "enableGasStationsInFreeroam", "enableDragRaceInFreeroam", "enableDriftInFreeroam", "enableTaxiInFreeroam",
    "disableDynamicCollision", "pauseGameOnInstability", "cameraDriverStableHorizon", "cameraOrbitFovModifier",
    "AudioSuspensionVol", "vehicleShadowEnabled", "PostFXMotionBlurStrength", "GraphicGrassDensity",
    "GraphicEVCompensation", "GraphicHDREnabled", "GraphicHDRPaperWhiteNits", "GraphicHDRPeakWhiteNits",
    "PostFXMotionBlurPlayerVehicle", "GraphicOverallQuality", "GraphicMeshQuality", "GraphicTextureQuality",
    "GraphicLightingQuality", "GraphicShadowsQuality", "GraphicClusteredQuality", "GraphicCloudsQuality",
    "PostFXScreenSpaceShadowsEnabled", "PostFXSpecularOcclusionEnabled", "PostFXSSAOGeneralQuality",
    "fpsLimitBackgroundEnabled", "fpsLimitBackground", "openXRresolutionScale", "openXRsnapTurnDriver",
    "openXRhorizonLockDriver", "openXRsnapTurnUnicycle", "openXRsnapTurnUnicycleDegrees", "openXRfreeCenter",
    "openXRuseControllers", "openXRuiEnabled", "openXRuiMode", "openXRuiCurve", "openXRuiDepth", "openXRuiWidth",
    "openXRuiHeight", "openXRwindowViewMode", "openXRhandPoseMultiplier", "openXRhandPoseDirectionDegrees",
};

// Names the environment's "reset" list may hold.
constexpr std::array<std::string_view, 12> kEnvResetNames = {
    "clouds", "fog", "sky", "wind", "rain", "snow", "gravity", "time", "temp", "tempAvg", "tempMin", "tempMax",
};

// Numbers must also be finite, so infinity and NaN never reach the game's arguments.
bool fits(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::Bool: return v.isBool();
    case Kind::Number: return v.isNumber() && std::isfinite(v.asDouble());
    case Kind::Text: return v.isString();
    case Kind::TextOrNumber: return v.isString() || (v.isNumber() && std::isfinite(v.asDouble()));
    case Kind::Scalar: return v.isBool() || v.isString() || (v.isNumber() && std::isfinite(v.asDouble()));
  }
  return false;
}

// Unlike the table check, this drops unusable entries silently instead of refusing the command:
// "play" with the number 1 is left out and the other entries still go through.
Json envArgs(const Json& args) {
  Json out = Json::object();
  for (const auto& [key, value] : args.members()) {
    if (key == "play") {
      if (value.isBool()) out.set(key, value);
    } else if (key == "reset") {
      Json names = Json::array();
      for (const Json& n : value.items()) {
        if (!n.isString()) continue;
        for (std::string_view known : kEnvResetNames) {
          // The known names are all different, so one listed name is pushed at most once; a name
          // sent twice stays in the list twice.
          if (n.asString() == known) names.push(n);
        }
      }
      // An empty array is kept as an empty list, while a "reset" of another type is left out.
      if (value.isArray()) out.set(key, std::move(names));
    } else if (value.isNumber()) {
      // The launch's own clamping: both ways into the game share one range table.
      if (auto v = envValueClamped(key, value)) out.set(key, Json(*v));
    }
  }
  return out;
}

const CommandRule* findCommand(std::string_view name, bool debug) {
  // Without debug mode "diag" looks like an unknown command, so the caller gets the same error
  // text as for a misspelt name.
  if (name == "diag" && !debug) return nullptr;
  for (const CommandRule& c : commandTable()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool debugOn() {
  const auto& seam = subsystems().debugEnabled;
  // The hook may be unset, which counts as debug off.
  return seam && seam();
}

Json ingameAnswer() {
  Json out = Json::object();
  out.set("ingame", toJson(getIngameState()));
  out.set("game", toJson(getGameState()));
  out.set("pauseWindow", ingameWindowOps().pauseWindowReady());
  return out;
}

}  // namespace

bool knownGameSetting(std::string_view key) {
  for (std::string_view k : kGameSettings) {
    if (k == key) return true;
  }
  return false;
}

std::expected<Json, std::string> commandArgs(const std::string& cmd, const Json& args, bool debug) {
  const CommandRule* rule = findCommand(cmd, debug);
  if (!rule) return std::unexpected(std::string("unbekannter Befehl"));
  // Must come before the general loop: the table gives "env" no arguments, so the loop would
  // return an empty object for it.
  if (cmd == "env") return envArgs(args);
  Json out = Json::object();
  for (const ArgRule& a : rule->args) {
    const Json* v = args.find(a.key);
    // A null value counts as not sent: an error for a required argument, otherwise skipped without
    // a type check.
    if (!v || v->isNull()) {
      if (a.required) return std::unexpected("fehlender Wert: " + std::string(a.key));
      continue;
    }
    if (!fits(*v, a.kind)) return std::unexpected("ungültiger Wert für " + std::string(a.key));
    // Copies just the keys named in the rule, which is what keeps other posted keys out of the
    // result.
    out.set(a.key, *v);
  }
  // The rule makes "key" a required text, so by now it is known to be a string.
  if (cmd == "set" && !knownGameSetting(out["key"].asString())) {
    return std::unexpected(std::string("unbekannte Einstellung"));
  }
  if (cmd == "vehicle" || cmd == "spawnnew") {
    const std::string model = out["model"].asString();
    const std::string config = out["config"].asString();
    // Model "a" with config "b" becomes "vehicles/a/b.pc". A config that already holds a "/" is
    // taken as a path and stays as sent, as does one without a model, since the folder is then
    // unknown.
    if (!model.empty() && !config.empty() && config.find('/') == std::string::npos) {
      out.set("config", "vehicles/" + model + "/" + config + ".pc");
    }
  }
  return out;
}

// Methods other than POST just read the state. For a POST, the checks run from the outer shape
// inwards and each failure answers 400 before anything is sent to the game; a failed send answers
// 500.
void handleIngame(const Request& req, Response& res) {
  if (req.method != "POST") return writeJSON(res, ingameAnswer());
  auto body = Json::parse(req.body);
  if (!body || !body->isObject()) return jsonErr(res, 400, "ungültige Anfrage");
  const Json* cmdJ = body->find("cmd");
  const Json* argsJ = body->find("args");
  if (!cmdJ || !cmdJ->isString()) return jsonErr(res, 400, "unbekannter Befehl");
  if (argsJ && !argsJ->isNull() && !argsJ->isObject()) return jsonErr(res, 400, "ungültige Anfrage");
  const std::string cmd = cmdJ->asString();
  // Missing and null args both become an empty object, so commands without required values can be
  // posted with "cmd" alone.
  auto args = commandArgs(cmd, argsJ ? *argsJ : Json::object(), debugOn());
  if (!args) return jsonErr(res, 400, args.error());
  // Sending comes before the window changes, so after a failure the menu is still marked open and
  // its window stays.
  if (auto sent = ingameSend(cmd, *args); !sent) return jsonErr(res, 500, sent.error());

  if (cmd == "quit") {
    markMenuClosed();
    // Quitting hides the pause window without bringing the game to the front, unlike the branch
    // below. The thread keeps the answer from waiting for the window call.
    std::thread([] { ingameWindowOps().hidePauseWindow(); }).detach();
  } else if (findCommand(cmd, true)->closesMenu) {
    // Marked before the answer is built, so the page sees the menu as closed although its window
    // is hidden about 120 ms later.
    markMenuClosed();
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      hidePauseOrShowGame();
    }).detach();
  }
  writeJSON(res, ingameAnswer());
}

}  // namespace varnix
