#pragma once
// The launcher's own small records of career profiles: one JSON file per
// profile in the profiles folder, beside the profile's backup zip.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

struct spProfile {
  std::string Name;
  int64_t Created = 0;   // Unix seconds
  int64_t LastPlay = 0;  // Unix seconds of the last career start
  int64_t Backup = 0;    // Unix seconds of the last successful backup; 0: none

  template <class F>
  static void fields(F&& f) {
    f("name", &spProfile::Name);
    f("created", &spProfile::Created);
    f("lastPlay", &spProfile::LastPlay);
    f("backup,omitempty", &spProfile::Backup);
  }
};

// Replaces the characters file systems refuse (< > : " / \ | ? * and control
// characters) by "_" and trims white space; all other letters stay.
std::string safeFileName(std::string_view name);

// The record's path without extension: folder + "SPprofile" + safe name.
std::filesystem::path spProfileBase(const std::filesystem::path& folder, std::string_view name);
std::filesystem::path spProfileBase(std::string_view name);  // in the profiles folder

// None when the file is missing or is not a record.
std::optional<spProfile> readSPProfile(const std::filesystem::path& folder, std::string_view name);
std::optional<spProfile> readSPProfile(std::string_view name);
// Errors are ignored: the record is a convenience, never a reason to fail.
void writeSPProfile(const std::filesystem::path& folder, const spProfile& profile);
void writeSPProfile(const spProfile& profile);
// Reads or makes the record, stamps the last play, writes it, and has a
// missing career folder restored from its backup.
void touchSPProfile(const std::filesystem::path& folder, std::string_view name);
void touchSPProfile(std::string_view name);
// Every readable record with a name, in directory order.
std::vector<spProfile> launcherProfiles(const std::filesystem::path& folder);
std::vector<spProfile> launcherProfiles();

}  // namespace varnix
