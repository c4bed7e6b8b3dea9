/*
 * Finds, lists and creates career profiles and starts the game straight into one. Profiles come
 * from folders in two save locations, merged by name without regard to case; the web handler adds
 * the launcher's own records that have no folder yet. A start goes through launchCareer, which
 * validates the name, checks the game folder, a running game and the executable, and only then
 * changes files and spawns the tracked process with a Lua command.
 */
#include "launch/career.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <chrono>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "ingame/ui_layouts.hpp"
#include "launch/game_args.hpp"
#include "launch/game_running.hpp"
#include "launch/game_tracking.hpp"
#include "launch/lua_builders.hpp"
#include "launch/sp_profiles.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

// A folder a restore is still writing; never a profile.
constexpr std::string_view kRestoreSuffix = ".launcher-tmp";

// The epoch of the file clock is left to the implementation, so the time is converted to the
// system clock before seconds are counted.
int64_t unixSeconds(fs::file_time_type t) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch())
      .count();
}

// Save slots and the newest slot time of one profile folder.
void countSaves(CareerProfile& p) {
  std::error_code ec;
  int64_t newest = 0;
  for (auto it = fs::directory_iterator(p.Path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (!it->is_directory(kind)) continue;
    if (!lowerAscii(it->path().filename().string()).starts_with("autosave")) continue;
    ++p.Saves;
    std::error_code timeErr;
    const auto t = fs::last_write_time(it->path(), timeErr);
    if (!timeErr) newest = std::max(newest, unixSeconds(t));
  }
  // Without a readable slot time the profile folder's own time is used. If that fails too,
  // LastPlay is 0 and the profile sorts behind those with a later time.
  if (newest == 0) {
    std::error_code timeErr;
    const auto t = fs::last_write_time(p.Path, timeErr);
    if (!timeErr) newest = unixSeconds(t);
  }
  p.LastPlay = newest;
}

}  // namespace

std::string trimSpace(std::string_view text) { return std::string(trimAscii(text)); }

// Expects a name already trimmed, as spaces at the ends would pass the pattern. An empty name
// fails because the pattern needs at least one character.
bool validProfileName(std::string_view trimmed) {
  // The length is counted apart: a counted repeat of these large classes
  // makes an automaton too big for the matcher's memory.
  static const RE2 pattern(R"(^[\p{L}\p{N} _\-]+$)");
  if (!RE2::FullMatch(trimmed, pattern)) return false;
  size_t characters = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ä", stored as C3 A4,
  // counts once and the limit is in code points, not bytes.
  for (unsigned char c : trimmed) characters += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
  return characters <= 40;
}

// Uses the matcher for its Unicode case folding, which an ASCII lowering would lack: "Ä" equals
// "ä". QuoteMeta makes the name match literally, and equal strings are settled without building a
// pattern.
bool sameProfileName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  const RE2 re(RE2::QuoteMeta(a), options);
  return re.ok() && RE2::FullMatch(b, re);
}

// The order is a ranking: careerProfileFolders keeps the first folder of a name, so the cloud
// folder wins over the plain one.
std::vector<fs::path> careerDirs(const fs::path& userFolder) {
  if (userFolder.empty()) return {};
  return {userFolder / "settings" / "cloud" / "saves" / "career", userFolder / "saves" / "career"};
}
std::vector<fs::path> careerDirs() { return careerDirs(fs::path(userPath())); }

std::vector<CareerProfile> careerProfileFolders(const std::vector<fs::path>& dirs) {
  std::vector<CareerProfile> out;
  for (const auto& dir : dirs) {
    std::vector<fs::path> here;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code kind;
      if (!it->is_directory(kind)) continue;
      if (it->path().filename().string().ends_with(kRestoreSuffix)) continue;
      here.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting makes the result repeatable, including which
    // of two names that differ only in case is kept.
    std::sort(here.begin(), here.end());
    for (auto& path : here) {
      const std::string name = path.filename().string();
      const bool taken =
          std::any_of(out.begin(), out.end(), [&](const CareerProfile& p) { return sameProfileName(p.Name, name); });
      if (!taken) out.push_back({.Name = name, .Path = std::move(path)});
    }
  }
  return out;
}

// Ignores case, so the returned folder may be spelled differently from the name asked for. An
// empty path means there is no such profile.
fs::path careerSaveDir(const std::vector<fs::path>& dirs, std::string_view name) {
  for (auto& p : careerProfileFolders(dirs)) {
    if (sameProfileName(p.Name, name)) return p.Path;
  }
  return {};
}
fs::path careerSaveDir(std::string_view name) { return careerSaveDir(careerDirs(), name); }

