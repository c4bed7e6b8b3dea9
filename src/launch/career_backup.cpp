/*
 * Packs a career profile folder into a zip and unpacks it again when the folder is missing. On
 * backup the files are listed, written to a ".tmp" archive, checked against that list, and only
 * then renamed over the current backup, after the current one has been kept under the older name.
 * On restore the newer archive is tried before the older one, each unpacked into a temporary
 * folder that is renamed into place at the end. The two directions meet in the archive comment,
 * which records where the folder lived. The helpers hand errors up as text, and the public
 * functions log them.
 */
#include "launch/career_backup.hpp"

#include <zip.h>

#include <fstream>
#include <map>
#include <memory>

#include "catalogue/gamedata.hpp"
#include "core/json.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "launch/career.hpp"
#include "launch/game_running.hpp"
#include "launch/sp_profiles.hpp"
#include "core/path_text.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

using ZipPtr = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The size is taken while listing. verifyBackupZip compares it with the archive, so a file that
// grows or shrinks before it is packed makes the backup fail instead of replacing the last one.
struct ProfileFile {
  fs::path path;
  std::string entry;  // relative, "/" separators
  uint64_t size = 0;
};

// Every regular file of the profile folder; the first error stops the walk.
std::expected<std::vector<ProfileFile>, std::string> profileFiles(const fs::path& folder) {
  std::vector<ProfileFile> out;
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    // symlink_status does not follow links, so a symbolic link is not a regular file here and
    // stays out of the backup.
    const auto status = it->symlink_status(kind);
    if (kind) return std::unexpected(kind.message());
    if (!fs::is_regular_file(status)) continue;
    std::error_code sizeErr;
    const uint64_t size = it->file_size(sizeErr);
    if (sizeErr) return std::unexpected(sizeErr.message());
    std::string entry = it->path().lexically_relative(folder).generic_string();
    std::replace(entry.begin(), entry.end(), '\\', '/');
    out.push_back({it->path(), std::move(entry), size});
  }
  // A folder that cannot be opened and a walk that breaks off both end the loop with ec set.
  // Without this check a partial list would pass for the whole profile.
  if (ec) return std::unexpected(ec.message());
  return out;
}

// A save file lies in a save slot folder ("autosave…").
bool isSaveFile(const ProfileFile& f) {
  // "AutoSave1/info.json" counts; "info.json" at the top of the profile has no slash and does not.
  // An empty slot folder never gets here, as only files are listed.
  const auto slash = f.entry.find('/');
  return slash != std::string::npos && lowerAscii(f.entry.substr(0, slash)).starts_with("autosave");
}

// The text belongs to the archive handle, so it is copied into a string before the caller's ZipPtr
// discards that handle.
std::string zipError(zip_t* za) { return zip_strerror(za); }

// Where the profile lived: which career folder and the folder's own spelling,
// kept in the archive comment so that a restore puts it back there.
std::string placeComment(size_t dirIndex, const std::string& folderName) {
  // A profile at dirs[1] / "test" gives careerDir 1 and folder "test"; restorePlace reads both
  // back.
  Json c = Json::object();
  c.set("careerDir", Json(static_cast<long long>(dirIndex)));
  c.set("folder", folderName);
  return c.dump();
}

