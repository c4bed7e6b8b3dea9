#pragma once
// Co-op sessions of the game: the start as host (optionally in a career
// profile) with the code the game reports, the join by code, and the
// session file the host script writes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/http.hpp"

namespace varnix {

struct sessionInfo {
  std::string ID;
  std::string JoinCode;
  bool IsLocal = false;
  int64_t T = 0;  // Unix seconds when the game wrote the file
  std::string Code;

  template <class F>
  static void fields(F&& f) {
    f("id", &sessionInfo::ID);
    f("joinCode", &sessionInfo::JoinCode);
    f("isLocal", &sessionInfo::IsLocal);
    f("t", &sessionInfo::T);
    f("code", &sessionInfo::Code);
  }
};

// The numbers of an entered code, kept as text (leading zeros survive).
struct JoinCode {
  std::string ID;
  std::string Join;  // empty for none
  bool Local = false;
};

inline constexpr std::string_view kBadJoinCode = "Ungültiger Code. Format: BNG-123456789-1234";
inline constexpr std::string_view kMissingJoinCode = "Im Code fehlt der Join-Code (BNG-SESSION-CODE).";

std::expected<JoinCode, std::string> parseJoinCode(std::string_view text);

// vrnx_session.json in the in-game folder; empty without a user folder.
std::string sessionFile();

// The session as the game last reported it; none without one.
std::optional<sessionInfo> readSessionText(std::string_view text);
std::optional<sessionInfo> readSession();
// The session file belongs to an earlier game: written more than 60 s before
// the current start (both times known).
bool sessionStale(const sessionInfo& session, int64_t gameStartedMs);

// The Lua that opens a session in the running game and reports its code.
std::string sessionHostLua(bool local);
// The join start script (the job around it included).
std::string sessionJoinLua(const JoinCode& code);
// The start script of a host in a career profile.
std::string careerHostLua(std::string_view profile, bool local);

std::expected<void, std::string> hostSession(const std::string& level, const std::string& model,
                                             const std::string& config, bool local, const std::string& career);
std::expected<void, std::string> joinSession(std::string_view code);

void handleSession(const Request& req, Response& res);

}  // namespace varnix
