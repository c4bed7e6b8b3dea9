#pragma once
// Requests and answers as the handlers see them, and the answer conventions
// shared by every endpoint.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/json_record.hpp"

namespace varnix {

// Header fields; names compare without regard to case.
class HeaderList {
 public:
  // First value of the field, "" when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  void set(std::string_view name, std::string value);  // replaces every field of that name
  void add(std::string_view name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method = "GET";
  std::string path;      // decoded
  std::string rawQuery;  // after "?", undecoded
  HeaderList headers;
  std::vector<std::pair<std::string, std::string>> params;  // decoded query parameters
  std::string body;
  std::string remoteAddr;
  // Set instead of `body` for the paths registered with `streamRequestBody`:
  // hands the body to the sink piece by piece; false when the sender broke
  // off or the sink refused a piece.
  std::function<bool(const std::function<bool(std::string_view)>& sink)> bodyReader;

  std::string header(std::string_view name) const { return headers.get(name); }
  std::string param(std::string_view name) const;
  bool hasParam(std::string_view name) const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;
};

using Handler = std::function<void(const Request&, Response&)>;

// The success answer of every JSON endpoint: always gzip-compressed.
void writeJSON(Response& res, const Json& value);
template <JsonRecord R>
void writeJSON(Response& res, const R& record) {
  writeJSON(res, toJson(record));
}
// {"error": message, "ok": false}, uncompressed.
void jsonErr(Response& res, int status, std::string_view message);
// Plain text answer: the text and one line break.
void writeText(Response& res, int status, std::string_view text);
inline void writeNotFound(Response& res) { writeText(res, 404, "404 page not found"); }
inline void writeForbidden(Response& res) { writeText(res, 403, "forbidden"); }

std::string gzipCompress(std::string_view data);

// A NUL or other control character (below 0x20, or 0x7F): such a decoded
// path or name is refused wherever it would reach a file.
bool hasControlCharacter(std::string_view text);

}  // namespace varnix
