#include "mods/moddb.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <system_error>
#include <unordered_map>

#include "catalogue/detect.hpp"
#include "catalogue/ljson.hpp"
#include "catalogue/pretty_id.hpp"
#include "core/files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int64_t wholePart(double d) {
  if (!std::isfinite(d)) return 0;
  if (d >= 9.2e18 || d <= -9.2e18) return 0;
  return static_cast<int64_t>(d);
}

int64_t unixSeconds(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// A mod's state in the register: only the boolean false is off.
bool registerActive(const Json& entry) {
  const Json* active = entry.find("active");
  return !(active && active->isBool() && !active->asBool());
}

struct OfferedPath {
  std::string relative;  // forward slashes
  bool unpacked = false;
};

std::vector<OfferedPath> modsOnDisk(const fs::path& modsFolder) {
  std::vector<OfferedPath> offered;
  for (const std::string sub : {"", "repo"}) {
    std::error_code ec;
    fs::directory_iterator it(sub.empty() ? modsFolder : modsFolder / sub, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      if (it->is_directory(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (lower(it->path().extension().string()) != ".zip") continue;
      offered.push_back({sub.empty() ? name : sub + "/" + name, false});
    }
  }
  std::error_code ec;
  fs::directory_iterator it(modsFolder / "unpacked", ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      if (!it->is_directory(typeError)) continue;
      offered.push_back({"unpacked/" + it->path().filename().string(), true});
    }
  }
  return offered;
}

ModInfo modFromRegister(const std::string& name, const Json& entry) {
  ModInfo mod;
  mod.Name = name;
  mod.InDB = true;
  mod.Active = registerActive(entry);
  mod.Type = asStr(entry["modType"]);
  mod.ModID = asStr(entry["modID"]);
  std::string file = asStr(entry["fullpath"]);
  if (file.starts_with("/mods/")) file.erase(0, 6);
  if (file.ends_with('/')) file.pop_back();
  mod.File = file;
  mod.Repo = file.starts_with("repo/");
  mod.Unpacked = file.starts_with("unpacked/");
  mod.Added = wholePart(numF(entry["dateAdded"]));
  mod.Size = wholePart(numF(entry["stat"]["filesize"]));
  const Json& data = entry["modData"];
  mod.Title = asStr(data["title"]);
  mod.Author = asStr(data["username"]);
  mod.Version = asStr(data["version_string"]);
  mod.Tagline = asStr(data["tag_line"]);
  mod.Rating = numF(data["rating_avg"]);
  mod.Downloads = numF(data["download_count"]);
  return mod;
}

std::string titleFromFile(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
  return prettyID(base);
}

}  // namespace

double numF(const Json& value) { return value.isNumber() ? value.asDouble() : 0; }

std::string modNameFromFile(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  std::string_view last = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (const size_t dot = last.rfind('.'); dot != std::string_view::npos) last = last.substr(0, dot);
  return lower(last);
}

std::expected<Json, std::string> readModDB(const fs::path& modsFolder) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  auto text = readFile(modsFolder / "db.json");
  if (!text) {
    Json fresh = Json::object();
    Json header = Json::object();
    header.set("version", Json::numberLiteral("1.1"));
    fresh.set("header", std::move(header));
    fresh.set("mods", Json::object());
    return fresh;
  }
  auto parsed = Json::parse(*text);
  if (!parsed) return std::unexpected("db.json ist beschädigt und wird nicht geändert (" + parsed.error() + ")");
  Json db = std::move(*parsed);
  if (db.isNull()) db = Json::object();
  if (!db.isObject()) return std::unexpected("db.json ist beschädigt und wird nicht geändert (kein JSON-Objekt)");
  if (!db["mods"].isObject()) db.set("mods", Json::object());
  return db;
}

std::expected<Json, std::string> readModDB() { return readModDB(modsDir()); }

std::expected<std::vector<ModInfo>, std::string> listMods(const fs::path& modsFolder) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  auto db = readModDB(modsFolder);
  if (!db) return std::unexpected(db.error());

  std::vector<ModInfo> mods;
  for (const auto& [name, entry] : (*db)["mods"].members()) {
    if (entry.isObject()) mods.push_back(modFromRegister(name, entry));
  }

  std::unordered_map<std::string, size_t> byName;
  byName.reserve(mods.size());
  for (size_t i = 0; i < mods.size(); ++i) byName.emplace(mods[i].Name, i);
  for (const OfferedPath& offered : modsOnDisk(modsFolder)) {
    const std::string name = modNameFromFile(offered.relative);
    const fs::path full = modsFolder / offered.relative;
    std::error_code ec;
    const bool isFile = fs::is_regular_file(full, ec);
    if (auto found = byName.find(name); found != byName.end()) {
      ModInfo* known = &mods[found->second];
      if (known->Size == 0 && isFile) {
        const auto size = fs::file_size(full, ec);
        if (!ec) known->Size = static_cast<int64_t>(size);
      }
      continue;
    }
    ModInfo mod;
    mod.Name = name;
    mod.File = offered.relative;
    mod.Active = true;
    mod.Repo = offered.relative.starts_with("repo/");
    mod.Unpacked = offered.unpacked;
    mod.Type = "neu";
    if (isFile) {
      const auto size = fs::file_size(full, ec);
      if (!ec) mod.Size = static_cast<int64_t>(size);
    }
    const auto time = fs::last_write_time(full, ec);
    if (!ec) mod.Added = unixSeconds(time);
    byName.emplace(mod.Name, mods.size());
    mods.push_back(std::move(mod));
  }

  for (ModInfo& mod : mods) {
    if (mod.Title.empty()) mod.Title = titleFromFile(mod.File);
  }
  std::erase_if(mods, [&](const ModInfo& mod) {
    std::error_code ec;
    return mod.File.empty() || !fs::exists(modsFolder / mod.File, ec);
  });
  std::stable_sort(mods.begin(), mods.end(),
                   [](const ModInfo& a, const ModInfo& b) { return lower(a.Title) < lower(b.Title); });
  return mods;
}

std::expected<std::vector<ModInfo>, std::string> listMods() { return listMods(modsDir()); }

std::vector<std::string> activeModZips(const fs::path& modsFolder) {
  std::vector<std::string> zips;
  auto mods = listMods(modsFolder);
  if (!mods) return zips;
  for (const ModInfo& mod : *mods) {
    if (mod.Active && !mod.Unpacked && lower(mod.File).ends_with(".zip")) {
      zips.push_back((modsFolder / mod.File).make_preferred().string());
    }
  }
  return zips;
}

std::vector<std::string> activeModZips() { return activeModZips(modsDir()); }

}  // namespace varnix
