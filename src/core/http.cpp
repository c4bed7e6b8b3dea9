/*
 * Keeps the name and value lists behind header fields and query parameters, and fills a Response
 * in the shapes the endpoints share. Header names match without regard to case, while parameter
 * names must match exactly. The answer writers set status, headers and body together; the JSON
 * success writer also sorts map keys and passes its text through the gzip helper, so that the body
 * fits the encoding it declares.
 */
#include "core/http.hpp"

#include <zlib.h>

#include <algorithm>

namespace varnix {

namespace {
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

std::string HeaderList::get(std::string_view name) const {
  for (const auto& [k, v] : fields_) {
    if (sameName(k, name)) return v;
  }
  return {};
}

bool HeaderList::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& kv) { return sameName(kv.first, name); });
}

void HeaderList::set(std::string_view name, std::string value) {
  // Dropping the old fields first means the new one lands at the end of the list: setting
  // content-type on a list of Content-Type and ETag leaves ETag, content-type.
  std::erase_if(fields_, [&](const auto& kv) { return sameName(kv.first, name); });
  fields_.emplace_back(std::string(name), std::move(value));
}

void HeaderList::add(std::string_view name, std::string value) { fields_.emplace_back(std::string(name), std::move(value)); }

// An absent parameter and one sent with an empty value both give an empty string; hasParam tells
// them apart.
std::string Request::param(std::string_view name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return {};
}

bool Request::hasParam(std::string_view name) const {
  return std::any_of(params.begin(), params.end(), [&](const auto& kv) { return kv.first == name; });
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Plain char may be signed, and then the bytes of UTF-8 letters would be negative and pass for
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

std::string gzipCompress(std::string_view data) {
  z_stream zs{};
  // 15 window bits + 16: a gzip wrapper rather than a bare zlib stream.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  // deflateBound depends on the settings given to deflateInit2, so it comes after it; with that
  // much room a single deflate call with Z_FINISH can write the whole stream.
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void writeJSON(Response& res, const Json& value) {
  res.status = 200;
  res.headers.set("Content-Type", "application/json; charset=utf-8");
  res.headers.set("Cache-Control", "no-store");
  res.headers.set("Content-Encoding", "gzip");
  // Maps in byte order of their keys, records in their declared order.
  std::string text = value.dumpMapsSorted();
  text.push_back('\n');
  res.body = gzipCompress(text);
}

void jsonErr(Response& res, int status, std::string_view message) {
  res.status = status;
  res.headers.set("Content-Type", "application/json; charset=utf-8");
  res.headers.set("X-Content-Type-Options", "nosniff");
  Json body = Json::object();
  body.set("error", std::string(message));
  body.set("ok", false);
  res.body = body.dump() + "\n";
}

void writeText(Response& res, int status, std::string_view text) {
  res.status = status;
  res.headers.set("Content-Type", "text/plain; charset=utf-8");
  res.headers.set("X-Content-Type-Options", "nosniff");
  res.body = std::string(text) + "\n";
}

}  // namespace varnix
