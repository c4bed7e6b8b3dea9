// Game folders and Steam library lists as the game search finds them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varnix::test {

inline void makeGameFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "content" / "vehicles");
}

// A libraryfolders.vdf listing the given library folders in order.
inline std::string vdfFor(const std::vector<std::string>& libraries) {
  std::string vdf = "\"libraryfolders\"\n{\n";
  for (size_t i = 0; i < libraries.size(); ++i) {
    vdf +=
        "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] + "\"\n\t\t\"label\"\t\t\"\"\n\t}\n";
  }
  return vdf + "}\n";
}

}  // namespace varnix::test
