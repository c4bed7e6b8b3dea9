/*
 * Stores named sets of active mods, switches the game's mod register to such a set, and passes
 * sets on as share codes. The profiles live in one JSON file that is read afresh for each request;
 * a change reads the list, edits it and writes it back whole under profilesLock. Switching touches
 * the mod register instead, under that register's own lock. Errors travel up as German messages,
 * which handleModProfiles turns into HTTP answers. Importing a code only stores a profile;
 * installing its mods and switching to it are separate actions.
 */
#include "mods/mod_profiles.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "catalogue/detect.hpp"
#include "mods/game_running.hpp"
#include "mods/mod_install.hpp"
#include "mods/moddb.hpp"
#include "mods/repo.hpp"
#include "mods/repo_installs.hpp"
#include "mods/share_code.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Counts characters, not bytes: 80 times "ä" is allowed although it takes 160 bytes.
constexpr size_t kMaxNameChars = 80;
constexpr const char* kNotFound = "Profil nicht gefunden.";
constexpr const char* kDamagedFile =
    "Die Profil-Datei mod-profiles.json ist beschädigt und wird nicht überschrieben. Bitte die Datei prüfen oder "
    "entfernen.";

std::mutex profilesLock;  // every read-modify-write of mod-profiles.json

// Only A to Z are changed, so "Ä" and "ä" stay different in profile names.
std::string lowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool sameName(const std::string& a, const std::string& b) { return lowerAscii(a) == lowerAscii(b); }

// Files in this folder are left out when a set is saved and skipped when one is switched to, so a
// profile never turns them on or off. Expects the path without the leading "/mods/".
bool multiplayerFile(const std::string& file) { return lowerAscii(file).starts_with("multiplayer/"); }

fs::path profilesFile(const ProfilePlaces& at) { return at.data / "mod-profiles.json"; }

// A missing file, or one without "profiles", is an empty list. One that cannot be read or parsed
// is an error instead: callers that write stop there, so a damaged file is not replaced by an
// almost empty one.
std::expected<std::vector<ModProfile>, std::string> readProfiles(const ProfilePlaces& at) {
  std::error_code ec;
  if (!fs::exists(profilesFile(at), ec)) return std::vector<ModProfile>{};
  auto text = readFile(profilesFile(at));
  if (!text) return std::unexpected(kDamagedFile);
  auto parsed = Json::parse(*text);
  if (!parsed || !parsed->isObject()) return std::unexpected(kDamagedFile);
  std::vector<ModProfile> out;
  if (const Json* list = parsed->find("profiles")) {
    if (auto r = fromJson(*list, out, "profiles"); !r) return std::unexpected(kDamagedFile);
  }
  return out;
}

// Replaces the whole file, so the caller must hold profilesLock from reading the list to this
// point, or a change made in between would be lost.
std::expected<void, std::string> writeProfiles(const ProfilePlaces& at, const std::vector<ModProfile>& profiles) {
  Json root = Json::object();
  root.set("profiles", toJson(profiles));
  // The result is not looked at here; if the folder could not be made, the write below fails and
  // reports it.
  std::error_code ec;
  fs::create_directories(at.data, ec);
  auto written = writeFileSafe(profilesFile(at), root.dumpIndented() + "\n", 0644);
  if (!written) return std::unexpected("Profile konnten nicht gespeichert werden: " + written.error());
  return {};
}

std::vector<ModProfile>::iterator findProfile(std::vector<ModProfile>& list, const std::string& name) {
  return std::find_if(list.begin(), list.end(), [&](const ModProfile& p) { return sameName(p.Name, name); });
}

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Cuts at either kind of slash, so "repo/car.zip" and "repo\car.zip" both give "car.zip".
std::string lastElement(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Steps from lead byte to lead byte and counts one character for each. "ä" is C3 A4: C3 shifted by
// 5 gives 6, so two bytes are expected, and A4 shifted by 6 gives 2, the mark of a continuation
// byte. `chars` is the full count only when the answer is true.
bool validUtf8(std::string_view s, size_t& chars) {
  chars = 0;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // 0 means that the byte cannot start a character. The length is checked before the bytes that
    // follow are touched, so a sequence cut off at the end is refused without reading past it.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
    ++chars;
  }
  return true;
}

// The set the profile names, for comparing with the active one.
std::set<std::string> nameSet(const std::vector<ProfileMod>& mods) {
  // As a set, the order of the mods and repeated names make no difference to the comparison.
  std::set<std::string> out;
  for (const auto& m : mods) out.insert(m.Name);
  return out;
}

