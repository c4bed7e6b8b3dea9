// A stand-in for the BeamMP client launcher as the launcher uses it: started
// with "--no-launch" in its own folder, it writes "Launcher.log" there with
// the ready phrase after a delay, keeps a child process (as the real one keeps
// its network workers) and stays alive until it is killed.
//
// Settings: an environment variable, else a line KEY=value in fake_beammp.env
// beside the executable, else the default.
//   FAKE_BEAMMP_READY_MS  300   delay before the ready phrase
//   FAKE_BEAMMP_READY     1     0: never write the ready phrase
//   FAKE_BEAMMP_LOG       new   new: write Launcher.log anew; append: add to it
//   FAKE_BEAMMP_RECORD    fake_beammp.jsonl beside the executable
// The record gets one JSON line per event:
//   {"event":"start","pid":…,"child":…,"args":[…],"cwd":"…","t":<Unix ms>}
//   {"event":"ready","pid":…,"t":<Unix ms>}
// Without "--no-launch" it records {"event":"refused"} and exits with 3 (the
// real one would start the game itself).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "core/json.hpp"

namespace fs = std::filesystem;
using varnix::Json;

namespace {

std::map<std::string, std::string> fileSettings;

std::string setting(const std::string& key, const std::string& fallback) {
  if (const char* v = std::getenv(key.c_str())) return v;
  if (auto it = fileSettings.find(key); it != fileSettings.end()) return it->second;
  return fallback;
}

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void record(const fs::path& file, const Json& line) {
  std::ofstream(file, std::ios::app) << line.dump() << "\n" << std::flush;
}

void writeLog(const fs::path& file, const std::string& text, bool append) {
  std::ofstream out(file, append ? std::ios::app : std::ios::trunc);
  out << text << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  const fs::path folder = self.parent_path();
  {
    std::ifstream in(folder / "fake_beammp.env");
    for (std::string line; std::getline(in, line);) {
      if (auto eq = line.find('='); eq != std::string::npos && !line.starts_with('#')) {
        fileSettings[line.substr(0, eq)] = line.substr(eq + 1);
      }
    }
  }
  const fs::path recordFile = setting("FAKE_BEAMMP_RECORD", (folder / "fake_beammp.jsonl").string());
  const fs::path log = folder / "Launcher.log";

  Json args = Json::array();
  bool noLaunch = false;
  for (int i = 1; i < argc; ++i) {
    args.push(Json(argv[i]));
    noLaunch = noLaunch || std::string(argv[i]) == "--no-launch";
  }
  if (!noLaunch) {
    Json line = Json::object();
    line.set("event", "refused");
    line.set("args", args);
    record(recordFile, line);
    return 3;
  }

  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, 0);
    for (;;) pause();
  }
  Json start = Json::object();
  start.set("event", "start");
  start.set("pid", static_cast<long long>(getpid()));
  start.set("child", static_cast<long long>(child));
  start.set("args", args);
  start.set("cwd", fs::current_path(ec).string());
  start.set("t", nowMs());
  record(recordFile, start);

  const bool append = setting("FAKE_BEAMMP_LOG", "new") == "append";
  writeLog(log, "[INFO] BeamMP Launcher stand-in starting\n[INFO] Mod caching directory: ./Resources\n", append);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(setting("FAKE_BEAMMP_READY_MS", "300").c_str())));
  if (setting("FAKE_BEAMMP_READY", "1") != "0") {
    Json ready = Json::object();
    ready.set("event", "ready");
    ready.set("pid", static_cast<long long>(getpid()));
    ready.set("t", nowMs());
    writeLog(log, "[INFO] Core Network on start!\n", true);
    record(recordFile, ready);
  } else {
    writeLog(log, "[INFO] Waiting for the game\n", true);
  }
  for (;;) pause();
}
