/*
 * Merges two JSON input maps per device, the game's <id>.json and the player's <id>.diff, into a
 * device list, and writes up to three steering values back into the .diff. handleControls drives
 * both halves: a POST passes through setSteering first, then the reply is built from a fresh
 * listControls, so it shows what is on disk after the write. buildDevice joins the two maps with
 * collectBindings and picks one steering binding. setSteering holds controlsLock from reading the
 * map until the write is done.
 */
#include "tuning/controls.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <shared_mutex>
#include <system_error>

#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/ljson.hpp"
#include "catalogue/pretty_id.hpp"
#include "core/files.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "launch/game_state.hpp"
#include "mods/game_running.hpp"
#include "tuning/gamesettings.hpp"
#include "tuning/json_map.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDeviceNotFound = "Gerät nicht gefunden";
constexpr const char* kNoOwnMap =
    "Für dieses Gerät gibt es noch keine eigene Belegung – bitte einmal im Spiel unter Optionen › Steuerung "
    "einrichten.";
constexpr const char* kNoSteering = "Keine Lenkachse in der Belegung dieses Geräts gefunden.";

// Keys are category ids, values the labels shown. Two ids may share a label: "menu" and
// "menuExtra" both give "Menü", so their bindings sort into one group.
const std::map<std::string, std::string>& categoryLabels() {
  static const std::map<std::string, std::string> labels{
      {"vehicle", "Fahrzeug"},      {"camera", "Kamera"},       {"menu", "Menü"},
      {"general", "Allgemein"},     {"slowmotion", "Zeitlupe"}, {"replay", "Replay"},
      {"gameplay", "Gameplay"},     {"debug", "Debug"},         {"editor", "Editor"},
      {"walking", "Zu Fuß"},        {"menuExtra", "Menü"},      {"vehicle_specific", "Fahrzeugspezifisch"},
      {"bigMap", "Karte"},          {"radialMenu", "Radialmenü"},
  };
  return labels;
}

fs::path inputmapFolder(const fs::path& root) { return root / "settings" / "inputmaps"; }

// The first binding of the map whose action is "steering".
const Json* steeringBinding(const Json& map) {
  // The returned pointer refers into the map, so the map must outlive it. Null means there is no
  // steering binding, also when the map itself is null.
  for (const Json& b : map["bindings"].items()) {
    if (b.isObject() && asStr(b["action"]) == "steering") return &b;
  }
  return nullptr;
}

// A null binding gives a null Json, which toJson uses to leave the field out. A binding without an
// angle still gets the key, with the value null; the two force values appear only when "ffb" is an
// object.
Json steeringOf(const Json* binding) {
  if (!binding) return Json();
  Json steering = Json::object();
  steering.set("control", asStr((*binding)["control"]));
  steering.set("angle", (*binding)["angle"]);
  if (const Json& ffb = (*binding)["ffb"]; ffb.isObject()) {
    steering.set("forceCoef", ffb["forceCoef"]);
    steering.set("smoothing", ffb["smoothing"]);
  }
  return steering;
}

// The name falls back in steps: the one passed in, the player's "name", then the game's
// "displayName". An unreadable map counts as a null Json and adds no bindings.
ctlDevice buildDevice(const fs::path& gameFolder, const fs::path& userFolder, const std::string& id, std::string name,
                      std::string type, const ActionTitles& titles) {
  ctlDevice device;
  device.ID = id;
  device.Type = std::move(type);
  const Json defaults = readInputmap(inputmapFolder(gameFolder) / (id + ".json")).value_or(Json());
  std::optional<Json> difference;
  // An empty user folder would turn the path into a relative one and read from the working
  // directory, so the lookup is skipped.
  if (!userFolder.empty()) difference = readInputmap(inputmapFolder(userFolder) / (id + ".diff"));
  // True only for a .diff that parsed to an object; a damaged one counts as none.
  device.HasDiff = difference.has_value();
  const Json diff = difference.value_or(Json());
  if (name.empty()) name = asStr(diff["name"]);
  if (name.empty()) name = asStr(defaults["displayName"]);
  device.Name = std::move(name);
  device.Bindings = collectBindings(defaults, diff, titles);
  // The player's steering binding replaces the default one as a whole. If it has no angle, the
  // default's angle is not filled in.
  const Json* steering = steeringBinding(diff);
  if (!steering) steering = steeringBinding(defaults);
  device.Steering = steeringOf(steering);
  return device;
}

// The id becomes a file name, so separators, drive prefixes such as "c:x" and every dot are
// refused, which covers ".." as well as "a.b".
bool validDeviceID(const std::string& id) {
  return !id.empty() && id.find_first_of("/\\.:") == std::string::npos;
}

}  // namespace

Json toJson(const ctlDevice& device) {
  Json out = Json::object();
  out.set("id", device.ID);
  out.set("name", device.Name);
  out.set("type", device.Type);
  Json bindings = Json::array();
  for (const ctlBinding& b : device.Bindings) bindings.push(varnix::toJson(b));
  out.set("bindings", std::move(bindings));
  if (!device.Steering.isNull()) out.set("steering", device.Steering);
  out.set("hasDiff", device.HasDiff);
  return out;
}

