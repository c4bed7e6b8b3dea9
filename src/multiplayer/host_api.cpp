/*
 * Answers the hosted server's endpoint: a POST carries a JSON object whose "action" picks what to
 * do, and any other method just gets the status. The body is read twice, once into a HostReq and
 * once for "action" and "code". "start", "play", "stop" and "open" end in the common status
 * answer, while "join" replies with the decoded address. Each failure writes its error and returns
 * at once, so a request gets one answer.
 */
#include "multiplayer/host_api.hpp"

#include "catalogue/detect.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "multiplayer/host_server.hpp"
#include "multiplayer/host_state.hpp"
#include "multiplayer/invite_code.hpp"
#include "multiplayer/server_files.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

// The key itself never leaves the launcher: the pages learn only that there is one.
void writeStatus(Response& res) {
  Json out = Json::object();
  out.set("state", hostStateJson(getHostState()));
  out.set("hasKey", !getSettings().BeamMPAuthKey.empty());
  out.set("serverInstalled", serverExeInstalled(serverExe()));
  out.set("beammpFound", !detectBeamMP().empty());
  writeJSON(res, out);
}

// For "  ab " the first kept character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are
// copied.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// An empty key means "keep the stored one", since the pages never get the key and cannot send it
// back. "-" deletes it, and so does a key of blanks only, which trims to nothing.
std::expected<void, std::string> storeKey(const std::string& authKey) {
  if (authKey.empty()) return {};
  const std::string key = authKey == "-" ? "" : trim(authKey);
  updateSettings([&](Settings& s) { s.BeamMPAuthKey = key; });
  return saveSettings();
}

}  // namespace

void handleHostServer(const Request& req, Response& res) {
  if (req.method != "POST") {
    writeStatus(res);
    return;
  }
  auto body = Json::parse(req.body);
  if (!body || body->type() != Json::Type::Object) {
    jsonErr(res, 400, "Ungültige Anfrage.");
    return;
  }
  HostReq host;
  if (auto read = fromJson(*body, host); !read) {
    jsonErr(res, 400, read.error());
    return;
  }
  const Json* actionJson = body->find("action");
  const Json* codeJson = body->find("code");
  // A missing action becomes an empty text, matches no branch and ends in the 400 at the bottom.
  const std::string action = actionJson ? actionJson->asString() : "";
  const std::string code = codeJson ? codeJson->asString() : "";

  if (action == "start") {
    // Must come before the start: the key passed on below is read from the settings, not from the
    // request.
    if (auto stored = storeKey(host.AuthKey); !stored) {
      jsonErr(res, 400, stored.error());
      return;
    }
    auto started = startHostServer({.level = host.Level,
                                    .name = host.Name,
                                    .key = getSettings().BeamMPAuthKey,
                                    .maxPlayers = host.MaxPlayers,
                                    .career = host.Career,
                                    .autoPlay = host.AutoPlay,
                                    .model = host.Model,
                                    .config = host.Config});
    if (!started) {
      jsonErr(res, 400, started.error());
      return;
    }
  } else if (action == "play") {
    // One copy serves the phase check, the port and the career flag, so they belong to the same
    // moment.
    HostState state = getHostState();
    if (state.Phase != "running") {
      jsonErr(res, 400, "Der Server läuft nicht.");
      return;
    }
    MPJoin join{.Player = "", .Model = host.Model, .Config = host.Config, .Career = state.Career};
    if (auto played = hostHooks().join("127.0.0.1", state.Port, "Mein Server", true, join); !played) {
      jsonErr(res, 400, played.error());
      return;
    }
  } else if (action == "stop") {
    stopHostServer();
  } else if (action == "join") {
    auto target = decodeInvite(code);
    if (!target) {
      jsonErr(res, 400, target.error());
      return;
    }
    // Here the career flag comes from the request; "play" can take it from the state of the server
    // running here.
    MPJoin join{.Player = "", .Model = host.Model, .Config = host.Config, .Career = host.Career};
    if (auto joined = hostHooks().join(target->host, target->port, "Freund", true, join); !joined) {
      jsonErr(res, 400, joined.error());
      return;
    }
    Json ok = Json::object();
    ok.set("ok", true);
    ok.set("ip", target->host);
    ok.set("port", target->port);
    writeJSON(res, ok);
    return;
  } else if (action == "open") {
    platform::openFolder(serverDir());
  } else {
    jsonErr(res, 400, "unbekannte Aktion");
    return;
  }
  writeStatus(res);
}

}  // namespace varnix
