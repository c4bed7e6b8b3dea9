#pragma once
// A generated game installation with the stand-in game as its executable,
// and the real launcher started on it.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix::test {

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

inline Json jsonBody(const HttpClientResponse& r) {
  auto parsed = Json::parse(r.body);
  if (!parsed) parsed = Json::parse(gunzip(r.body));
  return parsed ? *parsed : Json();
}

// POST /api/launch, repeated while the previous stand-in has not been seen
// ending yet (its start still counts as busy until then).
inline HttpClientResponse postLaunch(LauncherProcess& launcher, const std::string& body) {
  HttpClientResponse r;
  eventually([&] {
    r = launcher.post("/api/launch", body);
    return !(r.status == 400 && jsonBody(r)["error"].asString() == "Das Spiel läuft bereits.");
  });
  return r;
}

class LaunchInstall {
 public:
  // The Proton layout's root is the home folder that start() gives the launcher.
  explicit LaunchInstall(bool withGame = true, fake::InstallLayout layout = fake::InstallLayout::Plain) {
    auto made = fake::makeFakeInstall({.root = layout == fake::InstallLayout::Plain ? dir_ / "install" : dir_ / "home",
                                       .layout = layout,
                                       .gameProgram = withGame ? std::filesystem::path(FAKE_GAME_BINARY) : ""});
    if (made) made_ = *made;
    else error_ = made.error();
  }
  ~LaunchInstall() { killGames(); }

  const std::string& error() const { return error_; }
  const fake::FakeInstall& made() const { return made_; }
  std::filesystem::path dir() const { return dir_.path(); }
  std::filesystem::path data() const { return dir_ / "data"; }
  std::filesystem::path record() const { return dir_ / "start.json"; }
  std::filesystem::path gameState() const { return made_.userFolder / "settings" / "cloud" / "game-state.json"; }

  // The launcher on this installation; `env` adds to (or replaces) the
  // game's folders and the stand-in's record file.
  LauncherProcess start(std::map<std::string, std::string> env = {}, std::vector<std::string> args = {"-nobrowser"}) {
    std::map<std::string, std::string> all = {{"VRNX_GAMEPATH", made_.gameFolder.string()},
                                              {"VRNX_USERPATH", made_.userFolder.string()},
                                              {"FAKE_GAME_LOG", record().string()},
                                              {"HOME", (dir_ / "home").string()}};
    for (auto& [k, v] : env) all[k] = v;
    args.push_back("-addr");
    args.push_back("127.0.0.1:" + std::to_string(freePort()));
    return LauncherProcess(data(), {.args = std::move(args), .env = std::move(all)});
  }

  // The stand-in's start record once it is there.
  Json startRecord() {
    Json out;
    eventually([&] {
      auto text = readFile(record());
      if (!text) return false;
      auto parsed = Json::parse(*text);
      if (!parsed) return false;
      out = *parsed;
      return true;
    });
    if (const Json* pid = out.find("pid"); pid && pid->asInt()) games_.push_back(*pid->asInt());
    return out;
  }

  static std::vector<std::string> args(const Json& record) {
    std::vector<std::string> out;
    for (const auto& a : record["args"].items()) out.push_back(a.asString());
    return out;
  }

  // Ends every stand-in started for this installation (also a handed-over one).
  void killGames() {
    for (auto pid : games_) platform::killTree(pid), platform::killProcess(pid);
    games_.clear();
    for (int i = 0; i < 50 && platform::gameWindowVisible(); ++i) {
      if (auto pid = platform::gameProcessID()) platform::killProcess(pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  void followGame(platform::Pid pid) { games_.push_back(pid); }

 private:
  TempDir dir_;
  fake::FakeInstall made_;
  std::string error_;
  std::vector<platform::Pid> games_;
};

}  // namespace varnix::test
