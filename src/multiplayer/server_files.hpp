#pragma once
// The hosted server's folder and the files the launcher puts into it: the
// server program (fetched on first use), its configuration "ServerConfig.toml".
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace varnix {

// "server" in the data folder, created (0755) when asked for.
std::filesystem::path serverDir();
// The server program: VRNX_SERVER_EXE when set, else this system's file name
// in the server folder.
std::filesystem::path serverExe();

// What goes into ServerConfig.toml.
struct ServerConfig {
  std::string name;
  std::string level;           // map id
  std::string authKey;         // written as entered: the server reads it from the file
  std::string resourceFolder;  // "Resources" or "ResourcesCareer"
  int port = 30814;
  int maxPlayers = 8;
  int maxCars = 3;
  bool career = false;
};

// The file's text, every string in JSON quoting (a valid TOML basic string,
// "<", ">" and "&" as \u escapes).
std::string serverConfigText(const ServerConfig& config);

// Writes ServerConfig.toml into `folder` in one step. The file holds the
// server's key, so only the user may read it (0600).
std::expected<void, std::string> writeServerConfig(const std::filesystem::path& folder, const ServerConfig& config);

// The server program is there and large enough to be one.
bool serverExeInstalled(const std::filesystem::path& exe);
inline constexpr uintmax_t kServerExeMinBytes = 100000;

// Where the server program comes from, and the SHA-256 it must have (empty:
// the build knows none). The address comes from VRNX_CODE_HOST.
struct ServerDownload {
  std::string url;
  std::string sha256;
};
std::expected<ServerDownload, std::string> serverExeDownload();

// Makes sure the server program is there: nothing when it is; else it is
// downloaded over https (and checked against the build's SHA-256, when
// there is one) and made executable. `onDownload` is called once before a
// download begins, `progress` with 0 to 1 during it.
std::expected<void, std::string> ensureServerExe(const std::function<void()>& onDownload,
                                                 const std::function<void(double)>& progress);

}  // namespace varnix
