#pragma once
// Zip backups of career profiles: taken after every career game, given back
// when the game has lost a profile folder. A backup never replaces a good
// copy by a worse one, and a restore never leaves half a profile behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

// profilesFolder + "SPprofile" + safe name (or an existing backup's spelling
// of it, letter case aside); the backup is that + ".zip", the generation
// before it ".1.zip".
std::filesystem::path careerBackupBase(const std::filesystem::path& profilesFolder, std::string_view name);
std::filesystem::path careerBackupFile(const std::filesystem::path& profilesFolder, std::string_view name);
std::filesystem::path careerOlderBackupFile(const std::filesystem::path& profilesFolder, std::string_view name);

// A zip entry name as a path below the extraction folder; none for names
// that are empty, folders, absolute, carry a drive colon, or climb out.
std::optional<std::filesystem::path> safeEntryPath(std::string_view entryName);

// Both only log; they never report to the user.
void backupCareer(const std::vector<std::filesystem::path>& careerDirs, const std::filesystem::path& profilesFolder,
                  std::string_view name);
void backupCareer(const std::string& name);
void restoreCareerIfMissing(const std::vector<std::filesystem::path>& careerDirs,
                            const std::filesystem::path& profilesFolder, std::string_view name);
void restoreCareerIfMissing(const std::string& name);

}  // namespace varnix
