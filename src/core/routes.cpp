/*
 * Builds the table from request path to handler and wraps it in the layers each request passes
 * first. routes fills one Router and returns a handler that owns it; handlerChain puts the guard,
 * the cross-origin layer and the page protection around that. The table is filled completely
 * before the handler is returned and only read afterwards, so requests on several threads can
 * share it without a lock.
 */
#include "core/routes.hpp"

#include <memory>

#include "catalogue/catalogue_api.hpp"
#include "catalogue/minimap_api.hpp"
#include "core/guard.hpp"
#include "core/lifecycle.hpp"
#include "core/router.hpp"
#include "core/settings_api.hpp"
#include "core/static_files.hpp"
#include "launch/career.hpp"
#include "launch/game_tracking.hpp"
#include "launch/sessions.hpp"
#include "launch/mp_join.hpp"
#include "multiplayer/beammp_installer.hpp"
#include "multiplayer/host_api.hpp"
#include "launch/singleplayer.hpp"
#include "multiplayer/server_list.hpp"
#include "ingame/ingame_api.hpp"
#include "ingame/pause_picture.hpp"
#include "tuning/controls.hpp"
#include "tuning/gamesettings.hpp"
#include "tuning/upscaler.hpp"
#include "services/debug_api.hpp"
#include "services/online.hpp"
#include "services/setup.hpp"
#include "services/shell_api.hpp"
#include "update/update.hpp"
#include "core/server.hpp"
#include "mods/mod_conflicts.hpp"
#include "mods/mod_profiles.hpp"
#include "mods/mods_api.hpp"
#include "mods/repo.hpp"

namespace varnix {

Handler routes(const std::filesystem::path& devui) {
  // Shared ownership keeps the router alive after this function returns, and copies of the
  // returned handler all use the same table.
  auto router = std::make_shared<Router>();
  Router& r = *router;
  // Ends in "/", so it takes whatever no other pattern matches, including a mistyped API path. The
  // order of these calls doesn't matter: the router tries exact paths first, then the longest
  // prefix.
  r.add("/", staticFiles(devui));
  // The server compares the path with "/api/ping" itself when it records an answered request, so a
  // new name has to be changed there too.
  r.add("/api/ping", handlePing);
  r.add("/api/focus", handleFocus);
  r.add("/api/quit", handleQuit);
  r.add("/api/status", handleStatus);
  r.add("/api/settings", handleSettings);
  r.add("/api/levels", handleLevels);
  r.add("/api/vehicles", handleVehicles);
  r.add("/api/levelimg", handleLevelImg);
  r.add("/api/vehimg", handleVehImg);
  r.add("/api/logo", handleLogo);
  r.add("/api/clearcache", handleClearCache);
  r.add("/api/rescan", handleRescan);
  // A sub-tree: "/game/a/b.png" comes here, while "/game" without the slash falls to the static
  // files.
  r.add("/game/", handleGameFile);
  r.add("/api/minimap", handleMinimap);
  r.add("/api/spawnimg", handleSpawnImg);
  r.add("/api/minimapimg", handleMinimapImg);
  r.add("/api/bye", handleBye);
  r.add("/api/launch", handleLaunch);
  r.add("/api/gamestate", handleGameState);
  r.add("/api/mpdismiss", handleMPDismiss);
  r.add("/api/career", handleCareer);
  r.add("/api/session", handleSession);
  r.add("/api/ingame", handleIngame);
  r.add("/api/pausebg", handlePauseBg);
  r.add("/api/pausemetrics", handlePauseMetrics);
  r.add("/api/gamesettings", handleGameSettings);
  r.add("/api/upscaler", handleUpscaler);
  r.add("/api/controls", handleControls);
  r.add("/api/servers", handleServers);
  r.add("/api/join", handleJoin);
  r.add("/api/hostserver", handleHostServer);
  r.add("/api/beammp/install", handleBeamMPInstall);
  r.add("/api/update", handleUpdate);
  r.add("/api/openurl", handleOpenURL);
  r.add("/api/open", handleOpen);
  r.add("/api/browse", handleBrowse);
  r.add("/api/online", handleOnline);
  r.add("/api/setup", handleSetup);
  r.add("/api/diagnostics", handleDiagnostics);
  r.add("/api/dbg/grep", handleDebugGrep);
  r.add("/api/dbg/read", handleDebugRead);
  r.add("/api/dbg/ls", handleDebugLs);
  r.add("/api/mods", handleMods);
  // Needs its own entry, because "/api/mods" has no trailing slash and matches that path alone.
  r.add("/api/mods/upload", handleModsUpload);
  // Hands the upload to its handler piece by piece through bodyReader, with req.body empty.
  // Without this the server would collect the body in memory and answer 413 above kMaxRequestBody.
  // The text must equal the route's path exactly.
  streamRequestBody("/api/mods/upload");
  r.add("/api/modicon", handleModIcon);
  r.add("/api/repo", handleRepo);
  r.add("/api/modconflicts", handleModConflicts);
  r.add("/api/modprofiles", handleModProfiles);
  return [router](const Request& req, Response& res) { (*router)(req, res); };
}

Handler handlerChain(const std::filesystem::path& devui) {
  // Read from the outside in: page protection gets the request first, then the cross-origin layer,
  // then localGuard, and the router last.
  return withPageProtection(withCORS(localGuard(routes(devui))));
}

}  // namespace varnix
