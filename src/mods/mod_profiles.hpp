#pragma once
// Mod profiles: named sets of active mods ("Drift-Abend", "Nur Karten"),
// kept in "mod-profiles.json" in the launcher's data folder:
//   {"profiles": [{"name": …, "saved": unix seconds, "mods": [{"name", "file", "repoId", "version"}]}]}
// Switching writes the game's register once; like every change of the
// game's files it is refused while the game runs.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/http.hpp"
#include "core/json_record.hpp"

namespace varnix {

struct ProfileMod {
  std::string Name;     // the register's name of the mod
  std::string File;     // relative to the mods folder
  std::string RepoID;   // when installed from the repository
  std::string Version;

  template <class F>
  static void fields(F&& f) {
    f("name", &ProfileMod::Name);
    f("file", &ProfileMod::File);
    f("repoId,omitempty", &ProfileMod::RepoID);
    f("version,omitempty", &ProfileMod::Version);
  }
};

struct ModProfile {
  std::string Name;
  int64_t Saved = 0;
  std::vector<ProfileMod> Mods;

  template <class F>
  static void fields(F&& f) {
    f("name", &ModProfile::Name);
    f("saved", &ModProfile::Saved);
    f("mods", &ModProfile::Mods);
  }
};

// Where profiles live and which mods folder they switch.
struct ProfilePlaces {
  std::filesystem::path data;  // the launcher's data folder
  std::filesystem::path mods;  // the game's mods folder
};
ProfilePlaces defaultProfilePlaces();

std::expected<std::vector<ModProfile>, std::string> listModProfiles(const ProfilePlaces& at);
// The active mods (multiplayer ones left out) under this name; a profile of
// the same name (letter case aside) is replaced.
std::expected<ModProfile, std::string> saveCurrentModProfile(const ProfilePlaces& at, const std::string& name);
std::expected<void, std::string> renameModProfile(const ProfilePlaces& at, const std::string& name,
                                                  const std::string& newName);
std::expected<void, std::string> deleteModProfile(const ProfilePlaces& at, const std::string& name);

struct SwitchResult {
  int Changed = 0;                   // register entries switched
  std::vector<std::string> Missing;  // profile mods the register does not know
};
// One write of the register: the profile's mods on, every other off
// (multiplayer mods untouched). The caller reloads the catalogue.
std::expected<SwitchResult, std::string> switchModProfile(const ProfilePlaces& at, const std::string& name);

// The profile's share code.
std::expected<std::string, std::string> exportModProfile(const ProfilePlaces& at, const std::string& name);

struct ImportedMod {
  std::string File;
  std::string Name;  // the mod name the file gives
  std::string RepoID;
  std::string Version;

  template <class F>
  static void fields(F&& f) {
    f("file", &ImportedMod::File);
    f("name", &ImportedMod::Name);
    f("repoId,omitempty", &ImportedMod::RepoID);
    f("version,omitempty", &ImportedMod::Version);
  }
};
struct ImportReport {
  std::string Name;
  std::vector<ImportedMod> Present;      // a mod of that name lies in the mods folder
  std::vector<ImportedMod> Installable;  // not here, but known in the repository
  std::vector<ImportedMod> Missing;      // neither

  template <class F>
  static void fields(F&& f) {
    f("name", &ImportReport::Name);
    f("present", &ImportReport::Present);
    f("installable", &ImportReport::Installable);
    f("missing", &ImportReport::Missing);
  }
};
std::expected<ImportReport, std::string> checkShareCode(const ProfilePlaces& at, const std::string& code);
// Stores the code's set as a profile (its name, made unique); the stored name.
std::expected<std::string, std::string> importShareCode(const ProfilePlaces& at, const std::string& code);

// A profile name as stored: trimmed; German errors for empty, too long,
// control characters or broken UTF-8. Quotes, markup and any script are fine.
std::expected<std::string, std::string> cleanProfileName(const std::string& name);

// GET: {"profiles": […], "current": name of the profile matching the active set or ""}
// POST {"action": "save"|"switch"|"rename"|"delete"|"export"|"check"|"import"|"install", …}
void handleModProfiles(const Request& req, Response& res);

}  // namespace varnix
