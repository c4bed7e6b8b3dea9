/*
 * Starts the game as host or guest of a session by handing it generated Lua, and reports the
 * session the game opened. handleSession is the HTTP entry: a POST clears, hosts or joins, and on
 * success goes on to the same status answer that other methods get. The way back from the game is
 * the session file: hostSession deletes the old one before the start, the host script writes a new
 * one, and readSession picks it up for whichever request comes later. sessionStale marks a report
 * that predates the running game.
 */
#include "launch/sessions.hpp"

#include <re2/re2.h>

#include <cmath>
#include <filesystem>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/ljson.hpp"
#include "core/files.hpp"
#include "ingame/bridge.hpp"
#include "ingame/ui_layouts.hpp"
#include "launch/career.hpp"
#include "launch/game_args.hpp"
#include "launch/game_running.hpp"
#include "launch/game_state.hpp"
#include "launch/game_tracking.hpp"
#include "launch/lua_builders.hpp"
#include "launch/lua_job_start.hpp"
#include "launch/singleplayer.hpp"
#include "launch/sp_profiles.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

// Asks the game every second for the session's invite data and writes it to
// the bridge folder for the launcher; ids and codes go out as text, whole
// numbers without an exponent.
constexpr std::string_view kSessionReport = R"lua(
local function vrnxText(v)
  if type(v) == 'number' and v == math.floor(v) and math.abs(v) < 2^53 then return string.format('%.0f', v) end
  if v == nil then return '' end
  return tostring(v)
end
pcall(function() extensions.load('multiplayer_multiplayer') end)
pcall(function() extensions.load('multiplayer_sessionManager') end)
job.sleep(1)
local okc, errc = pcall(function() multiplayer_sessionManager.createSessionFromUI(LAN, {}, {}) end)
if not okc then pcall(log, 'E', 'launcher', 'createSession failed: ' .. tostring(errc)) end
for i = 1, 240 do
  job.sleep(1)
  local ok, info = pcall(function() return multiplayer_sessionManager.getSessionInviteInfoForUI() end)
  if ok and type(info) == 'table' and info.id ~= nil then
    local data = {id = vrnxText(info.id), joinCode = vrnxText(info.joinCode), isLocal = info.isLocalSession == true,
                  t = os.time()}
    pcall(function() jsonWriteFile('/mods/varnix/vrnx_session.json', data) end)
    if i >= 30 then break end
  end
end
)lua";

Json noSession() { return Json(); }

}  // namespace

// Works on runs of digits and ignores what separates them: the first run is the ID, the second the
// join code, and later runs are dropped. "BNG-000123456-0042" gives ID "000123456" and Join
// "0042". Because only digits get through, the results cannot carry Lua syntax into the join
// script.
std::expected<JoinCode, std::string> parseJoinCode(std::string_view text) {
  std::string code = trimSpace(text);
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  JoinCode out;
  // Must come after the upper-casing above, so that "lan-1234567" counts as local too.
  out.Local = code.starts_with("LAN");
  std::vector<std::string> runs;
  static const RE2 digits("([0-9]+)");
  re2::StringPiece rest(code);
  std::string run;
  while (RE2::FindAndConsume(&rest, digits, &run)) runs.push_back(run);
  // An ID needs at least six digits: "BNG-12345-1" is refused because its first run has five, even
  // though a second run follows.
  if (runs.empty() || runs[0].size() <= 5) return std::unexpected(std::string(kBadJoinCode));
  out.ID = runs[0];
  if (runs.size() > 1) out.Join = runs[1];
  if (!out.Local && out.Join.empty()) return std::unexpected(std::string(kMissingJoinCode));
  return out;
}

std::string sessionFile() {
  const std::string dir = ingameDir();
  if (dir.empty()) return "";
  // The name has to match the one kSessionReport writes, otherwise readSession never finds the
  // game's report.
  return (fs::path(dir) / "vrnx_session.json").string();
}

