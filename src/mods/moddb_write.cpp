#include <fmt/format.h>

#include <system_error>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "mods/moddb.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// The API writer escapes "<", ">" and "&" for web pages; the game's register
// keeps them as they are. Every backslash in the writer's output starts an
// escape, so walking escape by escape never mistakes a literal "\\u003c".
std::string unescapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const std::string_view rest(text.data() + i, std::min<size_t>(6, text.size() - i));
    if (rest == "\\u003c") out.push_back('<');
    else if (rest == "\\u003e") out.push_back('>');
    else if (rest == "\\u0026") out.push_back('&');
    else {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    i += 5;
  }
  return out;
}

}  // namespace

std::mutex& modDBLock() {
  static std::mutex lock;
  return lock;
}

std::expected<void, std::string> writeModDB(const fs::path& modsFolder, const Json& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  Json sorted = db;
  sorted.sortKeys();
  const std::string text = unescapeMarkup(sorted.dumpIndented("  ")) + "\n";

  const fs::path file = modsFolder / "db.json";
  std::error_code ec;
  const bool exists = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
  if (exists) {
    auto old = readFile(file);
    if (!old) return std::unexpected(fmt::format("db.json kann nicht gelesen werden: {}", old.error()));
    if (*old == text) return {};
    if (!old->empty()) {
      auto parsed = Json::parse(*old);
      if (!parsed) return std::unexpected("db.json ist beschädigt und wird nicht überschrieben (" + parsed.error() + ")");
      if (!parsed->isObject() && !parsed->isNull()) {
        return std::unexpected(std::string("db.json ist beschädigt und wird nicht überschrieben (kein JSON-Objekt)"));
      }
      fs::path backup = file;
      backup += ".launcher-backup";
      (void)writeFileDirect(backup, *old, 0644);
    }
  } else {
    fs::create_directories(modsFolder, ec);
  }

  return writeFileSafe(file, text, 0644);
}

std::expected<void, std::string> writeModDB(const Json& db) { return writeModDB(modsDir(), db); }

}  // namespace varnix
