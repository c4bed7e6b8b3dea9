#pragma once
// The copy of a map that comes from a mod in the hosted server's client
// resources, so friends joining get the map from the server.
#include <filesystem>

#include "catalogue/gamedata.hpp"

namespace varnix {

// Removes what the launcher put into the resource folder's "Client" for an
// earlier map (listed in "launcher-copied.json"; other files stay), then
// links or copies the map's mod zip there and lists it. A failed copy is
// logged: the server then starts without it.
void syncMapMod(const std::filesystem::path& resourceFolder, const Level& level,
                const std::filesystem::path& modsFolder);
// The same with the game's mods folder.
void syncMapMod(const std::filesystem::path& resourceFolder, const Level& level);

}  // namespace varnix
