#include "mods/moddb_write.hpp"

#include <fmt/format.h>

#include <system_error>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "mods/moddb.hpp"

namespace varnix {

namespace fs = std::filesystem;

std::mutex& modDBLock() {
  static std::mutex mu;
  return mu;
}

namespace {

std::string registerText(const Json& db) {
  Json sorted = db;
  sorted.sortKeys();
  // The game reads "<", ">" and "&" literally; the API's escapes are undone.
  std::string text = sorted.dumpIndented("  ");
  for (const auto& [escaped, plain] : {std::pair{"\\u003c", "<"}, {"\\u003e", ">"}, {"\\u0026", "&"}}) {
    for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1)) {
      // An escaped backslash before it means the text held a literal "\u003c".
      size_t slashes = 0;
      for (size_t i = at; i > 0 && text[i - 1] == '\\'; --i) ++slashes;
      if (slashes % 2 == 0) text.replace(at, 6, plain);
    }
  }
  text += '\n';
  return text;
}

std::expected<void, std::string> replaceRegister(const fs::path& modsFolder, const std::string& text) {
  const fs::path file = modsFolder / "db.json";
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
    auto old = readFile(file);
    if (!old) return std::unexpected(old.error());
    if (!old->empty()) {
      if (!Json::parse(*old)) {
        return std::unexpected(fmt::format("{} ist beschädigt und wird nicht überschrieben", "db.json"));
      }
      fs::path backup = file;
      backup += ".launcher-backup";
      (void)writeFileSafe(backup, *old, 0644);  // a killed write never leaves half a backup
    }
  }
  return writeFileSafe(file, text, 0644);
}

Json sortedCopy(Json value) {
  value.sortKeys();
  return value;
}

}  // namespace

std::expected<void, std::string> writeModDB(const fs::path& modsFolder, const Json& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  return replaceRegister(modsFolder, registerText(db));
}

std::expected<void, std::string> writeModDBRestoring(const fs::path& modsFolder, const Json& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  if (auto old = readFile(modsFolder / "db.json.launcher-backup")) {
    auto parsed = Json::parse(*old);
    if (parsed && sortedCopy(std::move(*parsed)) == sortedCopy(db)) return replaceRegister(modsFolder, *old);
  }
  return replaceRegister(modsFolder, registerText(db));
}

std::expected<void, std::string> writeModDB(const Json& db) { return writeModDB(modsDir(), db); }

}  // namespace varnix
