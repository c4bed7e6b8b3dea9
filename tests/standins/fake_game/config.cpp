/*
 * Parses the settings file once in the constructor; each later lookup asks the environment afresh
 * before it turns to the stored map.
 */
#include "config.hpp"

#include <cstdlib>
#include <fstream>

namespace fakegame {

Config::Config(const std::filesystem::path& executable) {
  std::ifstream in(executable.parent_path() / "fake_game.env");
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos || line.starts_with('#')) continue;
    file_[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

std::string Config::text(const std::string& key, const std::string& fallback) const {
  if (const char* v = std::getenv(key.c_str())) return v;
  if (auto it = file_.find(key); it != file_.end()) return it->second;
  return fallback;
}

long Config::number(const std::string& key, long fallback) const {
  std::string v = text(key, "");
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // Text left after the digits rejects the whole value: "10ms" stops at the m and gives the
  // fallback, while "-5" is accepted.
  return *end ? fallback : n;
}

}  // namespace fakegame
