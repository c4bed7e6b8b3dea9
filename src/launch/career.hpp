#pragma once
// Career profiles: the game's career save folders, the listing of profiles,
// the profile name rule and the start straight into a profile.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.hpp"

namespace varnix {

struct CareerProfile {
  std::string Name;
  int64_t LastPlay = 0;        // Unix seconds
  int Saves = 0;               // save slot folders
  std::filesystem::path Path;  // the profile folder; not served

  template <class F>
  static void fields(F&& f) {
    f("name", &CareerProfile::Name);
    f("lastPlay", &CareerProfile::LastPlay);
    f("saves", &CareerProfile::Saves);
  }
};

inline constexpr std::string_view kBadProfileName =
    "Ungültiger Profilname (Buchstaben, Zahlen, Leerzeichen, - und _ erlaubt).";

// Trimmed of white space at both ends.
std::string trimSpace(std::string_view text);
// 1 to 40 characters, each a letter or digit of any script, a space, "_" or "-".
bool validProfileName(std::string_view trimmed);
// Profile names compare without regard to letter case, in every script.
bool sameProfileName(std::string_view a, std::string_view b);

// settings/cloud/saves/career and saves/career of the user folder, in that
// order; empty without a user folder.
std::vector<std::filesystem::path> careerDirs(const std::filesystem::path& userFolder);
std::vector<std::filesystem::path> careerDirs();

// The profile folders the career folders hold, one per name: the first
// career folder wins, and within one folder the byte-wise first spelling.
// Listing, start, backup and restore all go through this, so the profile the
// page shows is the folder that is started, backed up and restored.
std::vector<CareerProfile> careerProfileFolders(const std::vector<std::filesystem::path>& dirs);

// The folder of the profile with this name (letter case aside); empty when none.
std::filesystem::path careerSaveDir(const std::vector<std::filesystem::path>& dirs, std::string_view name);
std::filesystem::path careerSaveDir(std::string_view name);

// Every profile folder with its save slots and last play, newest first.
std::vector<CareerProfile> listCareerProfiles(const std::vector<std::filesystem::path>& dirs);
std::vector<CareerProfile> listCareerProfiles();

// The game's career start of one profile, run once its mod manager is ready.
std::string careerStartLua(std::string_view profile);

std::expected<void, std::string> launchCareer(std::string_view name);

void handleCareer(const Request& req, Response& res);

}  // namespace varnix
