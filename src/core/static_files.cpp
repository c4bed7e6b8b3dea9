/*
 * Answers HTTP requests for the web application's files and supplies their content types. The
 * handler from staticFiles cleans the request path, looks it up in a FileSource and ends in a
 * redirect, a not-found answer or serveContent. serveContent asks contentTypeFor for a type unless
 * one is set, then lets the result of parseRanges decide between 200, 206 and 416. The content
 * type table can change at run time and is guarded by typesMutex, whereas the FileSource is fixed
 * once built and is shared by the handler's copies without a lock.
 */
#include "core/static_files.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/embedded_files.hpp"
#include "core/files.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Must be held for as long as the reference from contentTypes(), or an iterator into it, is in
// use.
std::mutex typesMutex;
// Keys are lower case and include the dot; registration and lookup both lower the extension to
// match.
std::map<std::string, std::string, std::less<>>& contentTypes() {
  static std::map<std::string, std::string, std::less<>> types = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".ico", "image/x-icon"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".wav", "audio/wav"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".xml", "text/xml; charset=utf-8"},
  };
  return types;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F may be.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Guesses a type from the first bytes when the extension tells nothing. HTML is matched without
// regard to case, but only at the very start, since leading white space is not skipped. Otherwise
// a control character other than \n, \r, \t or \f within the first 512 bytes means binary. Bytes
// from 0x80 up count as text, so UTF-8 passes, and empty content is plain text.
std::string sniff(std::string_view data) {
  auto starts = [&](std::string_view sig) { return data.substr(0, sig.size()) == sig; };
  std::string head = lower(data.substr(0, 32));
  if (head.starts_with("<!doctype html") || head.starts_with("<html")) return "text/html; charset=utf-8";
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  bool binary = std::any_of(data.begin(), data.begin() + std::min<size_t>(data.size(), 512), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f';
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

// Ranges from parseRanges lie within the file: start + length is at most its size.
struct ByteRange {
  size_t start, length;
};

// Parses a Range header against a size; nullopt for an unsatisfiable or
// malformed one, an empty list when the whole file is to be sent.
std::optional<std::vector<ByteRange>> parseRanges(std::string_view header, size_t size) {
  std::vector<ByteRange> out;
  if (header.empty()) return out;
  if (!header.starts_with("bytes=")) return std::nullopt;
  header.remove_prefix(6);
  // Tells whether at least one range selects bytes. Without it, a header whose ranges all miss
  // would look like an empty list, which means "send the whole file".
  bool anyOverlap = false;
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view part = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.empty()) continue;
    auto dash = part.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string a(part.substr(0, dash)), b(part.substr(dash + 1));
    // Fewer than 19 digits always fit in 64 bits, so std::stoull cannot throw for a value that
    // passed this check.
    auto digits = [](const std::string& s) {
      return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), ::isdigit);
    };
    // A suffix range asks for the last n bytes: "-500" of a 2000-byte file starts at 1500, and of
    // a 200-byte file it is cut to all 200 from 0.
    if (a.empty()) {
      if (!digits(b)) return std::nullopt;
      size_t n = std::stoull(b);
      if (n == 0) continue;
      n = std::min(n, size);
      out.push_back({size - n, n});
      anyOverlap = anyOverlap || size > 0;
    } else {
      if (!digits(a) || (!b.empty() && !digits(b))) return std::nullopt;
      size_t start = std::stoull(a);
      // A range starting past the end is skipped, not an error, because another one may still fit.
      // This also rules out size 0, so size - 1 below cannot wrap around.
      if (start >= size) continue;
      // The end is inclusive and cut to the last byte: for size 100, "90-200" gives end 99 and
      // length 10.
      size_t end = b.empty() ? size - 1 : std::min<size_t>(std::stoull(b), size - 1);
      if (end < start) return std::nullopt;
      out.push_back({start, end - start + 1});
      anyOverlap = true;
    }
  }
  if (!anyOverlap) return std::nullopt;
  return out;
}

struct FileFound {
  std::string data;
  bool isDir = false;
};

// Looks a cleaned path up in the embedded files or the -devui folder.
class FileSource {
 public:
  // Builds the index only for embedded files; a -devui folder is read from disk on each lookup, so
  // edits show at once.
  explicit FileSource(fs::path devui) : devui_(std::move(devui)) {
    if (devui_.empty()) {
      for (const auto& f : embeddedUiFiles()) {
        files_.emplace(std::string(f.path), f.data);
        std::string_view p = f.path;
        // Embedded files have no folder entries, so each parent is derived from the path:
        // "js/lib/a.js" adds "js/lib" and then "js".
        for (auto slash = p.rfind('/'); slash != std::string_view::npos; slash = p.rfind('/')) {
          p = p.substr(0, slash);
          dirs_.emplace(p);
        }
      }
      // The root has the empty name, which is what "/" becomes once its leading slash is gone.
      dirs_.emplace("");
    }
  }

  // `rel` has no leading slash and no "." or ".." parts.
  std::optional<FileFound> find(const std::string& rel) const {
    if (devui_.empty()) {
      if (auto it = files_.find(rel); it != files_.end()) return FileFound{std::string(it->second), false};
      if (dirs_.contains(rel)) return FileFound{{}, true};
      return std::nullopt;
    }
    const fs::path p = devui_ / rel;
    std::error_code ec;
    // The error_code overloads return false instead of throwing, so an unreadable path ends as not
    // found.
    if (fs::is_directory(p, ec)) return FileFound{{}, true};
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    auto data = readFile(p);
    if (!data) return std::nullopt;
    return FileFound{std::move(*data), false};
  }

