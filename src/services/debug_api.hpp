#pragma once
// Read-only developer endpoints that search, read and list text files of the
// game installation and the game user folder. They answer only while the
// data folder holds "debug.flag" with the text "on" (looked at on every
// request) and never reach outside those two folders, links included.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "core/http.hpp"

namespace varnix {

inline constexpr uint64_t kDebugMaxFile = 31457280;  // 30 MiB: larger files are neither searched nor read

bool debugFlagOn(const std::filesystem::path& dataRoot);

// A request path: relative to the game folder, or with "user:" to the user
// folder; "/" and "\" both separate. Refused (nullopt) without a base
// folder, or when the path, with its links resolved, leaves the base.
struct DebugPath {
  std::filesystem::path base;  // resolved
  std::filesystem::path path;  // resolved, inside base
};
std::optional<DebugPath> resolveDebugPath(const std::string& gameFolder, const std::string& userFolder,
                                          const std::string& requested);

struct GrepQuery {
  std::string pattern;
  std::string extensions;  // comma-separated, without dots; "" for every file
  int64_t max = 200;
  int64_t ctx = 150;
};
// Result lines "relative/path:line: text", or an error when the pattern does
// not compile.
std::expected<std::vector<std::string>, std::string> debugGrep(const DebugPath& dir, const GrepQuery& q);
// "N: text" lines from line `from` on, `n` of them.
std::expected<std::string, std::string> debugRead(const DebugPath& file, int64_t from, int64_t n);
std::vector<std::string> debugList(const DebugPath& dir);

void handleDebugGrep(const Request& req, Response& res);
void handleDebugRead(const Request& req, Response& res);
void handleDebugLs(const Request& req, Response& res);

}  // namespace varnix
