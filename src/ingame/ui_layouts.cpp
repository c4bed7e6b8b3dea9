/*
 * Moves multiplayer app entries out of the layout files into a park file and back again. Parking
 * works layout by layout: read it, split its apps, save the park, then save the shortened layout.
 * Restoring appends the parked entries to their layouts and writes what is left of the park once
 * at the end. Both directions read the park first and stop before touching a layout when that file
 * is damaged.
 */
#include "ingame/ui_layouts.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

// Held for a whole park or restore pass, since both read, change and rewrite the same files.
// parkMPApps and restoreMPApps do not take it themselves; uiLayoutsForSP and uiLayoutsForMP do it
// for them.
std::mutex layoutMutex;

constexpr std::string_view kLayoutSuffix = ".uilayout.json";

std::string appName(const Json& entry) {
  const Json* name = entry.find("appName");
  return name ? name->asString() : std::string();
}

// Collects the paths before the caller rewrites files in the same folder, so the iteration never
// runs over a changing directory. A missing folder gives an empty list, not an exception.
std::vector<fs::path> layoutFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The size test rules out a file named just ".uilayout.json", which has no layout name in
    // front.
    if (name.size() > kLayoutSuffix.size() && name.ends_with(kLayoutSuffix) && it->is_regular_file(ec)) {
      files.push_back(it->path());
    }
  }
  return files;
}

}  // namespace

// Matches prefixes without regard to ASCII case: "CareerMP-Hud" counts, "myMultiplayer" does not.
bool isMPApp(std::string_view name) {
  const std::string lower = lowerAscii(name);
  return lower.starts_with("multiplayer") || lower.starts_with("careermp") || lower.starts_with("beammp");
}

fs::path uiLayoutDir() {
  const std::string user = userPath();
  if (user.empty()) return {};
  return fs::path(user) / "settings" / "ui_apps" / "layouts" / "default";
}

fs::path uiParkFile() { return dataRoot() / "ui-mp-apps.json"; }

UIParkRead readUIPark(const fs::path& file) {
  UIParkRead out;
  auto text = readFile(file);
  if (!text) {
    std::error_code ec;
    // Only a missing file is "nothing parked"; one that cannot be read is kept.
    out.damaged = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
    return out;
  }
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->isObject()) {
    out.damaged = true;
    return out;
  }
  // Filled apart and moved into the result only after every member proved to be an array, so a
  // damaged read comes with an empty map and not with half of one.
  UIPark park;
  for (const auto& [name, entries] : parsed->members()) {
    if (!entries.isArray()) {
      out.damaged = true;
      return out;
    }
    park[name] = entries.items();
  }
  out.park = std::move(park);
  return out;
}