// The mods that are on now, without the multiplayer ones. Where the install records know a file,
// its repository id and version are added; otherwise both stay empty, and an import elsewhere can
// only report such a mod as missing when it is not there.
std::expected<std::vector<ProfileMod>, std::string> activeSet(const ProfilePlaces& at) {
  auto mods = listMods(at.mods);
  if (!mods) return std::unexpected(mods.error());
  std::vector<ProfileMod> out;
  const auto origins = repoOrigins(at.data);
  for (const ModInfo& m : *mods) {
    if (!m.Active || multiplayerFile(m.File)) continue;
    ProfileMod p{m.Name, m.File, "", ""};
    if (auto origin = origins.find(repoInstallKey(m.File)); origin != origins.end()) {
      p.RepoID = origin->second.ID;
      p.Version = origin->second.Version;
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

ProfilePlaces defaultProfilePlaces() { return {dataRoot(), modsDir()}; }

// Trims the name and refuses what could not be shown or stored properly. Spaces inside the name
// stay, and an empty or blank name is an error.
std::expected<std::string, std::string> cleanProfileName(const std::string& raw) {
  const size_t first = raw.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::unexpected("Bitte einen Namen für das Profil eingeben.");
  const size_t last = raw.find_last_not_of(" \t\r\n");
  std::string name = raw.substr(first, last - first + 1);
  size_t chars = 0;
  // Has to run before the length check, which uses the count it fills in.
  if (!validUtf8(name, chars)) return std::unexpected("Der Name enthält ungültige Zeichen.");
  // Bytes of multi-byte characters are 128 or more, so the check by byte cannot mistake them for
  // control characters.
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return std::unexpected("Der Name darf keine Steuerzeichen enthalten.");
  }
  if (chars > kMaxNameChars) {
    return std::unexpected("Der Name ist zu lang (höchstens " + std::to_string(kMaxNameChars) + " Zeichen).");
  }
  return name;
}

std::expected<std::vector<ModProfile>, std::string> listModProfiles(const ProfilePlaces& at) {
  std::lock_guard lock(profilesLock);
  return readProfiles(at);
}

// Saves under a new name or replaces the profile whose name matches without regard to case; the
// new spelling then wins, so saving "Race" over "race" leaves one profile, "Race".
std::expected<ModProfile, std::string> saveCurrentModProfile(const ProfilePlaces& at, const std::string& rawName) {
  auto name = cleanProfileName(rawName);
  if (!name) return std::unexpected(name.error());
  // Done before the lock is taken, so other profile requests do not wait while the mods are
  // listed.
  auto mods = activeSet(at);
  if (!mods) return std::unexpected(mods.error());
  std::lock_guard lock(profilesLock);
  auto list = readProfiles(at);
  if (!list) return std::unexpected(list.error());
  ModProfile profile{*name, nowSeconds(), std::move(*mods)};
  if (auto it = findProfile(*list, *name); it != list->end()) {
    *it = profile;
  } else {
    list->push_back(profile);
  }
  if (auto w = writeProfiles(at, *list); !w) return std::unexpected(w.error());
  logf("mods: profile saved ({} mods)", profile.Mods.size());
  return profile;
}

std::expected<void, std::string> renameModProfile(const ProfilePlaces& at, const std::string& name,
                                                  const std::string& rawNewName) {
  auto newName = cleanProfileName(rawNewName);
  if (!newName) return std::unexpected(newName.error());
  std::lock_guard lock(profilesLock);
  auto list = readProfiles(at);
  if (!list) return std::unexpected(list.error());
  auto it = findProfile(*list, name);
  if (it == list->end()) return std::unexpected(kNotFound);
  auto other = findProfile(*list, *newName);
  // Finding the profile itself is fine; that is how "race" can be renamed to "Race".
  if (other != list->end() && other != it) return std::unexpected("Ein Profil mit diesem Namen gibt es schon.");
  it->Name = *newName;
  return writeProfiles(at, *list);
}

std::expected<void, std::string> deleteModProfile(const ProfilePlaces& at, const std::string& name) {
  std::lock_guard lock(profilesLock);
  auto list = readProfiles(at);
  if (!list) return std::unexpected(list.error());
  auto it = findProfile(*list, name);
  if (it == list->end()) return std::unexpected(kNotFound);
  list->erase(it);
  return writeProfiles(at, *list);
}

// Makes the register match the profile: listed mods are turned on, the others off. With a and b on
// and a profile of b and c, a goes off, c goes on, b is left alone, and Changed is 2. Mods the
// register does not know are reported in Missing and do not stop the switch.
std::expected<SwitchResult, std::string> switchModProfile(const ProfilePlaces& at, const std::string& name) {
  // Checked first, so while the game is found running neither the profile nor the register is
  // touched.
  if (auto running = errGameRunning(); !running) return std::unexpected(running.error());
  std::vector<ProfileMod> wanted;
  {
    // Held only while the profile is copied out, so this lock and the register's are never held
    // together here.
    std::lock_guard lock(profilesLock);
    auto list = readProfiles(at);
    if (!list) return std::unexpected(list.error());
    auto it = findProfile(*list, name);
    if (it == list->end()) return std::unexpected(kNotFound);
    wanted = it->Mods;
  }
  const std::set<std::string> on = nameSet(wanted);
  SwitchResult result;
  std::lock_guard lock(modDBLock());
  auto db = readModDB(at.mods);
  if (!db) return std::unexpected(db.error());
  Json* register_ = db->find("mods");
  for (auto& [key, entry] : register_->members()) {
    if (!entry.isObject()) continue;
    std::string file = asStr(entry["fullpath"]);
    // "/mods/" is six characters long; "/mods/multiplayer/x.zip" becomes "multiplayer/x.zip", the
    // form multiplayerFile expects.
    if (file.starts_with("/mods/")) file.erase(0, 6);
    if (multiplayerFile(file)) continue;
    const Json* active = entry.find("active");
    // Only an explicit `false` means off; an entry without "active", or with something other than
    // a boolean there, counts as on.
    const bool isOn = !(active && active->isBool() && !active->asBool());
    const bool want = on.contains(key);
    if (isOn == want) continue;
    entry.set("active", want);
    ++result.Changed;
  }
  for (const auto& m : wanted) {
    const Json* entry = register_->find(m.Name);
    if (!entry || !entry->isObject()) result.Missing.push_back(m.Name);
  }
  // When nothing differs the register is not rewritten, and the handler skips the rescan as well.
  if (result.Changed > 0) {
    if (auto written = writeModDB(at.mods, *db); !written) return std::unexpected(written.error());
  }
  return result;
}

// Turns a profile into a share code that holds its name and, for each mod, the file name,
// repository id and version.
std::expected<std::string, std::string> exportModProfile(const ProfilePlaces& at, const std::string& name) {
  std::lock_guard lock(profilesLock);
  auto list = readProfiles(at);
  if (!list) return std::unexpected(list.error());
  auto it = findProfile(*list, name);
  if (it == list->end()) return std::unexpected(kNotFound);
  SharedProfile shared{it->Name, {}};
  // The folder part is dropped, so the code does not show how the mods folder is laid out.
  for (const auto& m : it->Mods) shared.Mods.push_back({lastElement(m.File), m.RepoID, m.Version});
  return encodeShareCode(shared);
}

// Sorts the mods of a code into three groups without changing anything. The local check comes
// first: a mod that is here counts as present even if the code names another version. Of the rest,
// those with a repository id can be installed, and those without one are missing.
std::expected<ImportReport, std::string> checkShareCode(const ProfilePlaces& at, const std::string& code) {
  auto shared = decodeShareCode(code);
  if (!shared) return std::unexpected(shared.error());
  auto local = listMods(at.mods);
  if (!local) return std::unexpected(local.error());
  std::set<std::string> here;
  for (const ModInfo& m : *local) here.insert(m.Name);
  ImportReport report;
  report.Name = shared->Name;
  for (const SharedMod& m : shared->Mods) {
    ImportedMod item{m.File, modNameFromFile(m.File), m.RepoID, m.Version};
    // Local mods that are switched off count as present too, since listMods gives them as well and
    // their state is not asked for.
    if (here.contains(item.Name)) {
      report.Present.push_back(std::move(item));
    } else if (!m.RepoID.empty()) {
      report.Installable.push_back(std::move(item));
    } else {
      report.Missing.push_back(std::move(item));
    }
  }
  return report;
}

// Stores the code's set as a new profile and returns the name it got. An existing profile is never
// overwritten, unlike with saving.
std::expected<std::string, std::string> importShareCode(const ProfilePlaces& at, const std::string& code) {
  auto shared = decodeShareCode(code);
  if (!shared) return std::unexpected(shared.error());
  auto base = cleanProfileName(shared->Name);
  // A name that breaks the rules for profile names does not spoil the import; a fixed one takes
  // its place.
  if (!base) base = std::string("Importiertes Profil");
  std::lock_guard lock(profilesLock);
  auto list = readProfiles(at);
  if (!list) return std::unexpected(list.error());
  std::string name = *base;
  // Counts up from 2 until a name is free: with "Race" and "Race (2)" taken, the result is "Race
  // (3)". The list is finite, so the loop ends.
  for (int n = 2; findProfile(*list, name) != list->end(); ++n) name = *base + " (" + std::to_string(n) + ")";
  ModProfile profile{name, nowSeconds(), {}};
  // The code carries no mod names, so they are derived from the file names, in the same way as in
  // checkShareCode.
  for (const SharedMod& m : shared->Mods) profile.Mods.push_back({modNameFromFile(m.File), m.File, m.RepoID, m.Version});
  list->push_back(std::move(profile));
  if (auto w = writeProfiles(at, *list); !w) return std::unexpected(w.error());
  return name;
}

namespace {

struct ProfileAction {
  std::string action, name, newName, code;
};

// A body that is not a JSON object gives empty fields, and the empty action is then answered as
// unknown.
ProfileAction readProfileAction(const std::string& body) {
  ProfileAction a;
  auto parsed = Json::parse(body);
  if (!parsed || !parsed->isObject()) return a;
  a.action = asStr((*parsed)["action"]);
  a.name = asStr((*parsed)["name"]);
  a.newName = asStr((*parsed)["newName"]);
  a.code = asStr((*parsed)["code"]);
  return a;
}

// Errors are plain strings here, so a running game is recognised by the text of its message; it
// becomes 409, the others 400.
void refuse(Response& res, const std::string& message) {
  jsonErr(res, message == kGameRunningMessage ? 409 : 400, message);
}

void listAnswer(Response& res) {
  const ProfilePlaces at = defaultProfilePlaces();
  auto list = listModProfiles(at);
  if (!list) return jsonErr(res, 500, list.error());
  std::string current;
  // If the active mods cannot be read, the profiles are still listed, just without a current one.
  if (auto active = activeSet(at)) {
    const auto now = nameSet(*active);
    for (const auto& p : *list) {
      // Only names are compared, not versions. Of two profiles with the same mods the first is
      // reported, and an empty profile matches when no mod is active.
      if (nameSet(p.Mods) == now) {
        current = p.Name;
        break;
      }
    }
  }
  Json out = Json::object();
  out.set("profiles", toJson(*list));
  out.set("current", current);
  writeJSON(res, out);
}

// Installs the code's mods that are not here but in the repository, one
// after the other through the repository install (its progress shows on
// /api/repo?a=progress); then one catalogue reload.
Json installFromCode(const ProfilePlaces& at, const ImportReport& report) {
  Json results = Json::array();
  bool any = false;
  // A failed install is noted in its own result and the loop goes on, so the answer has one entry
  // for each installable mod, in the report's order.
  for (const ImportedMod& m : report.Installable) {
    Json r = Json::object();
    r.set("repoId", m.RepoID);
    auto stored = repoInstall(m.RepoID);
    r.set("ok", stored.has_value());
    if (stored) {
      r.set("file", *stored);
      any = true;
    } else {
      r.set("error", stored.error());
    }
    results.push(std::move(r));
  }
  (void)at;
  if (any) rescanContent();
  return results;
}

}  // namespace

// Answers GET with the list and POST by the action in the body. Each branch returns early on an
// error, so the prepared "ok" is sent only when the action succeeded.
void handleModProfiles(const Request& req, Response& res) {
  if (req.method == "GET") return listAnswer(res);
  if (req.method != "POST") return jsonErr(res, 405, "GET oder POST");
  const ProfileAction a = readProfileAction(req.body);
  const ProfilePlaces at = defaultProfilePlaces();
  Json out = Json::object();
  out.set("ok", true);
  if (a.action == "save") {
    auto r = saveCurrentModProfile(at, a.name);
    if (!r) return refuse(res, r.error());
    out.set("profile", toJson(*r));
  } else if (a.action == "switch") {
    auto r = switchModProfile(at, a.name);
    if (!r) return refuse(res, r.error());
    out.set("changed", r->Changed);
    out.set("missing", toJson(r->Missing));
    // The catalogue depends on which mods are active, so it is scanned again only if the switch
    // changed one.
    if (r->Changed > 0) rescanContent();
  } else if (a.action == "rename") {
    if (auto r = renameModProfile(at, a.name, a.newName); !r) return refuse(res, r.error());
  } else if (a.action == "delete") {
    if (auto r = deleteModProfile(at, a.name); !r) return refuse(res, r.error());
  } else if (a.action == "export") {
    auto r = exportModProfile(at, a.name);
    if (!r) return refuse(res, r.error());
    out.set("code", *r);
  } else if (a.action == "check") {
    auto r = checkShareCode(at, a.code);
    if (!r) return refuse(res, r.error());
    out.set("report", toJson(*r));
  } else if (a.action == "import") {
    auto r = importShareCode(at, a.code);
    if (!r) return refuse(res, r.error());
    out.set("name", *r);
  } else if (a.action == "install") {
    // The report is worked out afresh from the code, so mods that arrived since an earlier check
    // are not installed again.
    auto report = checkShareCode(at, a.code);
    if (!report) return refuse(res, report.error());
    // Asked before the first download, so a running game refuses the whole request with 409
    // instead of failing mod by mod.
    if (auto running = errGameRunning(); !running) return refuse(res, running.error());
    out.set("installed", installFromCode(at, *report));
  } else {
    return jsonErr(res, 400, "unbekannte Aktion");
  }
  writeJSON(res, out);
}

}  // namespace varnix
