/*
 * Talks to the running game through small JSON files in the user folder's mods/varnix directory.
 * ingamePrepare clears leftovers and resets these files before a start; after that, ingameSend
 * numbers each command, adds it to a short recent list and rewrites the command file. The number
 * counter, that list and the command writes of ingameSend share cmdMu. Time stamps in two further
 * files mark a launch and a sign of life.
 */
#include "ingame/bridge.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "catalogue/detect.hpp"
#include "core/json.hpp"
#include "core/lifecycle.hpp"
#include "core/subsystems.hpp"
#include "ingame/ingame_script.hpp"
#include "ingame/ingame_state.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

std::atomic<int64_t> tempCounter{0};

// The command lock: the number counter, the recent list and the file write.
std::mutex cmdMu;
int64_t lastCmdSeq = 0;          // guarded by cmdMu
std::vector<igCmd> recentCmds;   // guarded by cmdMu

constexpr int64_t kRecentMs = 10'000;
constexpr size_t kRecentMax = 16;

int64_t nowUnixSeconds() { return nowUnixMillis() / 1000; }

// An empty result means there is no usable folder, and callers then skip their work or report it.
std::string inDir(const char* name) {
  std::string dir = ingameDir();
  if (dir.empty()) return "";
  return (fs::path(dir) / name).string();
}

void writeTimeFile(const char* name) {
  std::string path = inDir(name);
  if (path.empty()) return;
  Json j = Json::object();
  j.set("t", Json(static_cast<long long>(nowUnixSeconds())));
  (void)igWriteFile(path, j.dump());
}

}  // namespace

// Creates the folder on demand, so asking for the path has a side effect.
std::string ingameDir() {
  std::string user = userPath();
  if (user.empty()) return "";
  fs::path dir = fs::path(user) / "mods" / "varnix";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return "";
  return dir.string();
}

// Writes a temporary file and moves it over the target, so a reader does not see half a file. The
// counter gives each call its own temporary name. Replacing is tried 8 times, 15 ms apart, about
// 120 ms in all; after that the target is written directly, without that protection.
FileResult igWriteFile(const std::string& path, std::string_view data) {
  int64_t k = ++tempCounter;
  std::string tmp = fmt::format("{}.{}.tmp", path, k);
  if (auto r = writeFileDirect(tmp, data, 0644); !r) return r;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (platform::replaceFile(tmp, path)) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  std::error_code ec;
  fs::remove(tmp, ec);
  return writeFileDirect(path, data, 0644);
}

void removeOldIngameFiles() {
  std::string user = userPath();
  if (user.empty()) return;
  fs::path root(user);
  std::error_code ec;
  fs::path old = root / "art" / "sound" / "varnix";
  if (fs::is_directory(old, ec)) {
    fs::remove_all(old, ec);
    // Climbs from the deleted folder and removes parents that are now empty, stopping at the first
    // one still in use. The length check ends the climb even if root is spelled with a trailing
    // slash and p never equals it.
    for (fs::path p = old.parent_path(); p != root && p.string().size() > root.string().size();
         p = p.parent_path()) {
      if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec)) break;
      fs::remove(p, ec);
    }
  }
  fs::path temp = root / "temp";
  for (auto it = fs::directory_iterator(temp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("vrnx_") && !it->is_directory(ec)) fs::remove(it->path(), ec);
  }
}

void ingamePrepare() {
  removeOldIngameFiles();
  installMenuLoader();
  // The thread gets its own copy of the function and is detached, so blocking work does not delay
  // the start.
  if (const auto& rain = subsystems().ensureRainSound) std::thread(rain).detach();
  callSeam(subsystems().installOverlayFiles);
  std::string dir = ingameDir();
  if (dir.empty()) return;
  fs::path d(dir);
  (void)writeFileDirect(d / "vrnx_cmd.json", R"({"seq":0,"cmd":"none"})");
  (void)writeFileDirect(d / "vrnx_evt.json", R"({"seq":0,"evt":"none"})");
  (void)writeFileDirect(d / "vrnx_mp.json", R"({"stage":"","msg":""})");
  writeLaunchMarker();
  {
    // Old commands must not be repeated in the new session's queue. lastCmdSeq is kept, so numbers
    // go on rising.
    std::lock_guard lock(cmdMu);
    recentCmds.clear();
  }
  resetIngameState();
  writeAlive();
}