std::optional<sessionInfo> readSessionText(std::string_view text) {
  const LenientResult parsed = ParseLenient(text);
  if (!parsed.value.isObject()) return std::nullopt;
  const Json& v = parsed.value;
  sessionInfo s;
  s.ID = asStr(v["id"]);
  // The ID decides whether there is a session at all; the other members may be absent and then
  // keep empty or default values.
  if (s.ID.empty()) return std::nullopt;
  s.JoinCode = asStr(v["joinCode"]);
  s.IsLocal = v["isLocal"].isBool() && v["isLocal"].asBool();
  const NumView t = asNum(v["t"]);
  // The range check comes before the cast because converting a double that int64_t cannot hold is
  // undefined. A fraction is cut off, so 1.9 becomes 1, and an unusable time leaves T at 0, which
  // sessionStale treats as unknown.
  if (t.ok && std::isfinite(t.value) && std::fabs(t.value) < 9e15) s.T = static_cast<int64_t>(std::trunc(t.value));
  // ID 55 with join code 7 gives "LAN-55" when local and "BNG-55-7" otherwise. The LAN form also
  // covers a missing join code, since parseJoinCode refuses a BNG code without a second number.
  s.Code = s.IsLocal || s.JoinCode.empty() ? "LAN-" + s.ID : "BNG-" + s.ID + "-" + s.JoinCode;
  return s;
}

std::optional<sessionInfo> readSession() {
  const std::string file = sessionFile();
  if (file.empty()) return std::nullopt;
  auto text = readFile(file);
  if (!text) return std::nullopt;
  return readSessionText(*text);
}

bool sessionStale(const sessionInfo& session, int64_t gameStartedMs) {
  // T is in seconds and the start in milliseconds, hence the factor. For a start at
  // 1,700,000,000,000 the limit is 1,699,999,940,000, so T = 1,699,999,939 is stale.
  return session.T > 0 && gameStartedMs > 0 && session.T * 1000 < gameStartedMs - 60'000;
}

std::string sessionHostLua(bool local) {
  // LAN has to be declared ahead of the report script, which reads it when it creates the session.
  // That script rewrites the file about once a second while the game gives an ID, and stops at the
  // first write from round 30 on, or after 240 rounds.
  return std::string("local LAN = ") + (local ? "true" : "false") + "\n" + std::string(kSessionReport);
}

// Orders the steps inside the game: load the career, poll up to 600 times for a player vehicle
// with a second between tries, wait five more seconds, then open the session. If no vehicle turns
// up, the session is still opened after the last try.
std::string careerHostLua(std::string_view profile, bool local) {
  std::string body(kPlayerVehicleLua);
  body += "extensions.load('career_career')\njob.sleep(0.5)\n";
  body += "local okl, errl = pcall(function() career_career.createOrLoadCareerAndStart(" + luaQuote(profile) +
          ", nil, nil) end)\n";
  body += "if not okl then pcall(log, 'E', 'launcher', 'career start failed: ' .. tostring(errl)) end\n";
  body += "for _ = 1, 600 do\n  if vrnxPlayerVehicle() then break end\n  job.sleep(1)\nend\njob.sleep(5)\n";
  // The block keeps the report script's locals to itself. Its text ends with a line break, so
  // "end" stands on its own line.
  body += "do\n" + sessionHostLua(local) + "end";
  return modReadyLua(body);
}

std::string sessionJoinLua(const JoinCode& code) {
  std::string body =
      "pcall(function() extensions.load('multiplayer_multiplayer') end)\n"
      "pcall(function() extensions.load('multiplayer_sessionManager') end)\n"
      "job.sleep(1.5)\n";
  // A LAN join passes the ID alone; a second number in a code such as "lan-1234567-99" is parsed
  // but not used here.
  if (code.Local) {
    body += "local ok, err = pcall(function() multiplayer_sessionManager.joinSessionThruLAN(" + luaQuote(code.ID) +
            ") end)\n";
  } else {
    body += "local ok, err = pcall(function() multiplayer_sessionManager.joinSessionThruSessionsServer(" +
            luaQuote(code.ID) + ", " + luaQuote(code.Join) + ") end)\n";
  }
  body += "if not ok then pcall(log, 'E', 'launcher', 'join failed: ' .. tostring(err)) end";
  return modReadyLua(body);
}