std::vector<CareerProfile> listCareerProfiles(const std::vector<fs::path>& dirs) {
  std::vector<CareerProfile> out = careerProfileFolders(dirs);
  for (auto& p : out) countSaves(p);
  // Newest first; the stable sort leaves profiles with equal times in folder order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.LastPlay > b.LastPlay; });
  return out;
}
std::vector<CareerProfile> listCareerProfiles() { return listCareerProfiles(careerDirs()); }

std::string careerStartLua(std::string_view profile) {
  // The career extension is loaded first and given half a second before it is called.
  std::string body = "extensions.load('career_career')\njob.sleep(0.5)\n";
  // The name goes through luaQuote so that it stays a string literal in the script. The pcall
  // turns a failing start into a log entry instead of an uncaught Lua error.
  body += "local ok, err = pcall(function() career_career.createOrLoadCareerAndStart(" + luaQuote(profile) +
          ", nil, nil) end)\n";
  body += "if not ok then pcall(log, 'E', 'launcher', 'career start failed: ' .. tostring(err)) end";
  return modReadyLua(body);
}

// The order matters: every check that can refuse the start comes before touchSPProfile and
// uiLayoutsForSP, so a refused start leaves the profile and the layouts as they were.
std::expected<void, std::string> launchCareer(std::string_view requested) {
  const std::string name = trimSpace(requested);
  if (!validProfileName(name)) return std::unexpected(std::string(kBadProfileName));
  const std::string gamePath = catalogueStatus().gamePath;
  if (gamePath.empty()) return std::unexpected(std::string("Spielordner nicht gefunden."));
  // The restore below writes into the game's save folders.
  if (auto free = errGameRunning(); !free) return free;
  const fs::path exe = gameExePath(gamePath);
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    return std::unexpected(exe.filename().string() + " nicht gefunden (" + exe.string() + ")");
  }

  touchSPProfile(name);
  std::vector<std::string> args = {"-lua", luaArg(careerStartLua(name))};
  for (auto& a : baseGameArgs()) args.push_back(std::move(a));
  uiLayoutsForSP();
  platform::SpawnOptions command{.program = exe, .args = std::move(args), .workDir = gamePath};
  return startTracked(std::move(command), "career", [&](GameState& g) {
    // The tracked state always names this level for a career, and the Server field carries the
    // profile name.
    g.Level = "west_coast_usa";
    g.Server = name;
  });
}

void handleCareer(const Request& req, Response& res) {
  if (req.method != "POST") {
    Json profiles = Json::array();
    const auto folders = listCareerProfiles();
    for (const auto& p : folders) profiles.push(toJson(p));
    // Records without a save folder, such as a profile created but never played, are added after
    // the sorted folders and are not sorted in by time.
    for (const auto& record : launcherProfiles()) {
      const bool hasFolder = std::any_of(folders.begin(), folders.end(),
                                         [&](const CareerProfile& p) { return sameProfileName(p.Name, record.Name); });
      if (!hasFolder) profiles.push(toJson(CareerProfile{.Name = record.Name, .LastPlay = record.LastPlay}));
    }
    Json dirs = Json::array();
    for (const auto& d : careerDirs()) dirs.push(Json(d.string()));
    Json out = Json::object();
    out.set("profiles", std::move(profiles));
    out.set("dirs", std::move(dirs));
    writeJSON(res, out);
    return;
  }

  // A body that is missing or is no JSON object leaves these defaults, and launchCareer then
  // refuses the empty name. Keys are compared without regard to ASCII case, so "Profile" works
  // like "profile".
  std::string profile;
  bool create = false;
  if (auto body = Json::parse(req.body); body && body->isObject()) {
    for (const auto& [key, value] : body->members()) {
      const std::string k = lowerAscii(key);
      if (k == "profile")
        profile = value.asString();
      else if (k == "create")
        create = value.asBool();
    }
  }
  Json ok = Json::object();
  ok.set("ok", true);
  if (create) {
    const std::string name = trimSpace(profile);
    if (!validProfileName(name)) return jsonErr(res, 400, kBadProfileName);
    // An existing record is left alone, so creating the same profile again keeps its data and
    // still answers with success.
    if (!readSPProfile(name)) writeSPProfile({.Name = name, .Created = nowUnixMillis() / 1000});
    fs::path file = spProfileBase(name);
    // Appends to the last path component; the slash operator would make ".json" a component of its
    // own.
    file += ".json";
    ok.set("file", file.string());
    writeJSON(res, ok);
    return;
  }
  if (auto started = launchCareer(profile); !started) {
    return jsonErr(res, startErrorStatus(started.error()), started.error());
  }
  writeJSON(res, ok);
}

}  // namespace varnix
