#pragma once
// The game's default UI app layouts. Multiplayer mods add apps to them that
// are useless or failing in a singleplayer game, so before such a start the
// launcher parks those apps in a file of its own and puts them back before a
// multiplayer start. Every other app and member of a layout stays as it is.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace varnix {

// Layout file name -> the app entries taken out of it, in the order taken.
using UIPark = std::map<std::string, std::vector<Json>>;

bool isMPApp(std::string_view appName);
// settings/ui_apps/layouts/default of the user folder; empty without one.
std::filesystem::path uiLayoutDir();
// ui-mp-apps.json in the data folder.
std::filesystem::path uiParkFile();

struct UIParkRead {
  UIPark park;
  // The file exists but is not a park map: it is kept, never overwritten.
  bool damaged = false;
};
UIParkRead readUIPark(const std::filesystem::path& file);
inline UIParkRead readUIPark() { return readUIPark(uiParkFile()); }
// A non-empty map replaces the file atomically, an empty one deletes it;
// a damaged park file is neither replaced nor deleted.
std::expected<void, std::string> writeUIPark(const std::filesystem::path& file, const UIPark& park);
inline std::expected<void, std::string> writeUIPark(const UIPark& park) { return writeUIPark(uiParkFile(), park); }

struct UILayout {
  Json object;             // the whole layout, members as read
  std::vector<Json> apps;  // its "apps" entries
};
std::optional<UILayout> readLayout(const std::filesystem::path& path);
std::expected<void, std::string> writeLayout(const std::filesystem::path& path, const Json& object,
                                             const std::vector<Json>& apps);

// Before a singleplayer or career start: take the multiplayer apps out.
void uiLayoutsForSP();
// Before a multiplayer start: put them back.
void uiLayoutsForMP();
// The same for a given layout folder and park file; both return the number
// of apps moved.
int parkMPApps(const std::filesystem::path& layoutDir, const std::filesystem::path& parkFile);
int restoreMPApps(const std::filesystem::path& layoutDir, const std::filesystem::path& parkFile);

}  // namespace varnix
