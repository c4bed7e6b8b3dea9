/*
 * Keeps one JSON record per singleplayer profile, in files named after the profile. Most functions
 * come in two forms: one takes the folder, the other passes profilesDir() to it. touchSPProfile is
 * the step before a profile is played: it reads or creates the record, stamps it, writes it back
 * and then asks for a missing career to be restored.
 */
#include "launch/sp_profiles.hpp"

#include <chrono>

#include "core/files.hpp"
#include "core/json_record.hpp"
#include "core/lifecycle.hpp"
#include "core/paths.hpp"
#include "core/subsystems.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

fs::path recordFile(const fs::path& folder, std::string_view name) {
  fs::path p = spProfileBase(folder, name);
  // Appended rather than set as the extension, so a profile called "v1.5" keeps its ".5" and gives
  // "SPprofilev1.5.json".
  p += ".json";
  return p;
}

std::optional<spProfile> parseProfile(const fs::path& file) {
  auto text = readFile(file);
  if (!text) return std::nullopt;
  auto parsed = Json::parse(*text);
  if (!parsed) return std::nullopt;
  spProfile p;
  if (!fromJson(*parsed, p)) return std::nullopt;
  return p;
}

}  // namespace

std::string safeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // Unsigned, because bytes of non-ASCII letters could be negative as char and would then be
    // refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    const bool refused = u < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    out += refused ? '_' : c;
  }
  // Runs after the replacement, so a leading tab has already become "_" and stays, while spaces
  // are trimmed: " a/b? " gives "a_b_".
  const auto first = out.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return "";
  const auto last = out.find_last_not_of(" \t\n\v\f\r");
  return out.substr(first, last - first + 1);
}

fs::path spProfileBase(const fs::path& folder, std::string_view name) {
  return folder / ("SPprofile" + safeFileName(name));
}
fs::path spProfileBase(std::string_view name) { return spProfileBase(profilesDir(), name); }

std::optional<spProfile> readSPProfile(const fs::path& folder, std::string_view name) {
  return parseProfile(recordFile(folder, name));
}
std::optional<spProfile> readSPProfile(std::string_view name) { return readSPProfile(profilesDir(), name); }

void writeSPProfile(const fs::path& folder, const spProfile& profile) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  (void)writeFileSafe(recordFile(folder, profile.Name), toJson(profile).dumpIndented("  "), 0644);
}
void writeSPProfile(const spProfile& profile) { writeSPProfile(profilesDir(), profile); }

void touchSPProfile(const fs::path& folder, std::string_view name) {
  const int64_t now = nowUnixMillis() / 1000;
  // An existing record keeps its Created time and other members; only a missing or unreadable one
  // starts anew with the current time.
  spProfile p = readSPProfile(folder, name).value_or(spProfile{.Name = std::string(name), .Created = now});
  p.LastPlay = now;
  writeSPProfile(folder, p);
  callSeam(subsystems().restoreCareerIfMissing, std::string(name));
}
void touchSPProfile(std::string_view name) { touchSPProfile(profilesDir(), name); }

std::vector<spProfile> launcherProfiles(const fs::path& folder) {
  std::vector<spProfile> out;
  std::error_code ec;
  // An error ends the loop instead of throwing, so a missing folder gives an empty list.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!file.starts_with("SPprofile") || !file.ends_with(".json")) continue;
    auto p = parseProfile(it->path());
    if (p && !p->Name.empty()) out.push_back(std::move(*p));
  }
  return out;
}
std::vector<spProfile> launcherProfiles() { return launcherProfiles(profilesDir()); }

}  // namespace varnix
