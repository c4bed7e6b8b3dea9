#pragma once
// The web application's files: embedded in the program, or read from a
// folder during development (-devui).
#include <filesystem>
#include <string>
#include <string_view>

#include "core/http.hpp"

namespace varnix {

// Adds or replaces the content type of a file extension (".ttf" → "font/ttf").
// Text types get "; charset=utf-8".
void registerContentType(const std::string& ext, const std::string& type);
std::string contentTypeFor(std::string_view path, std::string_view content);

// Serves files below `devui`, or the embedded files when it is empty, with
// Cache-Control "no-cache", index files for folders and byte ranges.
Handler staticFiles(const std::filesystem::path& devui);

// A URL path made absolute and clean: no "." or ".." parts (never above the
// root), no doubled slashes.
std::string cleanURLPath(std::string_view path);

// Answers `data` as the whole file of that name, honouring a Range header.
void serveContent(const Request& req, Response& res, std::string_view name, std::string data);

}  // namespace varnix
