#pragma once
// The hosted server's state: one record the pages poll, behind the host lock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace varnix {

// The request to host.
struct HostReq {
  std::string Level;
  std::string Name;
  std::string AuthKey;  // "-": forget the stored key
  int MaxPlayers = 0;
  bool Career = false;
  bool AutoPlay = false;
  std::string Model;
  std::string Config;

  template <class F>
  static void fields(F&& f) {
    f("level", &HostReq::Level);
    f("name", &HostReq::Name);
    f("authKey", &HostReq::AuthKey);
    f("maxPlayers", &HostReq::MaxPlayers);
    f("career", &HostReq::Career);
    f("autoPlay", &HostReq::AutoPlay);
    f("model", &HostReq::Model);
    f("config", &HostReq::Config);
  }
};

struct HostState {
  std::string Phase = "idle";  // "idle", "download", "starting", "running" or "error"
  std::string Msg;
  std::string Error;
  std::string Level;
  std::string Title;
  bool Career = false;
  int Port = 0;
  double Progress = 0;
  std::string PublicIP;
  std::string LanIP;
  std::string Code;
  std::string LanCode;
  std::string UPnP;  // "ok", "failed" or empty (not tried yet)
  std::string UPnPMsg;
  int64_t Started = 0;
  int Players = 0;
  bool KeyHint = false;
  std::string PlayErr;
  std::vector<std::string> Log;  // the newest console lines

  template <class F>
  static void fields(F&& f) {
    f("phase", &HostState::Phase);
    f("msg", &HostState::Msg);
    f("error", &HostState::Error);
    f("level", &HostState::Level);
    f("title", &HostState::Title);
    f("career", &HostState::Career);
    f("port", &HostState::Port);
    f("progress", &HostState::Progress);
    f("publicIp", &HostState::PublicIP);
    f("lanIp", &HostState::LanIP);
    f("code", &HostState::Code);
    f("lanCode", &HostState::LanCode);
    f("upnp", &HostState::UPnP);
    f("upnpMsg", &HostState::UPnPMsg);
    f("started", &HostState::Started);
    f("players", &HostState::Players);
    f("keyHint", &HostState::KeyHint);
    f("playError,omitempty", &HostState::PlayErr);
    f("log", &HostState::Log);
  }
};

// The state as the pages get it (an empty log is null).
Json hostStateJson(const HostState& state);

// Applies a change under the host lock.
void hostSet(const std::function<void(HostState&)>& change);
// Appends a console line, keeping the newest 200.
void hostLog(std::string line);
// A copy taken under the host lock.
HostState getHostState();
// Replaces the whole record (a new start, or tests).
void hostReset(HostState state);

}  // namespace varnix
