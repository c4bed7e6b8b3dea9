#pragma once
// The launcher's pause and loading pages inside the game: copies of the page
// files in ui/varnix of the game's user folder, with the data they read
// beside them (the catalogue, the current start, previews of mod vehicles),
// the rain sound of the environment script, and the repair that puts back
// whatever the game moved away while it runs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace varnix {

struct GameData;
struct Settings;

// ui/varnix of the user folder (not created); "" without a user folder.
std::string overlayDir();

// Whether a file of the web application belongs into the game: the two
// pages and everything below js/, css/ and fonts/.
bool isOverlayPageFile(std::string_view path);

// Copies the page files whose bytes differ from what is installed, then
// writes data.json. Returns the number of page files written.
int installOverlayFiles();
void writeOverlayData();

// A preview the pause page shows of a mod vehicle or configuration.
struct OverlayThumbJob {
  std::string zip;    // archive path
  std::string entry;  // picture inside it
  std::string name;   // file name in thumbs/
};

// "<20 hex digits of SHA-1(lower(archive)|entry|size^mtime)>.jpg"; a changed
// archive gives a new name.
std::string overlayThumbName(const std::string& archivePath, const std::string& entryName);
// Adds `thumb` to the mod vehicles and configurations of the vehicle list
// that have a preview, and returns what to make. The caller holds the
// catalogue's read lock.
std::vector<OverlayThumbJob> addOverlayThumbs(Json& vehicles, const GameData& catalogue);
// Makes the missing previews (320 px) with two workers; a run while another
// one works returns at once.
void makeOverlayThumbs(const std::filesystem::path& dir, std::vector<OverlayThumbJob> jobs);

// loading.json for a start (`game` is the game record as served). The
// caller holds the catalogue's read lock.
Json loadingInfo(const Json& game, const Settings& settings, const GameData& catalogue);
// Writes loading.json and vrnx_loading.json for a start.
void writeLoadingInfo(const Json& game);
// Whether the in-game loading screen shows for a start.
bool loadingScreenOn(const Json& game);

// Called every 2 s while a game runs: every installed file that is missing
// or changed is written again in a background task.
void ensureOverlayFiles();
// Names (relative to the user folder) of installed files that are missing
// or changed, in a stable order.
std::vector<std::string> brokenOverlayFiles();

// The rain loop: 16 s of mono 16-bit sound at 22050 Hz, 705644 bytes, the
// same on every run. `rainBed` is the unscaled sound before the loop is cut
// (374850 samples), for checking the joint.
const std::string& rainWAV();
std::vector<double> rainBed();
// Writes mods/varnix/rain.wav when it is missing or differs from rainWAV().
void ensureRainSound();

// The repair's record of what the launcher installed: the bytes each file
// must hold. Files written through the functions above are recorded.
void expectOverlayFile(const std::filesystem::path& path, std::string_view bytes);
void forgetOverlayFiles();  // tests
// Writes a file through the atomic writer (folders created) unless it already
// holds the bytes, and records it; true when it was written.
bool installOverlayFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace varnix
