/*
 * Serves the debug requests in a fixed sequence: check the flag, resolve the requested path
 * against its base folder, then search, read or list. Resolving yields a DebugPath whose base and
 * path both have their links resolved, and the search and the listing use that base to test each
 * entry they meet. The worker functions take plain arguments and know nothing of HTTP; the
 * handlers at the end translate parameters and choose the status.
 */
#include "services/debug_api.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue/detect.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

constexpr size_t kMaxLine = 8388608;   // a longer line ends the search of its file
constexpr size_t kShownLine = 2000;    // read: longer lines are cut

// The canonical form of `p` when it lies inside `base` (itself canonical).
std::optional<fs::path> insideBase(const fs::path& base, const fs::path& p) {
  // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so a
  // missing file passes here and fails later on reading.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  // Compares whole components, not characters: /data/game2 against /data/game gives "../game2" and
  // is refused, though it shares the prefix.
  auto rel = real.lexically_relative(base);
  if (rel.empty()) return std::nullopt;
  if (rel == ".") return real;
  const std::string first = rel.begin()->string();
  if (first == ".." || rel.is_absolute()) return std::nullopt;
  return real;
}

// The whole text must be a number: "12x" gives the fallback, while "-5" is passed on, so range
// limits are left to the worker functions.
int64_t intParam(const Request& req, std::string_view name, int64_t fallback) {
  const std::string text = req.param(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end) return fallback;
  return v;
}

// On false the not-found answer is already written, and the handler must return at once.
bool debugAllowed(Response& res) {
  if (debugFlagOn(dataRoot())) return true;
  writeNotFound(res);
  return false;
}

std::optional<DebugPath> requestPath(const Request& req, std::string_view key) {
  return resolveDebugPath(catalogueGameFolder(), userPath(), req.param(key));
}

void writeLines(Response& res, const std::vector<std::string>& lines) {
  // An empty list is sent as a default-constructed Json, not as an empty array, so clients must
  // expect both shapes.
  if (lines.empty()) return writeJSON(res, Json());
  Json out = Json::array();
  for (const auto& l : lines) out.push(l);
  writeJSON(res, out);
}