std::expected<void, std::string> writeUIPark(const fs::path& file, const UIPark& park) {
  // Reads the file again instead of relying on the caller, so the rule also holds for a map that
  // was not built from this file.
  if (readUIPark(file).damaged) {
    return std::unexpected(file.filename().string() + " ist beschädigt und wird nicht überschrieben");
  }
  std::error_code ec;
  if (park.empty()) {
    // Removing a file that does not exist sets no error, so writing an empty park twice succeeds
    // both times.
    fs::remove(file, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
  }
  Json object = Json::object();
  for (const auto& [name, entries] : park) object.members().emplace_back(name, Json(entries));
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  return writeFileSafe(file, object.dumpIndented("  "), 0644);
}

// Gives nothing when the file cannot be read or parsed, or has no "apps" array. The returned
// object still contains the original "apps"; writeLayout replaces that member with the list it is
// given.
std::optional<UILayout> readLayout(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return std::nullopt;
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const Json* apps = parsed->find("apps");
  if (!apps || !apps->isArray()) return std::nullopt;
  UILayout layout{.object = *parsed, .apps = apps->items()};
  return layout;
}

std::expected<void, std::string> writeLayout(const fs::path& path, const Json& object, const std::vector<Json>& apps) {
  Json out = object;
  out.set("apps", Json(apps));
  // Only the top level is put in name order; the game's own entries keep theirs.
  std::stable_sort(out.members().begin(), out.members().end(),
                   [](const Json::Member& a, const Json::Member& b) { return a.first < b.first; });
  if (auto r = writeFileSafe(path, out.dumpIndented("  "), 0644); !r) {
    return std::unexpected("UI-Layout " + path.filename().string() + ": " + r.error());
  }
  return {};
}

// A damaged park file is never overwritten: it may hold the only copy of apps.
std::optional<UIPark> readParkUnlessDamaged(const fs::path& parkFile) {
  UIParkRead read = readUIPark(parkFile);
  if (read.damaged) {
    logf("UI-Layout: {} ist beschädigt und wird nicht überschrieben", parkFile.filename().string());
    return std::nullopt;
  }
  return std::move(read.park);
}

int parkMPApps(const fs::path& layoutDir, const fs::path& parkFile) {
  auto readable = readParkUnlessDamaged(parkFile);
  if (!readable) return 0;
  UIPark park = std::move(*readable);
  int moved = 0;
  for (const fs::path& file : layoutFiles(layoutDir)) {
    auto layout = readLayout(file);
    if (!layout) continue;
    std::vector<Json> mp, others;
    // Both lists keep the layout's order, so the remaining apps do not change places among
    // themselves.
    for (const Json& entry : layout->apps) (isMPApp(appName(entry)) ? mp : others).push_back(entry);
    if (mp.empty()) continue;

    const std::string name = file.filename().string();
    auto old = park.find(name);
    // A copy of this layout's entry before the change. The map is shared by all layouts of the
    // pass, so without a roll-back the entries of a failed layout would be saved along with the
    // next one.
    std::optional<std::vector<Json>> before;
    if (old != park.end()) before = old->second;
    std::vector<Json>& entry = park[name];
    // Appends to what earlier passes parked: with [A] parked and B newly found, the entry becomes
    // [A, B].
    entry.insert(entry.end(), mp.begin(), mp.end());
    auto putBack = [&] {
      if (before) park[name] = *before;
      else park.erase(name);
    };
    // The park file first: an interruption leaves an app in both places at
    // worst, never in neither.
    if (!writeUIPark(parkFile, park)) {
      putBack();
      continue;
    }
    if (!writeLayout(file, layout->object, others)) {
      // The layout still holds its apps here, so the park is set back in memory first and then on
      // disk.
      putBack();
      (void)writeUIPark(parkFile, park);
      continue;
    }
    moved += static_cast<int>(mp.size());
  }
  if (moved > 0) logf("UI-Layout: {} Multiplayer-Apps für Singleplayer ausgeblendet", moved);
  return moved;
}

// Layouts are written before the park file, so an interruption leaves an app in both places. The
// next restore then skips it by name.
int restoreMPApps(const fs::path& layoutDir, const fs::path& parkFile) {
  auto readable = readParkUnlessDamaged(parkFile);
  if (!readable) return 0;
  UIPark park = std::move(*readable);
  int moved = 0;
  for (auto it = park.begin(); it != park.end();) {
    const fs::path file = layoutDir / it->first;
    auto layout = readLayout(file);
    if (!layout) {
      it = park.erase(it);  // the layout is gone
      continue;
    }
    std::set<std::string> present;
    for (const Json& entry : layout->apps) present.insert(appName(entry));
    std::vector<Json> apps = layout->apps;
    int added = 0;
    for (const Json& entry : it->second) {
      // insert reports false for a name already there, so the layout's own entry wins and a name
      // parked twice is added once. With "speedo" and "BeamMP-Chat" present and "BeamMP-Chat" and
      // "multiplayerPlayerList" parked, only the last is added.
      if (present.insert(appName(entry)).second) {
        apps.push_back(entry);
        ++added;
      }
    }
    if (writeLayout(file, layout->object, apps)) {
      moved += added;
      it = park.erase(it);
    } else {
      ++it;  // kept for the next time
    }
  }
  (void)writeUIPark(parkFile, park);
  return moved;
}

void uiLayoutsForSP() {
  const fs::path dir = uiLayoutDir();
  if (dir.empty()) return;
  std::lock_guard lock(layoutMutex);
  parkMPApps(dir, uiParkFile());
}

void uiLayoutsForMP() {
  const fs::path dir = uiLayoutDir();
  if (dir.empty()) return;
  std::lock_guard lock(layoutMutex);
  restoreMPApps(dir, uiParkFile());
}

}  // namespace varnix