// The category is the text before the first dot of the middle part, the action the text after its
// last. "ui.inputActions.camera.sub.zoom_in.title" has the middle "camera.sub.zoom_in" and gives
// zoom_in with category camera.
ActionTitles actionTitles(const std::unordered_map<std::string, std::string>& translations) {
  static constexpr std::string_view prefix = "ui.inputActions.", suffix = ".title";
  ActionTitles titles;
  for (const auto& [key, text] : translations) {
    // The length test must come first. "ui.inputActions.title" has 21 characters and matches both
    // prefix (16) and suffix (6) by sharing a dot; the subtraction below would then wrap around.
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix)) continue;
    const std::string middle = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    const size_t first = middle.find('.');
    // A middle part without a dot, such as "single", names no category and is skipped.
    if (first == std::string::npos) continue;
    titles[middle.substr(middle.rfind('.') + 1)] = {text, middle.substr(0, first)};
  }
  return titles;
}

ActionTitles actionTitles() {
  const GameData& data = gameData();
  // The lock covers the whole conversion. The result owns its strings, so nothing refers to the
  // translations once it is released.
  std::shared_lock lock(data.mu);
  return actionTitles(data.tr);
}

// The lenient parser accepts slips such as a trailing comma. Missing and damaged files look the
// same here; setSteering needs to tell them apart and therefore reads with readJSONMapChecked.
std::optional<Json> readInputmap(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return std::nullopt;
  LenientResult parsed = ParseLenient(*text);
  if (!parsed.error.empty() || !parsed.value.isObject()) return std::nullopt;
  return std::move(parsed.value);
}

std::vector<ctlBinding> collectBindings(const Json& defaults, const Json& difference, const ActionTitles& titles) {
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<ctlBinding> list;
  // The player's map goes first, so a default with the same action and control is dropped as a
  // duplicate. With steering/left in both maps, one entry remains and it is Custom; horn/j beside
  // a default horn/h gives two.
  for (const auto& [map, custom] : {std::pair<const Json*, bool>{&difference, true}, {&defaults, false}}) {
    for (const Json& b : (*map)["bindings"].items()) {
      if (!b.isObject()) continue;
      ctlBinding binding;
      binding.Action = asStr(b["action"]);
      binding.Control = asStr(b["control"]);
      if (binding.Action.empty() || binding.Control.empty()) continue;
      if (!seen.insert({binding.Action, binding.Control}).second) continue;
      binding.Custom = custom;
      const auto title = titles.find(binding.Action);
      binding.Title = title != titles.end() ? title->second.first : prettyID(binding.Action);
      // The binding's own "cat" wins over the category from the translations. An id without a
      // label is made readable, "on-foot" becoming "On Foot", and no category at all ends up under
      // "Sonstiges".
      std::string category = asStr(b["cat"]);
      if (category.empty() && title != titles.end()) category = title->second.second;
      const auto label = categoryLabels().find(category);
      binding.Category = label != categoryLabels().end() ? label->second
                         : category.empty()             ? "Sonstiges"
                                                        : prettyID(category);
      list.push_back(std::move(binding));
    }
  }
  // Sorts by the labels shown, not by ids. Being stable, it keeps the player's bindings ahead of
  // defaults with the same category and title.
  std::stable_sort(list.begin(), list.end(), [](const ctlBinding& a, const ctlBinding& b) {
    return a.Category != b.Category ? a.Category < b.Category : a.Title < b.Title;
  });
  return list;
}

