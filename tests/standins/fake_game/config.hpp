#pragma once
// The stand-in game's settings: an environment variable wins, else a line
// "KEY=value" in "fake_game.env" beside the executable, else the default.
#include <filesystem>
#include <map>
#include <string>

namespace fakegame {

class Config {
 public:
  explicit Config(const std::filesystem::path& executable);
  std::string text(const std::string& key, const std::string& fallback) const;
  long number(const std::string& key, long fallback) const;

 private:
  std::map<std::string, std::string> file_;
};

}  // namespace fakegame
