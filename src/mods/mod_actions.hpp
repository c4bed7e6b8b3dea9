#pragma once
// Changes to the user's mods: switching them on and off in the game's
// register and deleting them, each refused while the game runs.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "mods/game_running.hpp"
#include "mods/moddb.hpp"

namespace varnix {

std::expected<ModInfo, std::string> findMod(const std::filesystem::path& modsFolder, const std::string& name);
std::expected<ModInfo, std::string> findMod(const std::string& name);

// Only mods the register knows can be switched; nothing is written when the
// mod is already in the wanted state.
std::expected<void, std::string> setModActive(const std::filesystem::path& modsFolder, const std::string& name,
                                              bool active);
std::expected<void, std::string> setModActive(const std::string& name, bool active);

// Every register entry but those below "/mods/multiplayer/"; the number of
// entries changed (nothing is written when it is 0).
std::expected<int, std::string> setAllModsActive(const std::filesystem::path& modsFolder, bool active);
std::expected<int, std::string> setAllModsActive(bool active);

// Removes the mod's file (or an unpacked mod's folder) and its register entry.
// A stored path that leads outside the mods folder is refused.
std::expected<void, std::string> deleteMod(const std::filesystem::path& modsFolder, const std::string& name);
std::expected<void, std::string> deleteMod(const std::string& name);

// The full path of a mod's file inside the mods folder; "Ungültiger
// Mod-Pfad" when the stored path (either separator, "..", absolute, through
// a linked folder) would lead anywhere else.
std::expected<std::filesystem::path, std::string> modPathInside(const std::filesystem::path& modsFolder,
                                                                std::string_view file);

// A file name for the mods folder: the last path element, the characters
// <>:"/\|?* and control characters as "_", ".zip" appended when missing; a
// name that would be hidden or empty becomes a real one ("mod.zip").
std::string safeZipName(std::string_view name);

}  // namespace varnix
