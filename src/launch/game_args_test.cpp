/*
 * Checks argument splitting, the order of the switches built from the settings, and the JSON form
 * of GameState. Each table row holds an input and the exact result expected, so a change in order
 * fails as well as a change in content.
 */
#include "launch/game_args.hpp"

#include <gtest/gtest.h>

#include "core/json_record.hpp"
#include "launch/game_state.hpp"

namespace varnix {
namespace {

using Args = std::vector<std::string>;

TEST(GameArgs, SplitArgs) {
  const std::pair<const char*, Args> cases[] = {
      {"", {}},
      {"   \t ", {}},
      {R"(-foo "two words" "" -bar)", {"-foo", "two words", "", "-bar"}},
      {"  a\tb\nc  ", {"a", "b", "c"}},
      {R"(-x="a b")", {"-x=\"a", "b"}},               // a quoted run only counts where it begins
      {R"("unclosed rest)", {"unclosed", "rest"}},    // a lone quote is stripped from its word
      {R"(""x"" "a""b")", {"", "x", "a", "b"}},        // a quoted run ends at the next quote
      {R"("multi  space")", {"multi  space"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(splitArgs(text), want) << text;
}

// Each case runs twice, without and with the in-game menu. The second run must equal the first
// plus exactly two arguments at the end. "default" and "borderless" show that a window mode other
// than the two known ones adds no switch.
TEST(GameArgs, BaseArgsFollowTheSettings) {
  struct Case {
    std::string windowMode;
    bool safe, console;
    std::string extra;
    Args want;
  };
  const Case cases[] = {
      {"default", false, false, "", {}},
      {"windowed", false, false, "   ", {"-windowed"}},
      {"fullscreen", true, true, "", {"-fullscreen", "-safemode", "-console"}},
      {"borderless", false, true, R"(-gfx vk "-x y")", {"-console", "-gfx", "vk", "-x y"}},
  };
  for (const auto& c : cases) {
    Settings s = defaultSettings();
    s.WindowMode = c.windowMode;
    s.SafeMode = c.safe;
    s.ConsoleLog = c.console;
    s.ExtraArgs = c.extra;
    s.NoInGameMenu = true;
    EXPECT_EQ(baseGameArgs(s), c.want) << c.windowMode << " " << c.extra;

    s.NoInGameMenu = false;
    Args withMenu = baseGameArgs(s);
    // An assertion, because the iterator arithmetic below needs at least two elements.
    ASSERT_EQ(withMenu.size(), c.want.size() + 2);
    EXPECT_EQ(Args(withMenu.begin(), withMenu.end() - 2), c.want);
    EXPECT_EQ(withMenu[withMenu.size() - 2], "-lua") << "the in-game script comes last";
    EXPECT_FALSE(withMenu.back().empty());
  }
}

TEST(GameStateJson, IdleFormAndKeyOrder) {
  // Only fields marked omitempty vanish when empty, so an idle record still carries an empty mode,
  // a zero start time and a false window flag.
  EXPECT_EQ(toJson(GameState{}).dump(), R"({"phase":"idle","mode":"","started":0,"window":false})");
  GameState g;
  g.Phase = "running";
  g.Mode = "mp";
  g.Started = 1700000000123;
  g.Window = true;
  g.Error = "e";
  g.Level = "italy";
  g.Model = "pickup";
  g.Config = "d25";
  g.Server = "Srv";
  g.MPJoin = true;
  g.MPStage = "ready";
  g.MPMsg = "ok";
  // These two flags are set but absent from the expected text, because GameState::fields does not
  // list them.
  g.procDone = true;
  g.adopted = true;
  EXPECT_EQ(toJson(g).dump(),
            R"({"phase":"running","mode":"mp","started":1700000000123,"window":true,"error":"e","level":"italy",)"
            R"("model":"pickup","config":"d25","server":"Srv","mpJoin":true,"mpStage":"ready","mpMsg":"ok"})");
}

}  // namespace
}  // namespace varnix