 private:
  fs::path devui_;
  std::unordered_map<std::string, std::string_view> files_;
  std::set<std::string> dirs_;
};

}  // namespace

// Rebuilds the path from its parts, with ".." dropping the last one kept: "/a/../../b" gives "/b",
// because ".." on an empty list does nothing. A trailing slash is lost too, so staticFiles tests
// the uncleaned path for it.
std::string cleanURLPath(std::string_view p) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

namespace {

void redirect(Response& res, const std::string& location) {
  res.status = 301;
  res.headers.set("Location", location);
  res.headers.set("Content-Type", "text/html; charset=utf-8");
  res.body = "<a href=\"" + location + "\">Moved Permanently</a>.\n\n";
}

}  // namespace

// The extension must include its dot, since contentTypeFor looks up the text from the last dot
// onwards.
void registerContentType(const std::string& ext, const std::string& type) {
  std::string t = type;
  if (t.starts_with("text/") && t.find("charset=") == std::string::npos) t += "; charset=utf-8";
  std::lock_guard lock(typesMutex);
  contentTypes()[lower(ext)] = t;
}

std::string contentTypeFor(std::string_view path, std::string_view content) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // The dot has to come after the last slash; in "v1.2/readme" it belongs to the folder, so the
  // content is examined instead.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::lock_guard lock(typesMutex);
    if (auto it = contentTypes().find(lower(path.substr(dot))); it != contentTypes().end()) return it->second;
  }
  return sniff(content);
}

void serveContent(const Request& req, Response& res, std::string_view name, std::string data) {
  // A type set by the caller beforehand is kept.
  if (!res.headers.has("Content-Type")) res.headers.set("Content-Type", contentTypeFor(name, data));
  res.headers.set("Accept-Ranges", "bytes");
  auto ranges = parseRanges(req.header("Range"), data.size());
  if (!ranges) {
    res.status = 416;
    res.headers.set("Content-Range", "bytes */" + std::to_string(data.size()));
    res.headers.set("Content-Type", "text/plain; charset=utf-8");
    res.body = "invalid range: failed to overlap\n";
    return;
  }
  size_t total = 0;
  // Overlapping ranges count twice: 0-79 requested two times from 100 bytes totals 160, which is
  // over the size and gets the whole file.
  for (const auto& r : *ranges) total += r.length;
  if (ranges->empty() || total > data.size()) {
    // No range, or ranges asking for more than the file: the whole file.
    res.status = 200;
    res.body = std::move(data);
    return;
  }
  res.status = 206;
  if (ranges->size() == 1) {
    const auto& r = ranges->front();
    // Content-Range names the last byte inclusively, hence the - 1: start 90 and length 10 of 100
    // bytes reads "bytes 90-99/100".
    res.headers.set("Content-Range", "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) +
                                         "/" + std::to_string(data.size()));
    res.body = data.substr(r.start, r.length);
    return;
  }
  const std::string boundary = "varnixbyteranges";
  // Read before the header is replaced below, because each part carries the file's own type while
  // the response becomes multipart/byteranges.
  const std::string type = res.headers.get("Content-Type");
  std::string body;
  for (const auto& r : *ranges) {
    body += "\r\n--" + boundary + "\r\nContent-Range: bytes " + std::to_string(r.start) + "-" +
            std::to_string(r.start + r.length - 1) + "/" + std::to_string(data.size()) +
            "\r\nContent-Type: " + type + "\r\n\r\n";
    body.append(data, r.start, r.length);
  }
  body += "\r\n--" + boundary + "--\r\n";
  res.headers.set("Content-Type", "multipart/byteranges; boundary=" + boundary);
  res.body = std::move(body);
}

// The returned handler owns the FileSource through a shared_ptr, so copies of the handler use one
// index.
Handler staticFiles(const fs::path& devui) {
  auto source = std::make_shared<FileSource>(devui);
  return [source](const Request& req, Response& res) {
    res.headers.set("Cache-Control", "no-cache");
    std::string upath = req.path.starts_with('/') ? req.path : "/" + req.path;
    // Sends the browser to the folder address, so that an index page has one URL.
    if (upath.ends_with("/index.html")) return redirect(res, "./");
    std::string clean = cleanURLPath(upath);
    std::string rel = clean.substr(1);
    auto found = source->find(rel);
    if (!found) return writeNotFound(res);
    if (found->isDir) {
      // Without the final slash, relative links in the index page would resolve against the parent
      // folder. "/js" is therefore redirected to "js/".
      if (!upath.ends_with('/')) {
        auto base = clean.substr(clean.rfind('/') + 1);
        return redirect(res, base + "/");
      }
      std::string index = rel.empty() ? "index.html" : rel + "/index.html";
      found = source->find(index);
      if (!found || found->isDir) return writeNotFound(res);
      return serveContent(req, res, index, std::move(found->data));
    }
    // A file address ending in a slash goes back one level: "/js/app.js/" is sent to "../app.js",
    // which resolves to "/js/app.js".
    if (upath.ends_with('/')) return redirect(res, "../" + clean.substr(clean.rfind('/') + 1));
    serveContent(req, res, rel, std::move(found->data));
  };
}

}  // namespace varnix
