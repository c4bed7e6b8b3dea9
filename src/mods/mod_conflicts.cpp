#include "mods/mod_conflicts.hpp"

#include <algorithm>
#include <unordered_map>

#include "catalogue/archive.hpp"
#include "catalogue/catalogue.hpp"

namespace varnix {

namespace {

struct ModPath {
  std::string norm;
  uint32_t mod;                // position among the active mods, in load order
  const std::string* stored;  // the name as the archive stores it
};

std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ConflictReport buildConflictReport(const ScanFiles& files, bool withPaths, const std::string& onlyMod) {
  std::vector<const ScannedArchive*> mods;
  std::vector<const ScannedArchive*> game;
  for (const ScannedArchive& a : files.Archives) (a.Game ? game : mods).push_back(&a);

  std::vector<ModPath> paths;
  size_t total = 0;
  for (const auto* m : mods) total += m->Files.Names.size();
  paths.reserve(total);
  for (uint32_t i = 0; i < mods.size(); ++i) {
    for (const std::string& name : mods[i]->Files.Names) paths.push_back({normEntry(name), i, &name});
  }
  std::sort(paths.begin(), paths.end(), [](const ModPath& a, const ModPath& b) {
    return a.norm != b.norm ? a.norm < b.norm : a.mod < b.mod;
  });
  // A name stored twice in one archive (in two letter cases) counts once.
  paths.erase(std::unique(paths.begin(), paths.end(),
                          [](const ModPath& a, const ModPath& b) { return a.mod == b.mod && a.norm == b.norm; }),
              paths.end());

  ConflictReport report;
  report.Mods = static_cast<int64_t>(mods.size());

  std::unordered_map<uint64_t, ModConflict> pairs;
  for (size_t start = 0; start < paths.size();) {
    size_t end = start + 1;
    while (end < paths.size() && paths[end].norm == paths[start].norm) ++end;
    for (size_t a = start; a < end; ++a) {
      for (size_t b = a + 1; b < end; ++b) {
        // Sorted by position: a is earlier in the load order and wins.
        const uint64_t key = (uint64_t{paths[a].mod} << 32) | paths[b].mod;
        ModConflict& c = pairs[key];
        ++c.Count;
        if (withPaths) c.Paths.push_back(*paths[a].stored);
      }
    }
    start = end;
  }
  for (auto& [key, c] : pairs) {
    c.Winner = mods[key >> 32]->Mod;
    c.Loser = mods[key & 0xffffffffu]->Mod;
    if (!onlyMod.empty() && c.Winner != onlyMod && c.Loser != onlyMod) continue;
    std::sort(c.Paths.begin(), c.Paths.end());
    report.Pairs.push_back(std::move(c));
  }

  // Game files: each mod path's hash looked up once per game archive entry;
  // the first game archive in the load order that holds a path is named.
  std::unordered_map<uint64_t, std::vector<size_t>> byHash;
  byHash.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) byHash[entryHash(paths[i].norm)].push_back(i);
  std::unordered_map<uint64_t, GameFileConflict> overrides;  // (mod, game archive) ->
  for (uint32_t g = 0; g < game.size(); ++g) {
    for (uint64_t h : game[g]->Files.Hashes) {
      auto it = byHash.find(h);
      if (it == byHash.end()) continue;
      for (size_t i : it->second) {
        GameFileConflict& c = overrides[(uint64_t{paths[i].mod} << 32) | g];
        ++c.Count;
        if (withPaths) c.Paths.push_back(*paths[i].stored);
      }
      byHash.erase(it);
    }
  }
  for (auto& [key, c] : overrides) {
    c.Mod = mods[key >> 32]->Mod;
    c.Archive = fileName(game[key & 0xffffffffu]->Path);
    if (!onlyMod.empty() && c.Mod != onlyMod) continue;
    std::sort(c.Paths.begin(), c.Paths.end());
    report.GameFiles.push_back(std::move(c));
  }

  std::sort(report.Pairs.begin(), report.Pairs.end(), [](const ModConflict& a, const ModConflict& b) {
    if (a.Count != b.Count) return a.Count > b.Count;
    return a.Winner != b.Winner ? a.Winner < b.Winner : a.Loser < b.Loser;
  });
  std::sort(report.GameFiles.begin(), report.GameFiles.end(), [](const GameFileConflict& a, const GameFileConflict& b) {
    if (a.Count != b.Count) return a.Count > b.Count;
    return a.Mod != b.Mod ? a.Mod < b.Mod : a.Archive < b.Archive;
  });
  return report;
}

void handleModConflicts(const Request& req, Response& res) {
  if (req.method != "GET") return jsonErr(res, 405, "GET only");
  waitLoaded();
  // Without a game folder nothing was scanned: no mod is active in a game.
  auto files = latestScanFiles();
  if (!files) files = std::make_shared<const ScanFiles>();
  const std::string mod = req.param("mod");
  writeJSON(res, buildConflictReport(*files, !mod.empty(), mod));
}

}  // namespace varnix
