/*
 * Moves costly game settings down by a table of rules and later back up, tracking it all through
 * one record file in the data folder. The presence of that record is the whole state: apply
 * returns early while it exists, restore returns early while it is missing, and sync picks between
 * the two by the PerfMode switch. Apply and restore hold gameSettingsLock() from start to end, so
 * they cannot interleave on the local and cloud files. Apply writes the record before the settings
 * and restore removes it after them, so a failure in between leaves the old values at hand.
 */
#include "tuning/perfsettings.hpp"

#include <algorithm>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "launch/game_state.hpp"
#include "mods/moddb.hpp"
#include "tuning/gamesettings.hpp"
#include "tuning/perf.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

using Rule = PerfTweak::Rule;

// These three builders fill the fields their rule reads and leave the rest empty. The braces
// follow the member order of PerfTweak, so a member added there needs its place in all three.
PerfTweak fixed(std::string setting, Json value, std::string label) {
  return {std::move(setting), Rule::Fixed, std::move(value), 0, {}, {}, std::move(label)};
}
PerfTweak ceiling(std::string setting, double max, std::string label) {
  return {std::move(setting), Rule::Ceiling, {}, max, {}, {}, std::move(label)};
}
PerfTweak mapping(std::string setting, std::vector<std::string> from, std::string to, std::string label) {
  return {std::move(setting), Rule::Mapping, {}, 0, std::move(from), std::move(to), std::move(label)};
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// symlink_status looks at the link itself, so a dangling link counts as present. So does a path
// whose status cannot be read, since its type is then none and not not_found.
bool onDisk(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

}  // namespace

// Built on the first call and kept until the program ends, so a reference to a row stays valid.
const std::vector<PerfTweak>& perfTweaks() {
  static const std::vector<PerfTweak> table{
      fixed("PostFXMotionBlurEnabled", false, "Bewegungsunschärfe aus"),
      fixed("PostFXDOFGeneralEnabled", false, "Tiefenunschärfe aus"),
      ceiling("GraphicDynReflectionDetail", 0.35, "Dynamische Reflexionen: weniger Updates"),
      ceiling("GraphicDynMirrorsDetail", 0.35, "Spiegel: geringere Auflösung"),
      mapping("GraphicDynReflectionQuality", {"Ultra", "High"}, "Normal", "Dynamische Reflexionen auf Normal"),
      mapping("GraphicDynMirrorsQuality", {"Ultra", "High"}, "Normal", "Spiegel auf Normal"),
      mapping("PostFXSSRQuality", {"High", "Medium"}, "Low", "Screen-Space-Reflexionen auf Niedrig"),
      mapping("PostFXSSAOGeneralQuality", {"High", "Ultra"}, "Normal", "SSAO auf Normal"),
      mapping("GraphicShadowsQuality", {"Ultra"}, "High", "Schatten Ultra → Hoch"),
      mapping("GraphicCloudsQuality", {"Ultra", "High"}, "Normal", "Wolken auf Normal"),
      ceiling("GraphicGrassDensity", 0.6, "Gras etwas lichter"),
      fixed("fpsLimitBackgroundEnabled", true, "Im Hintergrund weniger FPS"),
      fixed("fpsLimitBackground", 30, ""),
  };
  return table;
}

fs::path perfSettingsFile(const fs::path& dataFolder) { return dataFolder / "perf-settings.json"; }
fs::path perfSettingsFile() { return perfSettingsFile(dataRoot()); }

// Booleans and texts that parseDecimal refuses give nullopt, which makes a ceiling row leave the
// setting alone.
std::optional<double> numOf(const Json& value) {
  if (value.isNumber()) return value.asDouble();
  if (value.isString()) {
    const NumView n = parseDecimal(value.asString());
    if (n.ok) return n.value;
  }
  return std::nullopt;
}

// nullopt means the setting stays as it is. When present is false, current is not looked at.
std::optional<Json> perfTweakValue(const Json& current, bool present, const PerfTweak& row) {
  switch (row.rule) {
    case Rule::Ceiling: {
      // A missing value may stand for something above the ceiling, so the ceiling is written out.
      if (!present) return Json(row.ceiling);
      // With a ceiling of 0.6, both 0.8 and the text "0.9" become the number 0.6, while 0.5 and
      // "dense" stay.
      const auto n = numOf(current);
      if (n && *n > row.ceiling) return Json(row.ceiling);
      return std::nullopt;
    }
    case Rule::Fixed:
      // Compared as text, so the string "false" already satisfies a row that wants the boolean
      // false.
      if (present && asStr(current) == asStr(row.fixed)) return std::nullopt;
      return row.fixed;
    case Rule::Mapping: {
      if (!present) return std::nullopt;
      // Both sides are lowered first, so "ultra" matches "Ultra". A text outside the list stays:
      // "Low" shadows are not raised to "High".
      const std::string text = lower(asStr(current));
      for (const std::string& from : row.from) {
        if (lower(from) == text) return Json(row.to);
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

PerfSettingsPlaces currentPerfSettingsPlaces() {
  return {dataRoot(), tuningGameFolder(), userPath()};
}

std::expected<int, std::string> perfSettingsApply(const PerfSettingsPlaces& places) {
  std::lock_guard lock(gameSettingsLock());
  const fs::path backupFile = perfSettingsFile(places.dataFolder);
  // A second run would find grass at 0.6, see nothing to change and replace the record by an empty
  // one, losing the player's 0.80.
  if (onDisk(backupFile)) return 0;  // the tweaks are already in force
  const GameSettingsPaths paths = gameSettingsPaths(places.userFolder);
  if (paths.local.empty()) return std::unexpected(std::string(kUserFolderMissing));
  const JSONMap defaults = settingDefaults(places.gameFolder);
  // Both files are read before anything is written, so a damaged one ends the call with no record
  // and no setting changed.
  auto local = readJSONMapChecked(paths.local);
  if (!local) return std::unexpected(local.error());
  auto cloud = readJSONMapChecked(paths.cloud);
  if (!cloud) return std::unexpected(cloud.error());

  // saved, changed and files share one index: 0 is the local file, 1 the cloud file.
  Json saved[2] = {Json::object(), Json::object()};  // local, cloud
  bool changed[2] = {false, false};
  JSONMap* files[2] = {&*local, &*cloud};
  int count = 0;
  for (const PerfTweak& row : perfTweaks()) {
    // The file is chosen by the setting's kind in the defaults, then by which file already holds
    // it. A name in neither is skipped when defaults were read, and goes to the local file when
    // there are none.
    int which = 0;
    const auto def = defaults.find(row.setting);
    if (def != defaults.end()) {
      const std::string kind = storageKind(def->second);
      if (kind == "discard") continue;
      which = kind == "cloud" ? 1 : 0;
    } else if (local->contains(row.setting)) {
      which = 0;
    } else if (cloud->contains(row.setting)) {
      which = 1;
    } else if (!defaults.empty()) {
      continue;
    }
    JSONMap& file = *files[which];
    const auto held = file.find(row.setting);
    // The player's value wins over the default. A default entry is a list such as ["local", 1.0],
    // so its value is the second item.
    Json current;
    bool found = false;
    if (held != file.end()) {
      current = held->second;
      found = true;
    } else if (def != defaults.end() && def->second.items().size() >= 2) {
      current = def->second.items()[1];
      found = true;
    }
    // A null counts as absent: ceiling and fixed rows then write their value, mapping rows do
    // nothing.
    auto next = perfTweakValue(current, found && !current.isNull(), row);
    if (!next) continue;
    // Kept as JSON text, so 0.80 comes back as 0.80. Empty text marks a setting the file did not
    // hold, even if a default was used for the decision; no dumped value is empty, so the two
    // cannot be confused.
    saved[which].set(row.setting, held != file.end() ? held->second.dump() : std::string());
    file[row.setting] = std::move(*next);
    changed[which] = true;
    ++count;
  }

  Json backup = Json::object();
  saved[1].sortKeys();
  saved[0].sortKeys();
  backup.set("cloud", std::move(saved[1]));
  backup.set("local", std::move(saved[0]));
  if (count == 0) {
    // Written all the same, so the next call does nothing until a restore.
    if (auto w = writeFileSafe(backupFile, backup.dump(), 0644); !w) return std::unexpected(w.error());
    return 0;
  }
  // The way back is on disk before any settings file changes.
  if (auto w = writeFileSafe(backupFile, backup.dumpIndented("  "), 0644); !w) return std::unexpected(w.error());
  // A file without changes is not rewritten. If the second write fails, the record on disk still
  // covers the first.
  if (changed[0]) {
    if (auto w = writeJSONMap(paths.local, *local); !w) return std::unexpected(w.error());
  }
  if (changed[1]) {
    if (auto w = writeJSONMap(paths.cloud, *cloud); !w) return std::unexpected(w.error());
  }
  logf("Performance-Modus: {} Spiel-Einstellungen optimiert", count);
  return count;
}

std::expected<void, std::string> perfSettingsRestore(const PerfSettingsPlaces& places) {
  std::lock_guard lock(gameSettingsLock());
  const fs::path backupFile = perfSettingsFile(places.dataFolder);
  if (!onDisk(backupFile)) return {};
  auto text = readFile(backupFile);
  if (!text) return std::unexpected(text.error());
  auto backup = Json::parse(*text);
  if (!backup || !backup->isObject()) {
    // Never deleted: it holds the player's own values.
    const fs::path aside = keepAsBroken(backupFile);
    logf("Performance-Modus: {} ist beschädigt und wurde als {} beiseitegelegt", backupFile.string(),
         aside.empty() ? std::string("(nicht möglich)") : aside.string());
    // No old value can be read, so the settings files stay untouched and the call still counts as
    // a success.
    return {};
  }
  const GameSettingsPaths paths = gameSettingsPaths(places.userFolder);
  if (paths.local.empty()) return std::unexpected(std::string(kUserFolderMissing));
  for (const auto& [kind, file] : {std::pair{"local", paths.local}, {"cloud", paths.cloud}}) {
    const Json& recorded = (*backup)[kind];
    // A part without entries leaves its settings file unread and unwritten.
    if (!recorded.isObject() || recorded.members().empty()) continue;
    auto values = readJSONMapChecked(file);
    if (!values) return std::unexpected(values.error());
    // Just the recorded names are touched, so other settings changed in the meantime survive.
    for (const auto& [name, previous] : recorded.members()) {
      const std::string old = asStr(previous);
      // Empty text means apply added this setting, so it is taken out again.
      if (old.empty()) {
        values->erase(name);
        continue;
      }
      if (auto decoded = Json::parse(old)) (*values)[name] = std::move(*decoded);
    }
    if (auto w = writeJSONMapRestoring(file, *values); !w) return std::unexpected(w.error());
  }
  // Removed last: after an error above, the record is still there and the restore can be repeated.
  std::error_code ec;
  fs::remove(backupFile, ec);
  logf("Performance-Modus: Spiel-Einstellungen wiederhergestellt");
  return {};
}

void perfSettingsSync() {
  // windowVisible may be an empty function, so it is tested before it is called.
  const auto& visible = gameDesktop().windowVisible;
  if (gameBusy() || (visible && visible())) return;  // the game would overwrite its settings on exit
  const PerfSettingsPlaces places = currentPerfSettingsPlaces();
  // Errors end in the log, as no caller receives them. Repeated calls change nothing once the
  // record matches the switch.
  if (getSettings().PerfMode) {
    if (auto r = perfSettingsApply(places); !r) logf("Performance-Modus: {}", r.error());
  } else if (auto r = perfSettingsRestore(places); !r) {
    logf("Performance-Modus: {}", r.error());
  }
}

}  // namespace varnix
