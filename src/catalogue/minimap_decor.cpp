#include "catalogue/gamedata.hpp"
#include "catalogue/minimap.hpp"

namespace varnix {

bool isDecor(std::string_view material) {
  // Road-shaped decals and markings the game draws on top of real roads.
  static constexpr std::string_view kWords[] = {
      "line",  "marking", "stripe", "crossing", "decal", "skid",  "tire",   "tyre",
      "crack", "patch",   "puddle", "leaves",   "edge",  "curb",  "gravel_border",
      "arrow", "zebra",   "stop_",  "parking",  "oil",   "dirt_track_marks", "tracks",
      "mud",   "blend"};
  const std::string lower = lowerAscii(material);
  for (std::string_view word : kWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace varnix
