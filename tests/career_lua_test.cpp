// The career and co-op start scripts run by the stand-in game's Lua side
// (LuaJIT with the stub game functions).
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "fake_game_lua.hpp"
#include "launch/career.hpp"
#include "launch/lua_builders.hpp"
#include "launch/sessions.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using test::runFakeGameLua;

// The argument list is taken by value, so the caller's copy stays as it was, and the script always
// goes last, after options such as -level.
std::vector<std::string> withLua(std::vector<std::string> args, const std::string& lua) {
  args.push_back("-lua");
  args.push_back(luaArgInline(lua));
  return args;
}

TEST(CareerLua, CareerStartLoadsTheQuotedProfile) {
  // The second name has letters outside ASCII. The third holds quotes and a backslash, which would
  // end or escape a Lua string if careerStartLua put the name in unquoted.
  for (const std::string name : {"Test", "Мой профиль", "it's \\ 'x'"}) {
    test::TempDir dir;
    auto run =
        runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = withLua({}, careerStartLua(name))});
    ASSERT_EQ(run.exitCode, 0) << run.recordText;
    EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;
    EXPECT_EQ(run.lastArgs("career_career.createOrLoadCareerAndStart").dump(),
              Json(std::vector<Json>{Json(name), Json(), Json()}).dump())
        << "two nils after the name";
    // Names that validProfileName refuses are checked by the recorded call alone, since no save
    // folder of that name is expected for them.
    if (validProfileName(name)) {
      EXPECT_TRUE(fs::exists(dir / "user/settings/cloud/saves/career" / name / "autosave1/info.json")) << name;
    }
  }
}

TEST(CareerLua, HostWritesTheSessionFile) {
  struct Case {
    bool career;
    bool lan;
    std::map<std::string, std::string> env;
    std::string code;
  };
  const Case cases[] = {
      {false, false, {}, "BNG-123456789-0042"},
      {false, true, {}, "LAN-123456789"},
      {true, false, {{"FAKE_GAME_SESSION_ID", "9007199254740993"}}, "BNG-9007199254740993-0042"},
      {true, false, {{"FAKE_GAME_SESSION_JOIN", ""}}, "LAN-123456789"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // Without a career, the host script is handed on as the extra code of a normal vehicle start,
    // behind a three second sleep.
    const std::string lua =
        c.career ? careerHostLua("Test", c.lan) : spVehicleLua("", "", "", "job.sleep(3)\n" + sessionHostLua(c.lan));
    const auto& env = c.env;
    auto run = runFakeGameLua({.dir = dir.path(),
                               .userFolder = dir / "user",
                               .args = withLua({"-level", "west_coast_usa/info.json"}, lua),
                               .env = env});
    EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;
    // The fallback is the opposite of the wanted value, so a call that was never recorded fails
    // here instead of passing as a match.
    EXPECT_EQ(run.lastArg("multiplayer_sessionManager.createSessionFromUI", 0).asBool(!c.lan), c.lan) << c.code;
    if (c.career) {
      EXPECT_FALSE(run.of("career_career.createOrLoadCareerAndStart").empty());
    }
    auto text = readFile(dir / "user/mods/varnix/vrnx_session.json");
    ASSERT_TRUE(text) << c.code << "\n" << run.recordText;
    auto session = readSessionText(*text);
    ASSERT_TRUE(session) << *text;
    EXPECT_EQ(session->Code, c.code) << *text;
    EXPECT_GT(session->T, 1'600'000'000);
  }
}

// The leading zeros of 000123456 and 0042 survive only while the parts stay strings. The second
// code also shows that a lower-case prefix is accepted.
TEST(CareerLua, JoinPassesTheNumbersAsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"BNG-000123456-0042", R"(["multiplayer_sessionManager.joinSessionThruSessionsServer",["000123456","0042"]])"},
      {"lan-1234567", R"(["multiplayer_sessionManager.joinSessionThruLAN",["1234567"]])"},
  };
  for (const auto& [code, want] : cases) {
    test::TempDir dir;
    auto parsed = parseJoinCode(code);
    ASSERT_TRUE(parsed);
    auto run =
        runFakeGameLua({.dir = dir.path(), .userFolder = dir / "user", .args = withLua({}, sessionJoinLua(*parsed))});
    EXPECT_TRUE(run.of("fake.error").empty()) << run.recordText;
    std::string got;
    // The name of the call is part of the compared text, so right numbers sent through the wrong
    // function still fail. With neither call recorded, got stays empty.
    for (const char* call : {"multiplayer_sessionManager.joinSessionThruSessionsServer",
                             "multiplayer_sessionManager.joinSessionThruLAN"}) {
      if (auto args = run.lastArgs(call); !args.isNull()) got = Json(std::vector<Json>{Json(call), args}).dump();
    }
    EXPECT_EQ(got, want) << run.recordText;
  }
}

}  // namespace
}  // namespace varnix
