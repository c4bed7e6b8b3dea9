/*
 * Turns a join request into two running programs: the BeamMP launcher as a hidden bridge, then the
 * game, with the join script on its command line if wanted. handleJoin decodes and checks the
 * body, then launchMultiplayerJoin does the work and returns a German message on failure. The
 * order matters there: lock, busy check, old bridge stopped, log marked, new bridge started and
 * awaited, game started. If the game does not start, the new bridge is stopped again.
 */
#include "launch/mp_join.hpp"

#include <filesystem>
#include <mutex>
#include <thread>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "ingame/ui_layouts.hpp"
#include "launch/beammp_bridge.hpp"
#include "launch/game_args.hpp"
#include "launch/game_tracking.hpp"
#include "launch/lua_builders.hpp"
#include "launch/player_name.hpp"
#include "platform/beammp_program.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

// Held while one join is between taking it and the game's start.
std::mutex joinMu;

// A host name (letters, digits, dots, hyphens) or an IP address literal.
bool validServerHost(const std::string& host) {
  // The empty test must come first, since front() below needs at least one character.
  if (host.empty() || host.size() > 253) return false;
  // Address literals are accepted before the character loop, which would refuse the colons of
  // "::1".
  if (platform::parseIPAddress(host)) return true;
  if (host.front() == '-' || host.front() == '.') return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The program file: the setting may name the BeamMP launcher's folder.
fs::path beamMPProgram() {
  const std::string found = detectBeamMP();
  if (found.empty()) return {};
  std::error_code ec;
  // With the error code overload a failed lookup counts as "not a folder" instead of throwing, and
  // the path found is then used as it is.
  if (fs::is_directory(found, ec)) return fs::path(found) / platform::beamMPLauncherFile();
  return found;
}

}  // namespace

std::expected<JoinRequest, std::string> decodeJoinRequest(std::string_view body) {
  auto parsed = Json::parse(body);
  if (!parsed || !parsed->isObject()) return std::unexpected(std::string("Ungültige Anfrage."));
  JoinRequest out;
  // Stays false when the port is missing or null, so both end in the port message and not in a
  // type message.
  bool hasPort = false;
  for (const auto& [key, value] : parsed->members()) {
    const std::string k = lowerAscii(key);
    JsonResult r;
    if (k == "ip") r = fromJson(value, out.IP, "ip");
    else if (k == "port") r = fromJson(value, out.Port, "port"), hasPort = hasPort || !value.isNull();
    else if (k == "name") r = fromJson(value, out.Name, "name");
    else if (k == "model") r = fromJson(value, out.Join.Model, "model");
    else if (k == "config") r = fromJson(value, out.Join.Config, "config");
    else if (k == "career") r = fromJson(value, out.Join.Career, "career");
    if (!r) return std::unexpected(r.error());
  }
  // The values are checked after the loop, so a member of the wrong type is reported first,
  // wherever it stands in the body.
  if (!validServerHost(out.IP)) return std::unexpected(std::string("Ungültige Serveradresse."));
  if (!hasPort || out.Port < 1 || out.Port > 65535) return std::unexpected(std::string("Ungültiger Port (1–65535)."));
  return out;
}

std::expected<void, std::string> launchMultiplayerJoin(const std::string& address, int port,
                                                       const std::string& serverName, bool forced,
                                                       const MPJoin& join) {
  const fs::path program = beamMPProgram();
  if (program.empty()) return std::unexpected(std::string("BeamMP ist nicht installiert."));
  const std::string gamePath = catalogueStatus().gamePath;
  if (gamePath.empty()) return std::unexpected(std::string("Spielordner nicht gefunden."));
  const std::string player = join.Player.empty() ? playerName() : join.Player;

  // A second request is turned away at once instead of queueing behind the first. The lock lasts
  // until this function returns, so it also covers the wait for the bridge.
  std::unique_lock joining(joinMu, std::try_to_lock);
  if (!joining.owns_lock()) return std::unexpected(std::string("Das Spiel wird bereits gestartet."));
  // Asked only under the lock: checked earlier, a request could see no game, then get the lock
  // just after another join had started one.
  if (gameBusy()) return std::unexpected(std::string("Das Spiel läuft bereits."));
  const fs::path exe = gameExePath(gamePath);
  if (std::error_code ec; !fs::exists(exe, ec)) {
    return std::unexpected(exe.filename().string() + " nicht gefunden (" + exe.string() + ")");
  }

  // An earlier bridge is never reused: it may be tied to an old session.
  stopBeamMPBridge();
  const fs::path folder = program.parent_path();
  const fs::path log = folder / "Launcher.log";
  // The mark must be taken before the spawn, so that what this run writes to the log counts as
  // new.
  const BeamMPLogMark mark = markBeamMPLog(log);
  auto bridge = platform::spawn({.program = program,
                                 .args = {"--no-launch"},
                                 .workDir = folder,
                                 .hidden = true,
                                 .tiedToLauncher = true,
                                 .discardOutput = true});
  if (!bridge) return std::unexpected("BeamMP-Launcher startet nicht: " + bridge.error());
  logf("beammp: started {} --no-launch (pid {})", program.string(), bridge->pid);
  // Recorded before the wait, so that stopBeamMPBridge() can already find the process.
  setBeamMPBridge(bridge->pid);
  // The pid is copied because the detached thread can outlive this function.
  std::thread([pid = bridge->pid] { platform::waitChild(pid); }).detach();
  // The result is not used: the game starts either way, and the join script polls for the launcher
  // connection itself.
  waitBeamMPReady(log, mark);

  // Without an address there is nothing to join, even when forced; the game then starts with the
  // base arguments alone.
  const bool autoJoin = !address.empty() && (forced || getSettings().AutoJoin);
  std::vector<std::string> args;
  if (autoJoin) {
    args = {"-lua", luaArg(mpJoinLua(address, port, serverName, player, join.Model, join.Config, join.Career))};
  }
  for (auto& a : baseGameArgs()) args.push_back(std::move(a));

  uiLayoutsForMP();
  auto started = startTracked({.program = exe, .args = std::move(args), .workDir = gamePath},
                              join.Career ? "career" : "mp", [&](GameState& g) {
                                g.Server = serverName;
                                g.Model = join.Model;
                                g.Config = join.Config;
                                g.MPJoin = autoJoin;
                              });
  if (!started) {
    stopBeamMPBridge();
    return std::unexpected(started.error());
  }
  return {};
}

void handleJoin(const Request& req, Response& res) {
  auto request = decodeJoinRequest(req.body);
  if (!request) {
    jsonErr(res, 400, request.error());
    return;
  }
  // Not forced, so the autoJoin setting decides. Join.Player is empty here because
  // decodeJoinRequest never fills it, which makes playerName() the guest name.
  if (auto joined = launchMultiplayerJoin(request->IP, request->Port, request->Name, false, request->Join); !joined) {
    jsonErr(res, 400, joined.error());
    return;
  }
  Json ok = Json::object();
  ok.set("ok", true);
  ok.set("autoJoin", getSettings().AutoJoin);
  writeJSON(res, ok);
}

}  // namespace varnix
