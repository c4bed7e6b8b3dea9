#pragma once
// Files that more than one active mod provides, and game files a mod ships
// again, from the file lists of the latest catalogue scan.
//
// Paths are compared as the game finds them: "\" as "/", no leading "/",
// letters without regard to case. The winner follows the order the catalogue
// applies to levels and vehicles: the game's own files win over a mod's, and
// of two mods the one earlier in the list of active mods wins.
#include <cstdint>
#include <string>
#include <vector>

#include "core/http.hpp"
#include "mods/mod_files_index.hpp"

namespace varnix {

struct ModConflict {
  std::string Winner;  // mod name
  std::string Loser;
  int64_t Count = 0;               // shared files
  std::vector<std::string> Paths;  // as stored in the winner, sorted; only when asked for

  template <class F>
  static void fields(F&& f) {
    f("winner", &ModConflict::Winner);
    f("loser", &ModConflict::Loser);
    f("count", &ModConflict::Count);
    f("paths,omitempty", &ModConflict::Paths);
  }
};

struct GameFileConflict {
  std::string Mod;
  std::string Archive;  // the game archive's file name
  int64_t Count = 0;
  std::vector<std::string> Paths;

  template <class F>
  static void fields(F&& f) {
    f("mod", &GameFileConflict::Mod);
    f("archive", &GameFileConflict::Archive);
    f("count", &GameFileConflict::Count);
    f("paths,omitempty", &GameFileConflict::Paths);
  }
};

struct ConflictReport {
  int64_t Mods = 0;  // active packed mods looked at
  std::vector<ModConflict> Pairs;          // most shared files first
  std::vector<GameFileConflict> GameFiles;  // most files first

  template <class F>
  static void fields(F&& f) {
    f("mods", &ConflictReport::Mods);
    f("pairs", &ConflictReport::Pairs);
    f("gameFiles", &ConflictReport::GameFiles);
  }
};

// The report over the scanned archives. With `withPaths` every pair carries
// its paths; with `onlyMod` set only the pairs and game files of that mod
// are kept.
ConflictReport buildConflictReport(const ScanFiles& files, bool withPaths, const std::string& onlyMod = "");

// GET /api/modconflicts: counts only; ?mod=NAME: that mod's conflicts with their paths.
void handleModConflicts(const Request& req, Response& res);

}  // namespace varnix
