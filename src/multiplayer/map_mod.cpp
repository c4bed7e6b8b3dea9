#include "multiplayer/map_mod.hpp"

#include <system_error>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "mods/mod_actions.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kListFile = "launcher-copied.json";

// Only the last path element of a listed name counts: the list is a file on
// disk, and nothing it says may reach beyond "Client".
std::string lastElement(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  if (last == "." || last == "..") return {};
  return last;
}

void removeEarlierCopies(const fs::path& resourceFolder, const fs::path& client) {
  auto text = readFile(resourceFolder / kListFile);
  if (!text) return;
  auto list = Json::parse(*text);
  if (!list || !list->isArray()) return;
  for (const Json& item : list->items()) {
    const std::string name = lastElement(item.asString());
    if (name.empty()) continue;
    std::error_code ec;
    fs::remove(client / name, ec);
    if (ec) logf("host server: remove earlier map copy {}: {}", name, ec.message());
  }
}

// The map's mod zip in the mods folder; empty when the map is built in, the
// mod is gone or it is unpacked (the server hands out zips only).
fs::path mapModZip(const Level& level, const fs::path& modsFolder) {
  if (level.Mod.empty() || modsFolder.empty()) return {};
  auto mod = findMod(modsFolder, level.Mod);
  if (!mod) {
    logf("host server: map mod {}: {}", level.Mod, mod.error());
    return {};
  }
  if (mod->Unpacked) return {};
  auto path = modPathInside(modsFolder, mod->File);
  if (!path) {
    logf("host server: map mod {}: {}", level.Mod, path.error());
    return {};
  }
  return *path;
}

}  // namespace

void syncMapMod(const fs::path& resourceFolder, const Level& level, const fs::path& modsFolder) {
  const fs::path client = resourceFolder / "Client";
  std::error_code ec;
  if (fs::create_directories(client, ec)) fs::permissions(client, fs::perms(0755), ec);
  removeEarlierCopies(resourceFolder, client);

  Json listed = Json();  // null: nothing of the launcher's in "Client"
  if (const fs::path zip = mapModZip(level, modsFolder); !zip.empty()) {
    const std::string name = zip.filename().string();
    const fs::path target = client / name;
    std::error_code linkError;
    fs::create_hard_link(zip, target, linkError);
    if (linkError) {
      std::error_code copyError;
      fs::copy_file(zip, target, fs::copy_options::overwrite_existing, copyError);
      if (copyError) {
        std::error_code rm;
        fs::remove(target, rm);
        logf("host server: copy map mod: {}", copyError.message());
      }
    }
    listed = Json::array();
    listed.push(Json(name));
  }
  if (auto written = writeFileSafe(resourceFolder / kListFile, listed.dump(), 0644); !written)
    logf("host server: {}: {}", kListFile, written.error());
}

void syncMapMod(const fs::path& resourceFolder, const Level& level) {
  syncMapMod(resourceFolder, level, modsDir());
}

}  // namespace varnix