std::expected<void, std::string> hostSession(const std::string& level, const std::string& model,
                                             const std::string& config, bool local, const std::string& career) {
  const std::string gamePath = catalogueStatus().gamePath;
  if (gamePath.empty()) return std::unexpected(std::string("Spielordner nicht gefunden."));
  const std::string profile = trimSpace(career);
  if (!profile.empty() && !validProfileName(profile)) return std::unexpected(std::string("Ungültiger Profilname"));
  if (auto free = errGameRunning(); !free) return free;
  // Removed only after the checks above, so a refused start leaves the current report in place.
  // Without the removal, status requests would show the previous session until the new script
  // writes its own.
  if (const std::string file = sessionFile(); !file.empty()) {
    std::error_code ec;
    fs::remove(file, ec);
  }

  if (profile.empty()) {
    SPOptions o;
    o.Level = level.empty() ? "west_coast_usa" : level;
    o.Model = model;
    o.Config = config;
    // Without a career the singleplayer start does the work, and the session script rides along as
    // the Lua to run after its own steps.
    o.AfterLua = "job.sleep(3)\n" + sessionHostLua(local);
    o.Mode = "host";
    return launchSingleplayer(o);
  }

  // From here on a career is hosted: the script opens the profile itself, so level, model and
  // config play no part, and the executable check is repeated because launchSingleplayer is not
  // involved.
  const fs::path exe = gameExePath(gamePath);
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    return std::unexpected(exe.filename().string() + " nicht gefunden (" + exe.string() + ")");
  }
  // A career host plays the profile like a career start: stamped, and given
  // back from its backup when the game lost it.
  touchSPProfile(profile);
  std::vector<std::string> args = {"-lua", luaArg(careerHostLua(profile, local))};
  for (auto& a : baseGameArgs()) args.push_back(std::move(a));
  uiLayoutsForMP();
  platform::SpawnOptions command{.program = exe, .args = std::move(args), .workDir = gamePath};
  return startTracked(std::move(command), "host", [&](GameState& g) {
    g.Level = "west_coast_usa";
    g.Server = profile;
  });
}

std::expected<void, std::string> joinSession(std::string_view text) {
  // Parsed before anything else, so a mistyped code is reported even when the game folder is
  // unknown or the game is running.
  auto code = parseJoinCode(text);
  if (!code) return std::unexpected(code.error());
  const std::string gamePath = catalogueStatus().gamePath;
  if (gamePath.empty()) return std::unexpected(std::string("Spielordner nicht gefunden."));
  if (auto free = errGameRunning(); !free) return free;
  const fs::path exe = gameExePath(gamePath);
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    return std::unexpected(exe.filename().string() + " nicht gefunden (" + exe.string() + ")");
  }
  std::vector<std::string> args = {"-lua", luaArg(sessionJoinLua(*code))};
  for (auto& a : baseGameArgs()) args.push_back(std::move(a));
  uiLayoutsForMP();
  platform::SpawnOptions command{.program = exe, .args = std::move(args), .workDir = gamePath};
  const std::string entered(text);
  return startTracked(std::move(command), "join", [&](GameState& g) { g.Server = entered; });
}

void handleSession(const Request& req, Response& res) {
  if (req.method == "POST") {
    std::string action, level, model, config, code, career;
    bool lan = false;
    if (auto body = Json::parse(req.body); body && body->isObject()) {
      for (const auto& [key, value] : body->members()) {
        const std::string k = lowerAscii(key);
        if (k == "action")
          action = value.asString();
        else if (k == "level")
          level = value.asString();
        else if (k == "model")
          model = value.asString();
        else if (k == "config")
          config = value.asString();
        else if (k == "code")
          code = value.isNumber() ? value.numberText() : value.asString();
        else if (k == "career")
          career = value.asString();
        else if (k == "lan")
          lan = value.asBool();
      }
    }
    // Starts out as success, so "clear" needs no result of its own and goes on to the status
    // answer below.
    std::expected<void, std::string> done;
    if (action == "clear") {
      if (const std::string file = sessionFile(); !file.empty()) {
        std::error_code ec;
        fs::remove(file, ec);
      }
    } else if (action == "host") {
      done = hostSession(level, model, config, lan, career);
    } else if (action == "join") {
      done = joinSession(code);
    } else {
      return jsonErr(res, 400, "unbekannte Aktion");
    }
    if (!done) return jsonErr(res, startErrorStatus(done.error()), done.error());
  }

  // Right after a host start the file has just been deleted, so "session" is normally still empty
  // in this answer and is filled in a later one.
  const GameState game = getGameState();
  Json out = Json::object();
  const auto session = readSession();
  out.set("session", session ? toJson(*session) : noSession());
  out.set("game", toJson(game));
  // A stale session is still sent; the member is added only when true, so its absence means not
  // known to be stale.
  if (session && sessionStale(*session, game.Started)) out.set("stale", true);
  writeJSON(res, out);
}

}  // namespace varnix
