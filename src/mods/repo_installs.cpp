/*
 * Keeps a JSON record of which mod files came from the repository, keyed by bare lower-case file
 * name. A write reads the whole record, replaces one entry and saves the file again; lookups parse
 * the file afresh, so nothing is held in memory between calls. One mutex covers each read and each
 * full read-change-write, so two installs in this process cannot drop each other's entry. The
 * overloads without a folder pass dataRoot() on.
 */
#include "mods/repo_installs.hpp"

#include <mutex>

#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "mods/moddb.hpp"

namespace varnix {

namespace {

std::mutex installsLock;

// A file that is absent, unparsable or not an object counts as an empty record. Callers hold
// installsLock.
Json readInstalls(const std::filesystem::path& file) {
  auto text = readFile(file);
  if (!text) return Json::object();
  auto parsed = Json::parse(*text);
  return parsed && parsed->isObject() ? *parsed : Json::object();
}

}  // namespace

// The last element, lower case: the same file wherever it lies in the mods folder.
std::string repoInstallKey(const std::string& file) {
  std::string name = file;
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) {
    // Only A to Z change, whatever the locale: "repo/My_Car.ZIP" gives "my_car.zip", and the bytes
    // of non-ASCII letters stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

void rememberRepoInstall(const std::filesystem::path& dataFolder, const std::string& file, const RepoOrigin& origin) {
  std::lock_guard lock(installsLock);
  const auto path = dataFolder / "repo-installs.json";
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  Json all = readInstalls(path);
  Json entry = Json::object();
  entry.set("id", origin.ID);
  entry.set("version", origin.Version);
  all.set(repoInstallKey(file), std::move(entry));
  // A failed write is only logged; the caller gets no sign of it.
  if (auto written = writeFileSafe(path, all.sortKeys().dumpIndented() + "\n", 0644); !written) {
    logf("mods: repo-installs.json: {}", written.error());
  }
}

void rememberRepoInstall(const std::string& file, const RepoOrigin& origin) {
  rememberRepoInstall(dataRoot(), file, origin);
}

std::optional<RepoOrigin> repoOrigin(const std::filesystem::path& dataFolder, const std::string& file) {
  std::lock_guard lock(installsLock);
  const Json all = readInstalls(dataFolder / "repo-installs.json");
  const Json* entry = all.find(repoInstallKey(file));
  if (!entry || !entry->isObject()) return std::nullopt;
  RepoOrigin o{asStr((*entry)["id"]), asStr((*entry)["version"])};
  // An entry counts only with an id; an empty version is accepted.
  if (o.ID.empty()) return std::nullopt;
  return o;
}

std::map<std::string, RepoOrigin> repoOrigins(const std::filesystem::path& dataFolder) {
  std::lock_guard lock(installsLock);
  std::map<std::string, RepoOrigin> out;
  const Json all = readInstalls(dataFolder / "repo-installs.json");
  for (const auto& [key, entry] : all.members()) {
    RepoOrigin o{asStr(entry["id"]), asStr(entry["version"])};
    if (!o.ID.empty()) out.emplace(key, std::move(o));
  }
  return out;
}

std::optional<RepoOrigin> repoOrigin(const std::string& file) { return repoOrigin(dataRoot(), file); }

}  // namespace varnix
