/*
 * Collects the paths and versions the launcher has detected and either answers them as JSON or
 * packs them into a zip together with logs and settings. For the archive, handleDiagnostics
 * gathers all inputs first and hands them to writeDiagnostics, which therefore needs no global
 * state beyond the app version and can run on made-up inputs. The archive is built under a ".part"
 * name and takes its final name only once it is complete.
 */
#include "services/setup.hpp"

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <shared_mutex>

#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "core/settings_api.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"
#include "services/shell_api.hpp"
#include "core/path_text.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

// The whole file, or only its last `tail` bytes when it is larger (tail > 0).
std::optional<std::string> readFileTail(const fs::path& file, int64_t tail) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const int64_t size = in.tellg();
  if (size < 0) return std::nullopt;
  // With a tail of 3145728, a file of 5242880 bytes is read from offset 2097152; a file of exactly
  // the tail's size is read whole.
  const int64_t from = tail > 0 && size > tail ? size - tail : 0;
  in.seekg(from);
  std::string data(static_cast<size_t>(size - from), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // The file can shrink between measuring and reading, so the zero bytes that were not filled are
  // cut off.
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

// Matches anywhere in the name and ignores case: "beammpAuthKey" is a hit, and so would be
// "hotkey".
bool namesSecret(std::string_view name) {
  std::string lower;
  // The cast is needed because tolower is undefined for negative char values, which non-ASCII
  // bytes can have.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("key") != std::string::npos || lower.find("token") != std::string::npos ||
         lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos;
}

std::string gameVersion() {
  GameData& g = gameData();
  // The returned string is copied before the lock is released, so the caller holds its own version
  // text.
  std::shared_lock lock(g.mu);
  return g.Version;
}

}  // namespace

std::string diagnosticsFileName(const std::tm& t) {
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0: 125 and 2 become 2025 and 03. There are no seconds
  // in the name, so two archives from the same minute share it.
  std::snprintf(buf, sizeof buf, "Varnix-Diagnose-%04d-%02d-%02d_%02d-%02d.zip", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min);
  return buf;
}

fs::path diagnosticsFolder(const fs::path& home, const fs::path& dataRoot) {
  if (!home.empty()) {
    for (const char* name : {"Downloads", "Desktop"}) {
      if (dirExists(home / name)) return home / name;
    }
  }
  return dataRoot;
}

// Works on its own copy and goes down into nested objects. An empty value stays empty, so the
// reader can still tell a key that was never set from a hidden one.
Json hideSecrets(Json settings) {
  for (auto& [name, value] : settings.members()) {
    if (value.isObject()) {
      value = hideSecrets(std::move(value));
    } else if (namesSecret(name) && value.isString() && !value.asString().empty()) {
      value = Json("(hidden)");
    }
  }
  return settings;
}

std::expected<fs::path, std::string> writeDiagnostics(const fs::path& folder, const DiagnosticsInputs& in,
                                                      const std::tm& local) {
  const fs::path target = folder / diagnosticsFileName(local);
  // The part file lies beside its target, so the final move stays within one folder.
  const fs::path part = target.string() + ".part";
  int error = 0;
  // ZIP_TRUNCATE drops what an interrupted run may have left under the same part name instead of
  // adding to it.
  zip_t* za = zip_open(utf8Path(part).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string text = part.string() + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(text);
  }
  // libzip reads the entries' bytes when the archive is closed.
  std::deque<std::string> held;
  // A deque does not move its elements on push_back, so the pointers given to libzip stay valid; a
  // vector could relocate the strings. The last argument 0 leaves the bytes' ownership with held.
  auto add = [&](const std::string& name, std::string data) {
    held.push_back(std::move(data));
    zip_source_t* source = zip_source_buffer(za, held.back().data(), held.back().size(), 0);
    if (!source) return;
    const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // The archive takes over the source only when the add succeeds, so after a failure it must
      // be freed here. That entry is then left out and the rest of the archive goes on.
      zip_source_free(source);
      return;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  };
  // "linux/amd64" comes out unchanged, while a name without a slash, such as "linux", becomes
  // "linux/".
  const auto slash = in.system.find('/');
  add("info.txt", "Launcher " + std::string(kAppVersion) + "\nOS " + in.system.substr(0, slash) + "/" +
                      (slash == std::string::npos ? std::string() : in.system.substr(slash + 1)) + "\nGame " +
                      in.gamePath + " (" + in.gameVersion + ")\nUser " + in.userPath + "\nBeamMP " + in.beammpPath +
                      "\nBrowser " + in.browser + "\n");
  // A log that cannot be opened leaves its entry out; it does not fail the archive.
  if (auto log = readFileTail(in.launcherLog, 0)) add("launcher.log", std::move(*log));
  add("launcher-settings.json", hideSecrets(in.settings).dumpIndented("  "));
  if (!in.userPath.empty()) {
    if (auto log = readFileTail(fs::path(in.userPath) / "beamng.log", kGameLogTail)) add("beamng.log", std::move(*log));
    if (auto local = readFileTail(fs::path(in.userPath) / "settings" / "settings.json", 0)) {
      add("game-settings-local.json", std::move(*local));
    }
  }
  // The compressing and writing happen in this call, so held must live until here. After a failed
  // close the handle is still open and has to be discarded.
  if (zip_close(za) != 0) {
    std::string text = part.string() + ": " + zip_strerror(za);
    zip_discard(za);
    std::error_code ec;
    fs::remove(part, ec);
    return std::unexpected(text);
  }
  if (auto moved = platform::replaceFile(part, target); !moved) {
    std::error_code ec;
    fs::remove(part, ec);
    return std::unexpected(moved.error());
  }
  return target;
}

Json setupInfo() {
  // Looked up once, so that gamePath, gameFound and gameExe agree within one answer.
  const std::string game = catalogueGameFolder();
  Json out = Json::object();
  out.set("launcherExe", exePath());
  out.set("appVersion", kAppVersion);
  out.set("gamePath", game);
  out.set("gameFound", !game.empty());
  out.set("gameVersion", gameVersion());
  out.set("gameExe", game.empty() ? std::string("BeamNG.drive.exe") : gameExePath(game));
  out.set("userPath", userPath());
  out.set("modsDir", modsDir());
  out.set("beammpPath", detectBeamMP());
  out.set("configDir", dataRoot().string());
  out.set("cacheDir", cacheDir().string());
  out.set("logFile", (dataRoot() / "launcher.log").string());
  out.set("browser", platform::findBrowser().string());
  out.set("os", platform::systemName());
  return out;
}

void handleSetup(const Request&, Response& res) { writeJSON(res, setupInfo()); }

void handleDiagnostics(const Request&, Response& res) {
  DiagnosticsInputs in{
      .gamePath = catalogueGameFolder(),
      .gameVersion = gameVersion(),
      .userPath = userPath(),
      .beammpPath = detectBeamMP(),
      .browser = platform::findBrowser().string(),
      .system = platform::systemName(),
      .launcherLog = dataRoot() / "launcher.log",
      .settings = toJson(getSettings()),
  };
  const std::tm local = platform::localTime(std::time(nullptr));
  auto written = writeDiagnostics(diagnosticsFolder(platform::homeDir(), dataRoot()), in, local);
  if (!written) return jsonErr(res, 500, written.error());
  logLine("diagnostics: " + written->string());
  // Showing the file is an extra: without this operation the answer still names the path.
  if (shellOps().selectInExplorer) shellOps().selectInExplorer(*written);
  Json out = Json::object();
  out.set("ok", true);
  out.set("file", written->string());
  writeJSON(res, out);
}

}  // namespace varnix
