/*
 * Reports and changes ReShade, its add-ons, the DLSS feed file and CAS sharpening in the game's
 * Bin64 folder. Switching a part on or off renames its file with or without ".off", so the disk is
 * the state and is read anew for each answer. handleUpscaler refuses a POST while the game runs,
 * applies the body under upscalerLock(), and answers it like any other method with the current
 * state. applyUpscalerRequest goes through ReShade, add-on, DLSS and FSR in that order and stops
 * at the first error; the steps before it stay done.
 */
#include "tuning/upscaler.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "mods/game_running.hpp"
#include "tuning/gamesettings.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoGameFolder = "Spielordner nicht gefunden";
constexpr const char* kNativeGame = "Das Spiel läuft als Linux-Programm – ReShade und DLSS gibt es dort nicht.";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Looks at the link itself, so a dangling link still counts as a taken name and is not replaced by
// a rename.
bool onDisk(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Renames without ever replacing a file of the target name (a rename on
// Linux would replace it silently).
std::expected<void, std::string> renameNoReplace(const fs::path& from, const fs::path& to) {
  // Check and rename are two steps. handleUpscaler holds upscalerLock() around them, which keeps a
  // second request from getting in between.
  if (onDisk(to)) {
    return std::unexpected(fmt::format("{} und {} liegen beide im Bin64-Ordner – bitte eine der beiden Dateien entfernen.",
                                       from.filename().string(), to.filename().string()));
  }
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    return std::unexpected(fmt::format("{} konnte nicht umbenannt werden: {}", from.filename().string(), ec.message()));
  }
  return {};
}

// An empty folder stays empty, as joining it would give the relative path Bin64, looked up in the
// current directory.
fs::path binFolder(const fs::path& gameFolder) { return gameFolder.empty() ? fs::path() : gameFolder / "Bin64"; }

}  // namespace

// A static inside the function is created on first use, so the lock does not depend on start-up
// order.
std::mutex& upscalerLock() {
  static std::mutex mu;
  return mu;
}

// Decided by the folder of the executable that gameExePath picks. Without a game folder the answer
// is false, and callers test for that case themselves.
bool nativeLinuxGame(const fs::path& gameFolder) {
  if (gameFolder.empty()) return false;
  return fs::path(gameExePath(gameFolder.string())).parent_path().filename() == "BinLinux";
}

