#pragma once
// The game's JSON settings files as plain maps. A file that exists but cannot
// be read as JSON is never overwritten, and every rewrite of an existing file
// leaves its previous bytes beside it as ".launcher-backup".
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace varnix {

// Top-level members by name; numbers keep the text they were read with.
using JSONMap = std::map<std::string, Json>;

// A missing file is an empty map; any other read error is returned.
std::expected<JSONMap, std::string> readJSONMapChecked(const std::filesystem::path& path);

// Blank contents are an empty map. Strict JSON first (only the first value
// counts), then the game's relaxed JSON; anything else is reported as
// damaged, naming the file's base name.
std::expected<JSONMap, std::string> parseJSONMap(std::string_view contents, const std::filesystem::path& path);

// Writes the map with two-space indentation and sorted keys. Refuses to
// replace a file that does not parse; otherwise the old bytes go to
// path + ".launcher-backup" first and the new text replaces the file atomically.
std::expected<void, std::string> writeJSONMap(const std::filesystem::path& path, const JSONMap& map);

// Like writeJSONMap, for an undo: when the file's ".launcher-backup" holds
// exactly these values, its bytes are written back instead of a new text,
// so a file that nothing else changed is left as it was, byte for byte.
std::expected<void, std::string> writeJSONMapRestoring(const std::filesystem::path& path, const JSONMap& map);

}  // namespace varnix
