/*
 * Prepares what the hosted server needs on disk: its folder, its TOML configuration and the server
 * program. ensureServerExe drives the download: it takes the path from serverExe, stops if
 * serverExeInstalled accepts the file there, and otherwise passes the URL and checksum from
 * serverExeDownload to download. The configuration takes a separate way, with serverConfigText
 * building the text and writeServerConfig storing it. Failures of writing and downloading come
 * back as text for the caller.
 */
#include "multiplayer/server_files.hpp"
#include "host_settings_build.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "core/download.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/outside_services.hpp"
#include "core/path_text.hpp"
#include "core/paths.hpp"
#include "platform/beammp_program.hpp"
#include "platform/system_info.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Quotes and backslashes are escaped, so a name entered by the user cannot end its value early and
// start another key: a"b becomes "a\"b".
std::string tomlString(std::string_view s) {
  std::string out;
  appendQuoted(out, s);
  return out;
}

// A server program larger than this is no release of it.
constexpr int64_t kServerExeMaxBytes = int64_t(256) << 20;

}  // namespace

fs::path serverDir() {
  fs::path dir = dataRoot() / "server";
  std::error_code ec;
  // The mode is set only when the folder was created just now, so permissions changed later are
  // kept. An error is not reported here; the path is returned either way.
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms(0755), ec);
  return dir;
}

fs::path serverExe() {
  // A variable that is set but empty counts as unset. With an override serverDir is not called, so
  // no server folder is created.
  if (auto env = platform::environmentValue("VRNX_SERVER_EXE"); env && !env->empty()) return pathFromUtf8(*env);
  return serverDir() / platform::beamMPServerProgram().file;
}

std::string serverConfigText(const ServerConfig& c) {
  std::string out;
  out += "# written by Varnix.drive\n";
  out += "[General]\n";
  out += "Name = " + tomlString(c.name) + "\n";
  out += fmt::format("Port = {}\n", c.port);
  out += "AuthKey = " + tomlString(c.authKey) + "\n";
  out += "AllowGuests = true\n";
  out += "LogChat = true\n";
  out += "Debug = false\n";
  out += "IP = \"::\"\n";
  out += "Private = true\n";
  out += "InformationPacket = true\n";
  out += fmt::format("MaxCars = {}\n", c.maxCars);
  out += fmt::format("MaxPlayers = {}\n", c.maxPlayers);
  // The path is put together first and quoted as a whole: "italy" gives "/levels/italy/info.json".
  out += "Map = " + tomlString("/levels/" + c.level + "/info.json") + "\n";
  out += "Description = \"Hosted with Varnix.drive\"\n";
  out += "ResourceFolder = " + tomlString(c.resourceFolder) + "\n";
  out += "Tags = " + tomlString(c.career ? "Career" : "Freeroam") + "\n";
  out += "\n";
  out += "[Misc]\n";
  out += "ImScaredOfUpdates = true\n";
  out += "UpdateReminderTime = \"30d\"\n";
  return out;
}

std::expected<void, std::string> writeServerConfig(const fs::path& folder, const ServerConfig& config) {
  return writeFileSafe(folder / "ServerConfig.toml", serverConfigText(config), 0600);
}

bool serverExeInstalled(const fs::path& exe) {
  std::error_code ec;
  auto size = fs::file_size(exe, ec);
  // `ec` still holds the result of file_size when it is tested first; is_regular_file then
  // overwrites it. The size must exceed the minimum, so a file of exactly 100000 bytes does not
  // count as installed.
  return !ec && fs::is_regular_file(exe, ec) && size > kServerExeMinBytes;
}

std::expected<ServerDownload, std::string> serverExeDownload() {
  std::string host = outsideServiceAddress("VRNX_CODE_HOST");
  if (host.empty()) return std::unexpected(std::string("keine Download-Adresse in diesem Build"));
  while (!host.empty() && host.back() == '/') host.pop_back();
  auto program = platform::beamMPServerProgram();
  return ServerDownload{host + VRNX_SERVER_RELEASE_PATH + program.asset, program.sha256};
}

std::expected<void, std::string> ensureServerExe(const std::function<void()>& onDownload,
                                                 const std::function<void(double)>& progress) {
  const fs::path exe = serverExe();
  // Leaving here sends no request and never calls `onDownload`.
  if (serverExeInstalled(exe)) return {};
  if (onDownload) onDownload();
  auto source = serverExeDownload();
  if (!source) return std::unexpected(source.error());
  // Nothing is run that did not come over https and, where the build knows
  // its checksum, match it; the old program stays when any of that fails.
  DownloadOptions options;
  options.httpsOnly = true;
  // 256 << 20 is 268435456 bytes.
  options.maxBytes = kServerExeMaxBytes;
  options.sha256 = source->sha256;
  if (auto done = download(source->url, exe, progress, options); !done) return done;
  std::error_code ec;
  // The program can only be started with its execute bits set, so failing to set them fails the
  // whole call.
  fs::permissions(exe, fs::perms(0755), ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", exe.string(), ec.message()));
  return {};
}

}  // namespace varnix
