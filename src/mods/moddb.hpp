#pragma once
// The game's own mod register (db.json in the mods folder) and the list of
// mods made from it and from what lies on disk.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace varnix {

// One mod as the pages see it.
struct ModInfo {
  std::string Name;
  std::string Title;
  std::string Type;
  bool Active = false;
  std::string File;  // relative to the mods folder, forward slashes
  int64_t Size = 0;
  bool Repo = false;
  bool Unpacked = false;
  std::string Author;
  std::string Version;
  std::string Tagline;
  double Rating = 0;
  double Downloads = 0;
  int64_t Added = 0;
  std::string ModID;
  bool InDB = false;

  bool operator==(const ModInfo&) const = default;

  template <class F>
  static void fields(F&& f) {
    f("name", &ModInfo::Name);
    f("title", &ModInfo::Title);
    f("type", &ModInfo::Type);
    f("active", &ModInfo::Active);
    f("file", &ModInfo::File);
    f("size", &ModInfo::Size);
    f("repo", &ModInfo::Repo);
    f("unpacked", &ModInfo::Unpacked);
    f("author", &ModInfo::Author);
    f("version", &ModInfo::Version);
    f("tagline", &ModInfo::Tagline);
    f("rating", &ModInfo::Rating);
    f("downloads", &ModInfo::Downloads);
    f("added", &ModInfo::Added);
    f("modId", &ModInfo::ModID);
    f("inDb", &ModInfo::InDB);
  }
};

inline constexpr const char* kUserFolderMissing = "BeamNG-Benutzerordner nicht gefunden";

// The register as a generic tree (unknown keys and number digits kept). A
// missing or unreadable file gives a new empty register; a damaged one is an
// error, so no caller ever overwrites it.
std::expected<Json, std::string> readModDB(const std::filesystem::path& modsFolder);
std::expected<Json, std::string> readModDB();

// The register as read, shared: the file's bytes ("" when there is no file)
// and their tree. An unchanged file is parsed only once.
struct RegisterSnapshot {
  std::string text;
  Json db;
};
std::expected<std::shared_ptr<const RegisterSnapshot>, std::string> readModDBSnapshot(
    const std::filesystem::path& modsFolder);
// For the register's writer: the bytes just written and their tree, so that
// the next read need not parse them again; and whether `text` is the register
// last read or written there (and so known to parse).
void rememberModDB(const std::filesystem::path& modsFolder, std::string text, Json db);
bool isKnownModDBText(const std::filesystem::path& modsFolder, const std::string& text);

// Writes the register: keys sorted, two-space indent, "<", ">" and "&" as
// they are, a final line break. The previous bytes go to
// "db.json.launcher-backup", the new ones replace the file atomically
// (`writeFileSafe`). Writes nothing when the bytes would not change, and refuses to
// replace a db.json that exists but cannot be read or does not parse.
std::expected<void, std::string> writeModDB(const std::filesystem::path& modsFolder, const Json& db);
std::expected<void, std::string> writeModDB(const Json& db);
// The same for a tree read with readModDB and then changed (switches set,
// entries removed): it is sorted in place and kept as the register last
// written, so the next read need not parse the file again.
std::expected<void, std::string> writeModDB(const std::filesystem::path& modsFolder, Json&& db);

// Held by every read-modify-write of the register.
std::mutex& modDBLock();

// Register and disk merged, sorted by title; only mods whose file exists.
std::expected<std::vector<ModInfo>, std::string> listMods(const std::filesystem::path& modsFolder);
std::expected<std::vector<ModInfo>, std::string> listMods();

// Full paths of the active packed mods, in list order; empty on any error.
std::vector<std::string> activeModZips(const std::filesystem::path& modsFolder);
std::vector<std::string> activeModZips();

// The mod name of an archive or folder path: last element, extension cut,
// lower case (repo/Some_Mod.ZIP gives some_mod).
std::string modNameFromFile(std::string_view path);

// A register number as a value; anything that is not a number gives 0.
double numF(const Json& value);

}  // namespace varnix