// Needs cmdMu held. Numbers follow the clock, yet rise strictly: two calls at 1000 ms give 10000
// and 10001, and a clock set back just continues from the last number.
int64_t nextCommandSeq(int64_t nowMs) {
  int64_t seq = nowMs * 10;
  if (seq <= lastCmdSeq) seq = lastCmdSeq + 1;
  lastCmdSeq = seq;
  return seq;
}

// Drops entries 10 seconds old or older, then keeps the newest 16 including the added one.
std::vector<igCmd> keepRecentCommands(std::vector<igCmd> list, igCmd added, int64_t nowMs) {
  std::erase_if(list, [&](const igCmd& c) { return nowMs - c.QueuedMs >= kRecentMs; });
  list.push_back(std::move(added));
  if (list.size() > kRecentMax) list.erase(list.begin(), list.end() - kRecentMax);
  return list;
}

// The newest command stands at the top level and the recent ones in "q", so a command overwritten
// before it was read can still be found. Arguments that are not an object are written as {}.
std::string commandFileText(const igCmd& newest, const std::vector<igCmd>& recent) {
  auto argsOf = [](const Json& a) { return a.isObject() ? a : Json::object(); };
  Json q = Json::array();
  for (const igCmd& c : recent) {
    Json e = Json::object();
    e.set("seq", Json(static_cast<long long>(c.Seq)));
    e.set("cmd", c.Cmd);
    e.set("args", argsOf(c.Args));
    q.push(std::move(e));
  }
  Json f = Json::object();
  f.set("seq", Json(static_cast<long long>(newest.Seq)));
  f.set("cmd", newest.Cmd);
  f.set("args", argsOf(newest.Args));
  f.set("q", std::move(q));
  return f.dump();
}

FileResult ingameSend(const std::string& cmd, const Json& args) {
  std::string path = inDir("vrnx_cmd.json");
  if (path.empty()) return std::unexpected(std::string("Benutzerordner nicht gefunden"));
  // Held through the write, so a file with a lower number cannot replace a newer one. If the write
  // fails, the command stays in the list and goes out with the next.
  std::lock_guard lock(cmdMu);
  const int64_t now = nowUnixMillis();
  igCmd c{nextCommandSeq(now), cmd, args, now};
  recentCmds = keepRecentCommands(std::move(recentCmds), c, now);
  return igWriteFile(path, commandFileText(c, recentCmds));
}

void writeLaunchMarker() { writeTimeFile("vrnx_launch.json"); }

void clearLaunchMarker() {
  std::string path = inDir("vrnx_launch.json");
  if (path.empty()) return;
  std::error_code ec;
  fs::remove(path, ec);
}

bool launchMarkerFresh() {
  std::string path = inDir("vrnx_launch.json");
  if (path.empty()) return false;
  auto text = readFile(path);
  if (!text) return false;
  auto j = Json::parse(*text);
  if (!j) return false;
  const Json* t = j->find("t");
  if (!t || !t->isNumber()) return false;
  double v = t->asDouble();
  if (v == 0) return false;
  double age = static_cast<double>(nowUnixSeconds()) - v;
  // Accepts a marker less than 90 seconds away in either direction, which tolerates a clock set
  // back slightly: an age of 89 is fresh, 90 is not.
  return age > -90 && age < 90;
}

void writeAlive() { writeTimeFile("vrnx_alive.json"); }

}  // namespace varnix
