#include "record.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string_view>

namespace fakegame {

namespace {

std::string jsonQuoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string startRecordJson(const std::vector<std::string>& args, char** environment) {
  std::string json = "{\"pid\": " + std::to_string(::getpid()) + ", \"args\": [";
  for (size_t i = 0; i < args.size(); ++i) json += (i ? ", " : "") + jsonQuoted(args[i]);
  std::error_code ec;
  json += "], \"cwd\": " + jsonQuoted(std::filesystem::current_path(ec).string()) + ", \"env\": {";
  bool first = true;
  for (char** e = environment; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    json += (first ? "" : ", ") + jsonQuoted(kv.substr(0, eq)) + ": " + jsonQuoted(kv.substr(eq + 1));
    first = false;
  }
  return json + "}}\n";
}

void writeStartRecord(const std::filesystem::path& file, const std::vector<std::string>& args, char** environment) {
  // Written under a temporary name first: a test polling for the file never
  // reads half of it.
  auto tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << startRecordJson(args, environment);
  }
  std::filesystem::rename(tmp, file);
}

}  // namespace fakegame