// The files go in as streams: libzip reads each one while it writes the
// archive, so a large profile never sits in memory.
std::expected<void, std::string> writeBackupZip(const fs::path& file, const std::vector<ProfileFile>& files,
                                                const std::string& comment) {
  int error = 0;
  // With zip_discard as the deleter, each early return below drops the archive without writing it.
  ZipPtr za(zip_open(utf8Path(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error), zip_discard);
  if (!za) {
    // A failed open yields no handle to ask for the error text, so the code is turned into text
    // through a temporary zip_error_t.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(msg);
  }
  for (const auto& f : files) {
    zip_source_t* src = zip_source_file(za.get(), f.path.string().c_str(), 0, -1);
    if (!src) return std::unexpected(f.entry + ": " + zipError(za.get()));
    const zip_int64_t index = zip_file_add(za.get(), f.entry.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // The source belongs to the caller until zip_file_add succeeds; after that the archive frees
      // it, so it is freed by hand on this path only.
      zip_source_free(src);
      return std::unexpected(f.entry + ": " + zipError(za.get()));
    }
    if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
      return std::unexpected(f.entry + ": " + zipError(za.get()));
    }
  }
  if (zip_set_archive_comment(za.get(), comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0) {
    return std::unexpected(zipError(za.get()));
  }
  // The files are read and the archive is written here, so an unreadable file or a full disk may
  // show up only now. A failed close leaves the handle alive for ZipPtr to discard; a successful
  // one frees it, which is why the pointer must be released and not discarded again.
  if (zip_close(za.get()) != 0) return std::unexpected(zipError(za.get()));
  (void)za.release();  // closed
  return {};
}

// The new archive opens, passes the reader's consistency check and holds
// exactly the profile's files with their sizes.
std::expected<void, std::string> verifyBackupZip(const fs::path& file, const std::vector<ProfileFile>& files) {
  int error = 0;
  ZipPtr za(zip_open(utf8Path(file).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
  if (!za) return std::unexpected("Sicherung lässt sich nicht öffnen (libzip " + std::to_string(error) + ")");
  std::map<std::string, uint64_t> want;
  for (const auto& f : files) want[f.entry] = f.size;
  const zip_int64_t n = zip_get_num_entries(za.get(), 0);
  // An equal count, together with the lookup of each entry below, means that neither side has a
  // file the other lacks.
  if (n < 0 || static_cast<size_t>(n) != want.size()) return std::unexpected("Sicherung unvollständig");
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) return std::unexpected(zipError(za.get()));
    auto it = want.find(st.name);
    if (it == want.end() || it->second != st.size)
      return std::unexpected(std::string("Eintrag passt nicht: ") + st.name);
  }
  return {};
}

// Keeps the current backup as the older generation. The current name is
// never without a good archive: the copy goes to the older name first.
void keepOlderGeneration(const fs::path& current, const fs::path& older) {
  std::error_code ec;
  if (!fs::exists(current, ec)) return;
  // Already kept (a cut-off backup left both names on one archive): renaming
  // one link of a file onto another does nothing, so nothing is to be done.
  if (fs::equivalent(current, older, ec)) return;
  // equivalent may report an error when the older file does not exist yet, as on the second
  // backup. That is no failure, so it is cleared.
  ec.clear();
  fs::path part = older;
  part += ".tmp";
  fs::remove(part, ec);
  // A hard link keeps the old archive without copying its data; the copy below serves file systems
  // that refuse links. Both names then share one file, so the current backup must be replaced by a
  // rename, as backupCareer does. Writing into it in place would change the older generation too.
  fs::create_hard_link(current, part, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(current, part, fs::copy_options::overwrite_existing, ec);
  }
  if (!ec) fs::rename(part, older, ec);
  // Failing to keep the older generation is only logged; the caller still goes on to install the
  // new backup.
  if (ec) logf("career backup: ältere Sicherung nicht behalten: {}", ec.message());
  std::error_code rm;
  // After a successful rename this finds nothing; after a failed step it clears the partial copy.
  fs::remove(part, rm);
}

// Left-overs of a backup that was cut off: our ".tmp" and the archive
// writer's own temporary files beside it.
void removeStrayTemps(const fs::path& tmp) {
  const std::string prefix = tmp.filename().string();
  std::error_code ec;
  for (auto it = fs::directory_iterator(tmp.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For "SPprofileTest.zip.tmp" this matches that name and anything that continues it with a
    // dot. The backups "SPprofileTest.zip" and "SPprofileTest.1.zip" do not match.
    if (name == prefix || name.starts_with(prefix + ".")) {
      std::error_code rm;
      fs::remove(it->path(), rm);
    }
  }
}

// Compares the paths as they are spelt, without asking the file system. Without a match it gives
// 0, the career folder restorePlace also falls back to.
size_t careerDirIndex(const std::vector<fs::path>& dirs, const fs::path& profileFolder) {
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (profileFolder.parent_path() == dirs[i]) return i;
  }
  return 0;
}

// Where a restore puts the profile: dir / folder. Each half keeps its fallback if only the other
// can be read from the comment.
struct Place {
  fs::path dir;
  std::string folder;
};

// The career folder and folder name of the comment when they are sound,
// else the first career folder and the profile name.
Place restorePlace(zip_t* za, const std::vector<fs::path>& dirs, const std::string& name) {
  // dirs must not be empty; restoreCareerIfMissing checks that before any archive is opened.
  Place place{dirs.front(), name};
  int len = 0;
  const char* text = zip_get_archive_comment(za, &len, 0);
  if (!text || len <= 0) return place;
  auto c = Json::parse(std::string_view(text, static_cast<size_t>(len)));
  if (!c || !c->isObject()) return place;
  // The index is bounded by today's list: a stored 1 with only one career folder left keeps the
  // first folder.
  if (auto index = (*c)["careerDir"].asInt(); index && *index >= 0 && static_cast<size_t>(*index) < dirs.size()) {
    place.dir = dirs[static_cast<size_t>(*index)];
  }
  const std::string folder = (*c)["folder"].asString();
  // The stored text becomes part of a path, so it must pass the profile name rule, which has no
  // room for separators or dots, and be the requested name apart from letter case. For a request
  // of "TEST", a stored "test" is used, while "Other" or "../x" leaves "TEST".
  if (validProfileName(folder) && folder == trimSpace(folder) && sameProfileName(folder, name)) place.folder = folder;
  return place;
}

std::expected<void, std::string> extractEntry(zip_t* za, zip_uint64_t index, const fs::path& target) {
  std::error_code ec;
  // The backup holds entries for files only, so the folders are made from each file's path.
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(za, index, 0), zip_fclose);
  if (!in) return std::unexpected(zipError(za));
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected("Datei lässt sich nicht anlegen: " + target.string());
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
    // Damaged data can surface after part of the file has been written, so the caller must treat
    // the target as unusable on any error.
    if (n < 0) return std::unexpected(zip_file_strerror(in.get()));
    if (n == 0) break;
    out.write(buffer.data(), n);
    if (!out) return std::unexpected("Schreiben fehlgeschlagen: " + target.string());
  }
  // Buffered bytes may reach the disk only at close, so the stream is checked once more
  // afterwards.
  out.close();
  if (!out) return std::unexpected("Schreiben fehlgeschlagen: " + target.string());
  return {};
}