// Only a missing game folder is an error. Keyboard and mouse come first even without any map, and
// without a user folder they are the whole list.
std::expected<std::vector<ctlDevice>, std::string> listControls(const fs::path& gameFolder, const fs::path& userFolder,
                                                                const ActionTitles& titles) {
  if (gameFolder.empty()) return std::unexpected(std::string("Spielordner nicht gefunden"));
  std::vector<ctlDevice> devices;
  devices.push_back(buildDevice(gameFolder, userFolder, "keyboard", "Tastatur", "keyboard", titles));
  devices.push_back(buildDevice(gameFolder, userFolder, "mouse", "Maus", "mouse", titles));
  if (userFolder.empty()) return devices;
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads keep a missing folder from throwing: the loop ends and the files
  // found so far are used.
  for (fs::directory_iterator it(inputmapFolder(userFolder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // A directory called "folder.diff" would pass the suffix test below, so directories are
    // dropped here.
    if (it->is_directory(typeError)) continue;
    files.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting keeps the device list the same between calls.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    if (!name.ends_with(".diff")) continue;
    const std::string id = name.substr(0, name.size() - 5);
    // Keyboard and mouse are already listed, and a file named just ".diff" leaves no id.
    if (id == "keyboard" || id == "mouse" || id.empty()) continue;
    // A damaged map still lists its device, as type "controller" and with the game's default name
    // if there is one.
    const Json diff = readInputmap(file).value_or(Json());
    std::string display = asStr(diff["name"]);
    if (display.empty()) display = asStr(diff["displayNames"].items().empty() ? Json() : diff["displayNames"].items()[0]);
    std::string type = asStr(diff["devicetype"]);
    if (type.empty()) type = "controller";
    devices.push_back(buildDevice(gameFolder, userFolder, id, display, type, titles));
  }
  return devices;
}

std::mutex& controlsLock() {
  static std::mutex mu;
  return mu;
}

// Values are judged one by one: one out of range goes into notApplied while the others are still
// stored. Errors are kept for an unusable device, map or file.
std::expected<SteeringResult, std::string> setSteering(const fs::path& userFolder, const std::string& device,
                                                       const SteeringRequest& request) {
  // Only a plain name: the written path stays inside the input-map folder.
  if (!validDeviceID(device) || userFolder.empty()) return std::unexpected(std::string(kDeviceNotFound));
  std::lock_guard lock(controlsLock());
  const fs::path file = inputmapFolder(userFolder) / (device + ".diff");
  auto read = readJSONMapChecked(file);
  // A damaged map is named as such and never overwritten.
  if (!read) return std::unexpected(read.error());
  JSONMap map = std::move(*read);
  // A missing file and a map holding just {} both arrive here as an empty map.
  if (map.empty()) return std::unexpected(std::string(kNoOwnMap));
  // Will point into map, so the edits below change map itself. Map must not be moved, nor its
  // bindings array resized, before the write.
  Json* binding = nullptr;
  auto bindings = map.find("bindings");
  if (bindings != map.end()) {
    for (Json& b : bindings->second.items()) {
      if (b.isObject() && asStr(b["action"]) == "steering") {
        binding = &b;
        break;
      }
    }
  }
  if (!binding) return std::unexpected(std::string(kNoSteering));

  const JSONMap before = map;
  SteeringResult result;
  // Both bounds count as inside: an angle of 90 or 2520 is stored, 60 is not.
  const auto inRange = [](const std::optional<double>& v, double lo, double hi) {
    return v && std::isfinite(*v) && *v >= lo && *v <= hi;
  };
  if (request.angle) {
    if (inRange(request.angle, kAngleMin, kAngleMax)) {
      binding->set("angle", Json(*request.angle));
      result.stored.set("angle", Json(*request.angle));
    } else {
      result.notApplied.push_back("angle");
    }
  }
  // The loop below dereferences find("ffb") without a check, so the object has to exist before it
  // runs.
  if ((request.forceCoef || request.smoothing) && !(*binding)["ffb"].isObject()) binding->set("ffb", Json::object());
  for (const auto& [key, value] : {std::pair{"forceCoef", request.forceCoef}, {"smoothing", request.smoothing}}) {
    if (!value) continue;
    if (inRange(value, kFFBMin, kFFBMax)) {
      binding->find("ffb")->set(key, Json(*value));
      result.stored.set(key, Json(*value));
    } else {
      result.notApplied.push_back(key);
    }
  }
  // A request that changes nothing leaves the file and its backup alone.
  if (map == before) return result;
  if (auto written = writeJSONMap(file, map); !written) return std::unexpected(written.error());
  return result;
}

void handleControls(const Request& req, Response& res) {
  const fs::path gameFolder = tuningGameFolder();
  const fs::path userFolder = userPath();
  Json answer = Json::object();
  if (req.method == "POST") {
    // Checked before the body is read, so a POST during a running game changes nothing and gets a
    // 409.
    if (auto running = errGameRunning(); !running) return jsonErr(res, 409, running.error());
    // Fields that decode are used; a body that does not decode sends none.
    const Json body = Json::parse(req.body).value_or(Json::object());
    SteeringRequest request;
    for (const auto& [key, field] : {std::pair{"angle", &SteeringRequest::angle},
                                     {"forceCoef", &SteeringRequest::forceCoef},
                                     {"smoothing", &SteeringRequest::smoothing}}) {
      // A missing or non-numeric field stays unset, and setSteering leaves the stored value as it
      // is.
      if (const Json* v = body.find(key); v && v->isNumber()) request.*field = v->asDouble();
    }
    // A body without a device gives an empty id, which setSteering refuses, so it ends as a 400.
    auto stored = setSteering(userFolder, asStr(body["device"]), request);
    if (!stored) {
      logf("controls: {}", stored.error());
      return jsonErr(res, 400, stored.error());
    }
    Json notApplied = Json::array();
    for (const std::string& key : stored->notApplied) notApplied.push(key);
    answer.set("stored", std::move(stored->stored));
    answer.set("notApplied", std::move(notApplied));
  }
  auto devices = listControls(gameFolder, userFolder, actionTitles());
  if (!devices) return jsonErr(res, 400, devices.error());
  Json list = Json::array();
  for (const ctlDevice& d : *devices) list.push(toJson(d));
  answer.set("devices", std::move(list));
  const auto& visible = gameDesktop().windowVisible;
  // The callback may be unset; it is tested before the call and then counts as not running.
  answer.set("running", visible && visible());
  writeJSON(res, answer);
}

}  // namespace varnix
