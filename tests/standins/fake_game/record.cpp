#include "record.hpp"

#include <unistd.h>

#include <fstream>
#include <string_view>

#include "core/json.hpp"

namespace fakegame {

namespace {

// The launcher's own JSON string writer, so the record reads back exactly.
std::string jsonQuoted(std::string_view s) {
  std::string out;
  varnix::appendQuoted(out, s);
  return out;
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
  // A device such as /dev/null is written into, never replaced: a rename over
  // it as root would turn the machine's /dev/null into a plain file.
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
    std::ofstream(file) << startRecordJson(args, environment);
    return;
  }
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