std::vector<addonInfo> listAddons(const fs::path& bin) {
  std::vector<addonInfo> addons;
  std::error_code ec;
  // A missing or unreadable folder gives an empty list, not an error.
  for (fs::directory_iterator it(bin, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const std::string low = lower(file);
    addonInfo addon;
    addon.File = file;
    std::string base;
    // The extension is tested in lower case, but names are cut from the original so that later
    // renames find the file.
    if (low.ends_with(".addon64")) {
      addon.Enabled = true;
      base = file;
    } else if (low.ends_with(".addon64.off")) {
      // Cuts ".off"; the 8 characters of ".addon64" go below. "Foo.addon64.off" becomes
      // "Foo.addon64" and then the name "Foo".
      base = file.substr(0, file.size() - 4);
    } else {
      continue;
    }
    addon.Name = base.substr(0, base.size() - 8);
    addons.push_back(std::move(addon));
  }
  // Directory order is unspecified, so the list is sorted to stay stable. The file name decides
  // when an add-on is there both on and off.
  std::sort(addons.begin(), addons.end(), [](const addonInfo& a, const addonInfo& b) {
    return a.Name != b.Name ? a.Name < b.Name : a.File < b.File;
  });
  return addons;
}

std::expected<void, std::string> setReshade(const fs::path& bin, bool on) {
  const fs::path active = bin / "dxgi.dll", off = bin / "dxgi.dll.off";
  // If both files exist, from is found and renameNoReplace reports the clash, whichever way the
  // switch goes.
  const fs::path& from = on ? off : active;
  const fs::path& to = on ? active : off;
  if (!onDisk(from)) return {};  // already as wanted, or not installed
  return renameNoReplace(from, to);
}

std::expected<void, std::string> setAddon(const fs::path& bin, const std::string& requested, bool enabled) {
  // Just the part after the last slash or backslash is used, so the request cannot name a file
  // outside bin.
  const size_t sep = requested.find_last_of("/\\");
  const std::string name = sep == std::string::npos ? requested : requested.substr(sep + 1);
  // The file as found on disk, its letter case kept: an exact name first.
  const std::vector<addonInfo> addons = listAddons(bin);
  const addonInfo* on = nullptr;
  const addonInfo* off = nullptr;
  // The second pass ignores letter case and runs only if the first found nothing: with "Foo" and
  // "foo" both there, asking for "foo" gets the exact one.
  for (bool exact : {true, false}) {
    for (const addonInfo& a : addons) {
      if (exact ? a.Name != name : lower(a.Name) != lower(name)) continue;
      if (a.Enabled && !on) on = &a;
      if (!a.Enabled && !off) off = &a;
    }
    if (on || off) break;
  }
  if (!on && !off) return std::unexpected(fmt::format("Add-on {} nicht gefunden", name));
  if (enabled) {
    // With no disabled file the add-on is already on. If both forms exist, the rename is still
    // tried and fails with the message about the two files.
    if (!off) return {};
    const std::string& f = off->File;
    return renameNoReplace(bin / f, bin / f.substr(0, f.size() - 4));
  }
  if (!on) return {};
  return renameNoReplace(bin / on->File, bin / (on->File + ".off"));
}

Json upscalerState(const fs::path& gameFolder) {
  Json state = Json::object();
  const fs::path bin = binFolder(gameFolder);
  const bool native = nativeLinuxGame(gameFolder);
  state.set("nativeLinux", native);
  // These members are set so that the answer keeps its basic shape; dlss and fsr are left out and
  // Bin64 is not read.
  if (bin.empty() || native) {
    state.set("reshade", false);
    state.set("reshadeInstalled", false);
    state.set("addons", Json::array());
    return state;
  }
  const bool ini = onDisk(bin / "ReShade.ini");
  const bool dxgi = onDisk(bin / "dxgi.dll");
  // dxgi.dll alone is not taken for ReShade; ReShade.ini must be there too. With the ini and
  // dxgi.dll.off, reshade is false and reshadeInstalled true.
  state.set("reshade", ini && dxgi);
  state.set("reshadeInstalled", ini && (dxgi || onDisk(bin / "dxgi.dll.off")));
  Json addons = Json::array();
  for (const addonInfo& a : listAddons(bin)) addons.push(toJson(a));
  state.set("addons", std::move(addons));
  KVFile kv = readKV(bin / "dlss5-feed.cfg");
  // The dlss member is absent when the file cannot be opened, which differs from an empty object
  // for an empty file.
  if (kv.opened) {
    Json dlss = Json::object();
    for (const auto& [k, v] : kv.values) dlss.set(k, v);
    state.set("dlss", std::move(dlss));
  }
  state.set("fsr", fsrState(bin));
  return state;
}

Json upscalerState() { return upscalerState(tuningGameFolder()); }

std::expected<void, std::string> applyUpscalerRequest(const fs::path& gameFolder, const Json& body) {
  const fs::path bin = binFolder(gameFolder);
  if (bin.empty()) return std::unexpected(std::string(kNoGameFolder));
  const Json* reshade = body.find("reshade");
  const Json* addon = body.find("addon");
  const Json* enabled = body.find("enabled");
  const Json* dlss = body.find("dlss");
  const Json* fsr = body.find("fsr");
  // A member counts only with the right type and, for the add-on and dlss, some content. Anything
  // else is treated as not asked for.
  const bool wantsAddon = addon && addon->isString() && !addon->asString().empty();
  const bool wantsDlss = dlss && dlss->isObject() && !dlss->members().empty();
  const bool wantsFsr = fsr && fsr->isObject();
  const bool wantsReshade = reshade && reshade->isBool();
  // The native build is refused only when a change is asked for; a body without one passes and
  // changes nothing.
  if (nativeLinuxGame(gameFolder) && (wantsReshade || wantsAddon || wantsDlss || wantsFsr)) {
    return std::unexpected(std::string(kNativeGame));
  }
  if (wantsReshade) {
    if (auto r = setReshade(bin, reshade->asBool()); !r) return r;
  }
  if (wantsAddon) {
    // A missing or non-boolean enabled means off.
    const bool on = enabled && enabled->isBool() && enabled->asBool();
    if (auto r = setAddon(bin, addon->asString(), on); !r) return r;
  }
  if (wantsDlss) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [k, v] : dlss->members()) {
      if (v.isString()) values.emplace_back(k, v.asString());
    }
    if (auto r = writeDlssCfg(bin / "dlss5-feed.cfg", values); !r) return r;
  }
  if (wantsFsr) {
    // Fields that are absent or of the wrong type stay unset, and writeFSR leaves their lines
    // alone.
    fsrPatch patch;
    if (const Json* v = fsr->find("enabled"); v && v->isBool()) patch.Enabled = v->asBool();
    if (const Json* v = fsr->find("sharpening"); v && v->isNumber()) patch.Sharpening = v->asDouble();
    if (const Json* v = fsr->find("contrast"); v && v->isNumber()) patch.Contrast = v->asDouble();
    // An empty fsr object ends here, without the error writeFSR gives when CAS is missing.
    if (patch.Enabled || patch.Sharpening || patch.Contrast) {
      if (auto r = writeFSR(bin, patch); !r) return r;
    }
  }
  return {};
}

void handleUpscaler(const Request& req, Response& res) {
  // Looked up once, so the change and the answer concern the same folder.
  const fs::path gameFolder = tuningGameFolder();
  if (req.method == "POST") {
    if (auto running = errGameRunning(); !running) return jsonErr(res, 409, running.error());
    if (gameFolder.empty()) return jsonErr(res, 400, kNoGameFolder);
    // A body that does not decode changes nothing; members of the wrong type are left out.
    const Json body = Json::parse(req.body).value_or(Json::object());
    std::lock_guard lock(upscalerLock());
    if (auto applied = applyUpscalerRequest(gameFolder, body); !applied) {
      logf("upscaler: {}", applied.error());
      return jsonErr(res, 400, applied.error());
    }
  }
  // Read from disk after the change, so the client sees what is really there and not what it asked
  // for.
  writeJSON(res, upscalerState(gameFolder));
}

}  // namespace varnix
