#pragma once
// Performance mode's second half: a fixed set of costly game settings is
// lowered while the switch is on, and every value it changed is put back
// when the switch is turned off. The previous values are kept in
// perf-settings.json before any settings file changes.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace varnix {

struct PerfTweak {
  enum class Rule { Fixed, Ceiling, Mapping };
  std::string setting;
  Rule rule = Rule::Fixed;
  Json fixed;                     // Fixed
  double ceiling = 0;             // Ceiling
  std::vector<std::string> from;  // Mapping: these texts (any case) ...
  std::string to;                 // ... become this one
  std::string label;
};

const std::vector<PerfTweak>& perfTweaks();

std::filesystem::path perfSettingsFile();
std::filesystem::path perfSettingsFile(const std::filesystem::path& dataFolder);

// A number from a number, or from a text that reads as one.
std::optional<double> numOf(const Json& value);

// One row's rule: the new value when it changes the setting.
std::optional<Json> perfTweakValue(const Json& current, bool present, const PerfTweak& row);

struct PerfSettingsPlaces {
  std::filesystem::path dataFolder;
  std::filesystem::path gameFolder;
  std::filesystem::path userFolder;
};
PerfSettingsPlaces currentPerfSettingsPlaces();

// Lowers the table's settings (nothing when the tweaks are already in force);
// returns the number changed.
std::expected<int, std::string> perfSettingsApply(const PerfSettingsPlaces& places);
std::expected<void, std::string> perfSettingsRestore(const PerfSettingsPlaces& places);

// Makes the game settings match the switch, unless the game runs.
void perfSettingsSync();

}  // namespace varnix
