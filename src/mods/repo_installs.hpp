#pragma once
// Which mod files came from the repository, with the repository id and
// version they were installed as, so profiles and share codes can name
// them. Kept in "repo-installs.json" in the launcher's data folder:
//   {"<file name, lower case>": {"id": "name.201", "version": "1.2"}}
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace varnix {

struct RepoOrigin {
  std::string ID;
  std::string Version;
};

void rememberRepoInstall(const std::filesystem::path& dataFolder, const std::string& file, const RepoOrigin& origin);
void rememberRepoInstall(const std::string& file, const RepoOrigin& origin);

std::optional<RepoOrigin> repoOrigin(const std::filesystem::path& dataFolder, const std::string& file);
// Every remembered install, by repoInstallKey of the file.
std::map<std::string, RepoOrigin> repoOrigins(const std::filesystem::path& dataFolder);
// The file's last path element in lower case.
std::string repoInstallKey(const std::string& file);
std::optional<RepoOrigin> repoOrigin(const std::string& file);

}  // namespace varnix
