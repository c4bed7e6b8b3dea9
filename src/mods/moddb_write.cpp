#include "mods/moddb_write.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "catalogue/detect.hpp"
#include "core/files.hpp"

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

// Json::sortKeys, skipping the objects already in order: a register this
// launcher wrote is, and sorting it again costs more than writing it.
void sortKeysWhereNeeded(Json& value) {
  if (value.isObject()) {
    auto& members = value.members();
    const auto byKey = [](const Json::Member& a, const Json::Member& b) { return a.first < b.first; };
    if (!std::is_sorted(members.begin(), members.end(), byKey)) std::stable_sort(members.begin(), members.end(), byKey);
    for (auto& member : members) sortKeysWhereNeeded(member.second);
  } else if (value.isArray()) {
    for (auto& item : value.items()) sortKeysWhereNeeded(item);
  }
}

// Sorts `db` in place and gives its text.
std::string registerTextSorting(Json& db) {
  sortKeysWhereNeeded(db);
  return unescapeMarkup(db.dumpIndented("  ")) + "\n";
}

std::string registerText(const Json& db) {
  Json sorted = db;
  return registerTextSorting(sorted);
}

// Replaces db.json by `text`: nothing is written when the bytes are the same,
// a register that does not parse is never replaced, and the old bytes go to
// db.json.launcher-backup first.
std::expected<void, std::string> replaceRegister(const fs::path& modsFolder, const std::string& text) {
  const fs::path file = modsFolder / "db.json";
  std::error_code ec;
  const bool exists = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
  if (exists) {
    auto old = readFile(file);
    if (!old) return std::unexpected(fmt::format("db.json kann nicht gelesen werden: {}", old.error()));
    if (*old == text) return {};
    // The register just read for this change is known to parse; anything else is checked here.
    if (!old->empty() && !isKnownModDBText(modsFolder, *old)) {
      auto parsed = Json::parse(*old);
      if (!parsed) return std::unexpected("db.json ist beschädigt und wird nicht überschrieben (" + parsed.error() + ")");
      if (!parsed->isObject() && !parsed->isNull()) {
        return std::unexpected(std::string("db.json ist beschädigt und wird nicht überschrieben (kein JSON-Objekt)"));
      }
    }
    if (!old->empty()) {
      fs::path backup = file;
      backup += ".launcher-backup";
      (void)writeFileSafe(backup, *old, 0644);  // a killed write never leaves half a backup
    }
  } else {
    fs::create_directories(modsFolder, ec);
  }
  return writeFileSafe(file, text, 0644);
}

Json sortedCopy(Json value) {
  value.sortKeys();
  return value;
}

}  // namespace

std::mutex& modDBLock() {
  static std::mutex lock;
  return lock;
}

std::expected<void, std::string> writeModDB(const fs::path& modsFolder, const Json& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  return replaceRegister(modsFolder, registerText(db));
}

std::expected<void, std::string> writeModDB(const Json& db) { return writeModDB(modsDir(), db); }

std::expected<void, std::string> writeModDB(const fs::path& modsFolder, Json&& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  std::string text = registerTextSorting(db);
  auto written = replaceRegister(modsFolder, text);
  // A tree read from the register with switches changed or entries removed
  // reads back from its text exactly as it is now.
  if (written) rememberModDB(modsFolder, std::move(text), std::move(db));
  return written;
}

std::expected<void, std::string> writeModDBRestoring(const fs::path& modsFolder, const Json& db) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  if (auto old = readFile(modsFolder / "db.json.launcher-backup")) {
    auto parsed = Json::parse(*old);
    if (parsed && sortedCopy(std::move(*parsed)) == sortedCopy(db)) return replaceRegister(modsFolder, *old);
  }
  return replaceRegister(modsFolder, registerText(db));
}

}  // namespace varnix
