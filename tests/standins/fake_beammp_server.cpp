// A stand-in for the BeamMP server program as the hosted server runs it: no
// arguments, the working folder holding ServerConfig.toml, console commands
// on standard input, log lines on standard output.
//
// FAKE_SERVER_MODE chooses what it does (default "normal"):
//   normal       prints its start banner and "ALL SYSTEMS STARTED SUCCESSFULLY",
//                then FAKE_SERVER_PLAYERS players join (and FAKE_SERVER_LEAVES
//                leave); ends on "exit" after FAKE_SERVER_EXIT_DELAY_MS
//   silent       never reports its start; obeys "exit"
//   ignore-exit  starts, then ignores "exit" (only a kill ends it)
//   crash        starts, prints an "[ERROR]" line and dies by SIGSEGV
//   fail         prints an "[ERROR]" line before its start and exits with 1
//   loader       says what the system's loader says when a library is missing
//                (on standard error) and exits with 127
//   badkey       reports its key as invalid, then starts
// It also prints "[INFO] Config: Name=…, MaxPlayers=…" from ServerConfig.toml
// (never the key) and writes the config and its working folder to
// FAKE_SERVER_RECORD when that names a file.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

void say(const std::string& line) {
  std::cout << "\x1b[1;32m[" << "INFO" << "]\x1b[0m " << line << "\n" << std::flush;
}
void sayError(const std::string& line) { std::cout << "[ERROR] " << line << "\n" << std::flush; }

std::string configValue(const std::string& config, const std::string& key) {
  std::istringstream in(config);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
  }
  return "";
}

}  // namespace

int main() {
  const std::string mode = env("FAKE_SERVER_MODE", "normal");
  if (mode == "loader") {
    std::cerr << "./BeamMP-Server: error while loading shared libraries: liblua5.3.so.0: cannot open shared object "
                 "file: No such file or directory\n";
    return 127;
  }
  std::ifstream file("ServerConfig.toml");
  std::stringstream config;
  config << file.rdbuf();
  if (const std::string record = env("FAKE_SERVER_RECORD"); !record.empty()) {
    std::ofstream out(record);
    out << "cwd=" << std::filesystem::current_path().string() << "\n" << config.str();
  }
  say("BeamMP Server v3.9.0");
  say("Config: Name=" + configValue(config.str(), "Name") + ", MaxPlayers=" +
      configValue(config.str(), "MaxPlayers"));
  if (mode == "fail") {
    sayError("Failed to bind to port 30814: address in use");
    return 1;
  }
  if (mode == "badkey") sayError("Invalid key! Please check your AuthKey");
  if (mode != "silent") say("ALL SYSTEMS STARTED SUCCESSFULLY, EVERYTHING IS OKAY");
  if (mode == "crash") {
    sayError("Something went terribly wrong");
    std::raise(SIGSEGV);
  }
  const int players = std::atoi(env("FAKE_SERVER_PLAYERS", "0").c_str());
  const int leaves = std::atoi(env("FAKE_SERVER_LEAVES", "0").c_str());
  for (int i = 1; i <= players; ++i) say("Player" + std::to_string(i) + " is now synced!");
  for (int i = 1; i <= leaves; ++i) say("Player" + std::to_string(i) + " left the server");

  const int delayMs = std::atoi(env("FAKE_SERVER_EXIT_DELAY_MS", "0").c_str());
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command != "exit") continue;
    if (mode == "ignore-exit") {
      say("exit ignored");
      continue;
    }
    say("Shutting down");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return 0;
  }
  // Standard input closed: the launcher is gone. Servers that ignore "exit"
  // stay until they are killed.
  if (mode == "ignore-exit") {
    for (;;) ::pause();
  }
  return 0;
}
