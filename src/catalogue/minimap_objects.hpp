#pragma once
// The objects of a level's object files (".../main/**/items.level.json"):
// JSON objects one after the other, decoded one at a time into the few
// fields the minimap needs.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/archive.hpp"

namespace varnix {

struct levelObj {
  std::string Class;
  std::string Name;
  std::string Material;
  std::vector<std::vector<double>> Nodes;  // x, y, z, width, ...
  std::optional<double> Drivability;       // absent is not the same as 0
  std::vector<double> Position;
  std::vector<double> RotationMatrix;
};

struct ObjectFileStats {
  size_t objects = 0;  // objects handed on
  size_t skipped = 0;  // values skipped for a field of the wrong type
  std::string error;   // the error that ended the file early, "" when read whole
};

// Reads up to `read(buffer, capacity)` bytes at a time; 0 at the end, an
// error text ends the file.
using ChunkSource = std::function<std::expected<size_t, std::string>(char*, size_t)>;

// Decodes every object of one file and hands it to `onObject`. A value with a
// field of the wrong type (a text for a number, a number beyond the range of
// a 64-bit float, ...) is skipped; any other error ends the file.
ObjectFileStats readLevelObjects(const ChunkSource& source, const std::function<void(levelObj&)>& onObject);

// The same over an archive entry, streamed.
ObjectFileStats readLevelObjects(EntryStream& stream, const std::function<void(levelObj&)>& onObject);

}  // namespace varnix