bool extensionMatches(const std::string& name, const std::string& list) {
  if (list.empty()) return true;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string ext = "." + list.substr(start, comma - start);
    if (comma > start && name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      return true;
    }
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool debugFlagOn(const fs::path& root) {
  auto text = platform::readWholeFile(root / "debug.flag");
  return text && trimAscii(*text) == "on";
}

std::optional<DebugPath> resolveDebugPath(const std::string& gameFolder, const std::string& userFolder,
                                          const std::string& requested) {
  std::string rel = requested;
  std::string baseText = gameFolder;
  if (rel.starts_with("user:")) {
    rel.erase(0, 5);
    baseText = userFolder;
  }
  // With an empty base the joined path would be relative to the working directory.
  if (baseText.empty()) return std::nullopt;
  // Must precede the checks: outside Windows a backslash is an ordinary character, and
  // "..\secret.txt" would count as a single file name.
  std::replace(rel.begin(), rel.end(), '\\', '/');
  const fs::path relPath(rel);
  // Joining with an absolute path, or with one on another drive, would replace the base instead of
  // extending it.
  if (relPath.is_absolute() || relPath.has_root_name()) return std::nullopt;
  // Lexically first: no ".." may climb out, whatever the links say.
  const fs::path lexical = (fs::path(baseText) / relPath).lexically_normal();
  const fs::path cleanBase = fs::path(baseText).lexically_normal();
  auto up = lexical.lexically_relative(cleanBase);
  // ".." is fine while it stays inside: "lua/../readme.txt" becomes "readme.txt", but
  // "lua/../../secret.txt" becomes "../secret.txt" and is refused.
  if (up.empty() || (up != "." && up.begin()->string() == "..")) return std::nullopt;
  // Then with links resolved: a link inside the base must not lead out.
  std::error_code ec;
  // The base is resolved as well, since a base that is itself reached through a link would never
  // match the resolved target.
  fs::path base = fs::weakly_canonical(cleanBase, ec);
  if (ec) return std::nullopt;
  auto real = insideBase(base, lexical);
  if (!real) return std::nullopt;
  return DebugPath{base, *real};
}

// Collects the files first and sorts them, so the result order, and with it what `max` cuts off,
// does not depend on the file system's order. Each matching line gives one result, however many
// matches it holds.
std::expected<std::vector<std::string>, std::string> debugGrep(const DebugPath& dir, const GrepQuery& q) {
  RE2::Options options;
  options.set_log_errors(false);
  RE2 re(q.pattern, options);
  if (!re.ok()) return std::unexpected(re.error());
  // Values below 1 mean the default, so a context of 0 gives 150 bytes and not none.
  const int64_t max = q.max < 1 ? 200 : q.max;
  const int64_t ctx = q.ctx < 1 ? 150 : std::min<int64_t>(q.ctx, 20000);

  std::vector<fs::path> files;
  std::error_code ec;
  // The iterator does not descend into linked folders, but a link to a regular file is collected,
  // which is why the base is tested again below. An error in the walk ends it, and the files found
  // so far are still searched.
  for (fs::recursive_directory_iterator it(dir.path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (it->is_regular_file(fe)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  std::vector<std::string> out;
  for (const fs::path& file : files) {
    if (static_cast<int64_t>(out.size()) >= max) break;
    if (!extensionMatches(file.filename().string(), q.extensions)) continue;
    if (!insideBase(dir.base, file)) continue;  // a link to somewhere else
    auto info = platform::fileInfo(file);
    if (!info || info->size > kDebugMaxFile) continue;
    auto mapped = platform::mapFile(file);
    if (!mapped) continue;
    const std::string_view text = mapped->text();
    // Relative to the searched folder, not to the base: a search in "lua" reports "ge/main.lua".
    const std::string relName = file.lexically_relative(dir.path).generic_string();
    size_t pos = 0;
    for (int64_t lineNo = 1; pos < text.size() && static_cast<int64_t>(out.size()) < max; ++lineNo) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      const std::string_view line = text.substr(pos, nl - pos);
      pos = nl + 1;
      if (line.size() > kMaxLine) break;
      re2::StringPiece match;
      if (!re.Match(re2::StringPiece(line.data(), line.size()), 0, line.size(), RE2::UNANCHORED, &match, 1)) continue;
      const size_t start = static_cast<size_t>(match.data() - line.data());
      // For "two" in "line two" with a context of 2, start is 5, so from is 3 and to is min(8, 10)
      // = 8: "e two". The comparison keeps the unsigned subtraction from wrapping near the start
      // of a line.
      const size_t from = start > static_cast<size_t>(ctx) ? start - static_cast<size_t>(ctx) : 0;
      const size_t to = std::min(line.size(), start + match.size() + static_cast<size_t>(ctx));
      out.push_back(relName + ":" + std::to_string(lineNo) + ": " + std::string(trimAscii(line.substr(from, to - from))));
    }
  }
  return out;
}

std::expected<std::string, std::string> debugRead(const DebugPath& file, int64_t from, int64_t n) {
  if (from < 1) from = 1;
  if (n < 1) n = 200;
  auto info = platform::fileInfo(file.path);
  // A file without info goes on to readWholeFile, whose error then becomes the answer.
  if (info && info->size > kDebugMaxFile) return std::unexpected(std::string("Datei ist größer als 30 MiB"));
  auto text = platform::readWholeFile(file.path);
  if (!text) return std::unexpected(text.error());
  std::string out;
  size_t pos = 0;
  for (int64_t lineNo = 1; lineNo < from + n; ++lineNo) {
    // pos equal to the size still counts as a line, so text ending in a newline shows a last empty
    // line; the next round, with pos one past the size, stops.
    if (pos > text->size()) break;
    size_t nl = text->find('\n', pos);
    if (nl == std::string::npos) nl = text->size();
    if (lineNo >= from) {
      std::string_view line(text->data() + pos, nl - pos);
      out += std::to_string(lineNo) + ": ";
      if (line.size() > kShownLine) {
        out.append(line.substr(0, kShownLine));
        out += " …";
      } else {
        out.append(line);
      }
      out += '\n';
    }
    pos = nl + 1;
  }
  return out;
}

// Each entry pairs the bare name with its display text, and the name decides the order: folder "a"
// comes before "a.txt", although "a/" would sort after it. A folder that cannot be opened gives an
// empty list.
std::vector<std::string> debugList(const DebugPath& dir) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir.path, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code se;
    // Tested before type and size, so neither is revealed for a link's target outside the base.
    if (!insideBase(dir.base, it->path())) {
      entries.emplace_back(name, name);  // a link out of the base: its name only
    } else if (it->is_directory(se)) {
      entries.emplace_back(name, name + "/");
    } else if (auto size = it->file_size(se); !se) {
      entries.emplace_back(name, name + " " + std::to_string(size));
    } else {
      entries.emplace_back(name, name);
    }
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(std::move(e.second));
  return out;
}

void handleDebugGrep(const Request& req, Response& res) {
  if (!debugAllowed(res)) return;
  auto dir = requestPath(req, "dir");
  if (!dir) return writeText(res, 400, "bad request");
  auto found = debugGrep(*dir, {.pattern = req.param("q"),
                                .extensions = req.param("ext"),
                                .max = intParam(req, "max", 200),
                                .ctx = intParam(req, "ctx", 150)});
  // A pattern that does not compile gets the same answer as a bad path; RE2's message is not
  // passed on.
  if (!found) return writeText(res, 400, "bad request");
  writeLines(res, *found);
}

void handleDebugRead(const Request& req, Response& res) {
  if (!debugAllowed(res)) return;
  auto file = requestPath(req, "p");
  if (!file) return writeText(res, 400, "bad request");
  auto text = debugRead(*file, intParam(req, "from", 1), intParam(req, "n", 200));
  if (!text) return writeText(res, 404, text.error());
  res.status = 200;
  res.headers.set("Content-Type", "text/plain; charset=utf-8");
  // Keeps browsers from guessing a type such as HTML from the content of the file shown.
  res.headers.set("X-Content-Type-Options", "nosniff");
  res.body = std::move(*text);
}

void handleDebugLs(const Request& req, Response& res) {
  if (!debugAllowed(res)) return;
  auto dir = requestPath(req, "p");
  if (!dir) return writeText(res, 400, "bad request");
  writeLines(res, debugList(*dir));
}

}  // namespace varnix