// Extracts one archive into a fresh folder beside the profile's place and
// renames it into place only when every entry was written.
std::expected<void, std::string> restoreFrom(const fs::path& zipFile, const std::vector<fs::path>& dirs,
                                             const std::string& name) {
  int error = 0;
  ZipPtr za(zip_open(utf8Path(zipFile).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
  if (!za) return std::unexpected("Sicherung lässt sich nicht öffnen (libzip " + std::to_string(error) + ")");
  const Place place = restorePlace(za.get(), dirs, name);
  const fs::path target = place.dir / place.folder;
  // The temporary folder lies in the same career folder, so the final rename moves no data. Its
  // dots keep it from being a valid profile name.
  const fs::path tmp = place.dir / ("." + place.folder + ".launcher-tmp");
  std::error_code ec;
  // Files left by an interrupted restore would otherwise end up in the restored profile.
  fs::remove_all(tmp, ec);
  fs::create_directories(tmp, ec);
  if (ec) return std::unexpected(ec.message());

  auto fail = [&](std::string why) -> std::expected<void, std::string> {
    std::error_code rm;
    fs::remove_all(tmp, rm);
    return std::unexpected(std::move(why));
  };
  const zip_int64_t n = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* raw = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) return fail(zipError(za.get()));
    const auto rel = safeEntryPath(raw);
    // An unusable name skips that entry and not the whole restore. Folder entries are skipped
    // without a log line, since extractEntry makes the folders.
    if (!rel) {
      std::string entry = raw;
      if (!entry.empty() && entry.back() != '/' && entry.back() != '\\')
        logf("career restore: Eintrag übersprungen: {}", entry);
      continue;
    }
    if (auto written = extractEntry(za.get(), static_cast<zip_uint64_t>(i), tmp / *rel); !written) {
      return fail(written.error());
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace

// The base path of a profile's backups. Profile names match without regard
// to letter case, so a backup made under another spelling of the name is
// this profile's backup.
fs::path careerBackupBase(const fs::path& profilesFolder, std::string_view name) {
  const fs::path exact = spProfileBase(profilesFolder, name);
  std::error_code ec;
  for (const char* ext : {".zip", ".1.zip"}) {
    // The older name counts too, so a profile left with only its ".1.zip" keeps that base.
    if (fs::exists(fs::path(exact.string() + ext), ec)) return exact;
  }
  const std::string safe = exact.filename().string().substr(9);  // after "SPprofile"
  for (auto it = fs::directory_iterator(profilesFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string file = it->path().filename().string();
    if (!file.starts_with("SPprofile") || !file.ends_with(".zip")) continue;
    // ".1.zip" also ends in ".zip", so it is tested first: "SPprofileTest.1.zip" loses 6
    // characters and "SPprofileTest.zip" loses 4, both giving "SPprofileTest".
    file.resize(file.size() - (file.ends_with(".1.zip") ? 6 : 4));
    if (file.size() > 9 && sameProfileName(file.substr(9), safe)) return profilesFolder / file;
  }
  return exact;
}

fs::path careerBackupFile(const fs::path& profilesFolder, std::string_view name) {
  return careerBackupBase(profilesFolder, name).string() + ".zip";
}

fs::path careerOlderBackupFile(const fs::path& profilesFolder, std::string_view name) {
  return careerBackupBase(profilesFolder, name).string() + ".1.zip";
}

std::optional<fs::path> safeEntryPath(std::string_view entryName) {
  std::string name(entryName);
  // Backslashes are turned first, so that "..\evil.json" is split and caught like "../evil.json"
  // on every platform.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name.back() == '/' || name.front() == '/') return std::nullopt;
  // A colon is refused anywhere in the name, which covers "C:/x" as well as the drive-relative
  // "c:x".
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return std::nullopt;
  fs::path rel;
  size_t start = 0;
  while (start <= name.size()) {
    // The last part has no slash after it; min then gives the end of the name, and start moves
    // past it to end the loop. "./a//b.json" yields ".", "a", "" and "b.json", hence a/b.json.
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    // Any ".." refuses the name, even where the path would stay inside, as in "a/b/../c.json".
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") rel /= part;
    start = end + 1;
  }
  // Whatever the text looks like, the result must stay below the folder.
  rel = rel.lexically_normal();
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  const std::string first = rel.begin()->string();
  if (first == ".." || first == ".") return std::nullopt;
  return rel;
}

void backupCareer(const std::vector<fs::path>& dirs, const fs::path& profilesFolder, std::string_view name) {
  const fs::path folder = careerSaveDir(dirs, name);
  if (folder.empty()) return;
  auto files = profileFiles(folder);
  if (!files) {
    logf("career backup: {}: {}", name, files.error());
    return;
  }
  // A folder without save files must not push a good backup out, so this returns before any
  // archive is touched.
  if (std::none_of(files->begin(), files->end(), isSaveFile)) {
    logf("career backup: {}: keine Spielstände im Profilordner, die letzte Sicherung bleibt", name);
    return;
  }
  const fs::path zip = careerBackupFile(profilesFolder, name);
  fs::path tmp = zip;
  tmp += ".tmp";
  std::error_code ec;
  fs::create_directories(profilesFolder, ec);
  // Runs before writing to clear an earlier cut-off attempt, and again below if this one fails.
  removeStrayTemps(tmp);

  const std::string comment = placeComment(careerDirIndex(dirs, folder), folder.filename().string());
  auto written = writeBackupZip(tmp, *files, comment);
  if (written) written = verifyBackupZip(tmp, *files);
  if (!written) {
    removeStrayTemps(tmp);
    logf("career backup: {}: {}", name, written.error());
    return;
  }
  // Must come before the rename, which takes the current name away from the previous archive.
  keepOlderGeneration(zip, careerOlderBackupFile(profilesFolder, name));
  fs::rename(tmp, zip, ec);
  if (ec) {
    fs::remove(tmp, ec);
    logf("career backup: {}", ec.message());
    return;
  }
  // Only a profile that already has a record gets the backup time, in Unix seconds; the archive
  // does not depend on it.
  if (auto record = readSPProfile(profilesFolder, name)) {
    record->Backup = nowUnixMillis() / 1000;
    writeSPProfile(profilesFolder, *record);
  }
  logf("Karriere-Profil gesichert: {}", zip.string());
}

void backupCareer(const std::string& name) { backupCareer(careerDirs(), profilesDir(), name); }

void restoreCareerIfMissing(const std::vector<fs::path>& dirs, const fs::path& profilesFolder,
                            std::string_view requested) {
  const std::string name = trimSpace(requested);
  // Any existing folder stops the restore, whatever it holds. The name is checked first because it
  // may become the folder name.
  if (dirs.empty() || !validProfileName(name) || !careerSaveDir(dirs, name).empty()) return;
  const fs::path candidates[] = {careerBackupFile(profilesFolder, name), careerOlderBackupFile(profilesFolder, name)};
  std::error_code ec;
  // Checked before the game state, so that a profile without backups does not log a refused
  // restore.
  if (!fs::exists(candidates[0], ec) && !fs::exists(candidates[1], ec)) return;
  if (auto free = errGameRunning(); !free) {
    logf("Karriere-Profil nicht wiederhergestellt (das Spiel läuft): {}", name);
    return;
  }
  // Newest first. A failed attempt removes its temporary folder, so the older archive starts
  // afresh.
  for (const auto& zip : candidates) {
    if (!fs::exists(zip, ec)) continue;
    auto restored = restoreFrom(zip, dirs, name);
    if (restored) {
      logf("Karriere-Profil wiederhergestellt: {}", name);
      return;
    }
    logf("Karriere-Profil konnte nicht wiederhergestellt werden: {} ({}: {})", name, zip.filename().string(),
         restored.error());
  }
}

void restoreCareerIfMissing(const std::string& name) { restoreCareerIfMissing(careerDirs(), profilesDir(), name); }

}  // namespace varnix
