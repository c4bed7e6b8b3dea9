// The launch-time Lua builders: exact texts where the form matters (command
// line, number forms), and the generated Lua run in LuaJIT.
#include "launch/lua_builders.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "core/files.hpp"
#include "lua_eval.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

// The length may be 0, so the empty string is among the cases. The caller's generator is advanced,
// so one fixed seed yields a whole sequence of different strings that a rerun repeats.
std::string randomBytes(std::mt19937& rng, size_t maxLen) {
  std::uniform_int_distribution<size_t> len(0, maxLen);
  // Drawn as int because the standard does not allow character types for this distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(len(rng), '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

// What a Lua string literal from luaQuote reads back as.
std::string quotedReadBack(std::string s) {
  // Has to mirror the whitespace branch of luaQuote; each other byte is expected back unchanged.
  for (char& c : s) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

TEST(LuaArgInline, EscapesEverythingButTheSafeCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a b", "load('a\\032b')()"},
      {"x='1'", "load('x=\\0391\\039')()"},
      {"", "load('')()"},
      {"_.,:;()[]{}=<>+-*/~#", "load('_.,:;()[]{}=<>+-*/~#')()"},
      {"aZ09", "load('aZ09')()"},
      {"\"\\\n", "load('\\034\\092\\010')()"},
      {"\xc3\xa4", "load('\\195\\164')()"},
      {std::string("\0!", 2), "load('\\000\\033')()"},
  };
  // The cases include a digit right after an escape, a multi-byte character, which is escaped byte
  // by byte, and an embedded zero byte.
  for (const auto& c : cases) EXPECT_EQ(luaArgInline(c.in), c.out) << c.in;

  // Every byte: letters, digits and the 20 listed characters stay; all else is escaped.
  const std::string safe = "_.,:;()[]{}=<>+-*/~#";
  int kept = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The b < 128 test stops a locale from counting high bytes as letters. The b != 0 test states
    // outright that the zero byte is not one of the safe characters.
    const bool keep = (b < 128 && std::isalnum(b)) || (b != 0 && safe.find(c) != std::string::npos);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\%03d", b);
    EXPECT_EQ(luaArgInline(std::string(1, c)), "load('" + (keep ? std::string(1, c) : std::string(escaped)) + "')()")
        << b;
    kept += keep;
  }
  // kept is counted from the expectation and not from the builder's output, so this sum of 82
  // guards the test's own list against a lost or added character.
  EXPECT_EQ(kept, 26 + 26 + 10 + 20);
}

// A line break pair becomes two spaces, since each character is replaced on its own. Double quotes
// and UTF-8 letters need no escape inside a single-quoted literal, while a zero byte is written as
// \000.
TEST(LuaQuote, WritesSingleQuotedLiterals) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"it's", "'it\\'s'"},
      {"a\tb", "'a b'"},
      {"", "''"},
      {"\r\n", "'  '"},
      {"back\\slash", "'back\\\\slash'"},
      {"\x01\x1f\x7f", "'\\001\\031\\127'"},
      {std::string("\0", 1), "'\\000'"},
      {"Straße \"x\"", "'Straße \"x\"'"},
      {"\x0b\x0c", "'\\011\\012'"},
  };
  for (const auto& c : cases) EXPECT_EQ(luaQuote(c.in), c.out) << c.in;
}

TEST(LuaQuote, RandomBytesReadBackInLuaJIT) {
  std::mt19937 rng(20261215);
  test::LuaEval lua;
  for (int i = 0; i < 3000; ++i) {
    // The first 2000 rounds use up to 24 bytes, which covers many short mixes of escapes and
    // digits; the last 1000 go up to 300 bytes.
    const std::string s = randomBytes(rng, i < 2000 ? 24 : 300);
    auto got = lua.run("return " + luaQuote(s));
    ASSERT_TRUE(got) << got.error();
    // Compared with the whitespace already replaced, because luaQuote does not preserve tabs and
    // line breaks.
    ASSERT_EQ(*got, quotedReadBack(s)) << "case " << i;
  }
}

TEST(LuaArgInline, RandomBytesReachLoadUnchangedAndTheArgumentIsCommandLineSafe) {
  std::mt19937 rng(6);
  test::LuaEval lua;
  // Random bytes would rarely compile, so load is replaced by a stub that stores its text. It
  // returns an empty function because the argument ends in "()" and calls whatever load gives
  // back.
  ASSERT_TRUE(lua.run("load = function(text) CAPTURED = text; return function() end end"));
  for (int i = 0; i < 3000; ++i) {
    const std::string s = randomBytes(rng, i < 2000 ? 24 : 300);
    const std::string arg = luaArgInline(s);
    // Cuts off "load('" with 6 characters in front and "')()" with 4 at the end, 10 in total,
    // which leaves the escaped text alone.
    const std::string inner = arg.substr(6, arg.size() - 10);
    ASSERT_EQ(inner.find_first_of(" '\"\t\n\r"), std::string::npos) << arg;
    // Allows 33 to 126 and nothing else, so neither a space, a control character nor a non-ASCII
    // byte can be left in the argument.
    for (unsigned char c : inner) ASSERT_TRUE(c > 32 && c < 127) << arg;
    ASSERT_TRUE(lua.run(arg)) << arg;
    auto got = lua.run("return CAPTURED");
    ASSERT_TRUE(got);
    // Compared with the original bytes, whitespace included: the inline form must be lossless
    // where luaQuote is not.
    ASSERT_EQ(*got, s) << "case " << i;
  }
}

TEST(LuaNumber, ShortestFormThatReadsBackExactly) {
  struct Case {
    double in;
    std::string out;
  };
  const Case cases[] = {
      {0, "0"},         {1439, "1439"},      {0.15, "0.15"},    {1e-05, "1e-05"},
      {0.0001, "0.0001"}, {123456, "123456"}, {1e6, "1e+06"},    {-1, "-1"},
      {0.1 + 0.2, "0.30000000000000004"},    {-9.81, "-9.81"},   {2.5e-7, "2.5e-07"},
  };
  for (const auto& c : cases) EXPECT_EQ(luaNumber(c.in), c.out) << c.in;
}

// The const key matches the map's own element type, so the list goes straight into its
// constructor. If a key is listed twice, the first entry stays.
EnvMap envOf(std::initializer_list<std::pair<const std::string, Json>> items) { return EnvMap(items); }

// Too large and too small numbers move to the nearest limit, so time 2000 becomes 1439 and gravity
// -3 becomes 0. Wrong types, unknown keys and a literal too large for a double vanish from the
// table. The expected order is by byte, which puts play before time and tempMax before tempMin.
TEST(EnvTableLua, SortsClampsAndDrops) {
  struct Case {
    EnvMap in;
    std::string out;
  };
  const Case cases[] = {
      {envOf({{"time", Json(2000)}, {"fog", Json("x")}, {"play", Json(true)}, {"foo", Json(1)}}),
       "{play=true,time=1439}"},
      {{}, "{}"},
      {envOf({{"play", Json(false)}}), "{play=false}"},
      {envOf({{"play", Json("yes")}}), "{}"},
      {envOf({{"gravity", Json(-3)}, {"dayScale", Json(0.01)}, {"sky", Json(7)}}), "{dayScale=0.05,gravity=0,sky=2}"},
      {envOf({{"fog", Json(1e-05)}, {"temp", Json(-80)}, {"time", Json(-5)}}), "{fog=1e-05,temp=-50,time=-1}"},
      {envOf({{"rain", Json::numberLiteral("1e999")}, {"snow", Json(0.5)}}), "{snow=0.5}"},
      {envOf({{"wind", Json(0.30000000000000004)}, {"clouds", Json(nullptr)}}), "{wind=0.30000000000000004}"},
      {envOf({{"tempMax", Json(60)}, {"tempAvg", Json(21.5)}, {"tempMin", Json(-50)}}),
       "{tempAvg=21.5,tempMax=60,tempMin=-50}"},
  };
  for (const auto& c : cases) EXPECT_EQ(envTableLua(c.in), c.out);
}

TEST(EnvTableLua, ValuesReadBackExactlyInLuaJIT) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> wide(-100, 2000);
  std::uniform_int_distribution<int> exponent(-12, 3);
  test::LuaEval lua;
  // Repeats the limits of five keys from the builder's table; a change there has to be made here
  // as well.
  const std::pair<const char*, std::pair<double, double>> keys[] = {
      {"time", {-1, 1439}}, {"fog", {0, 1}}, {"gravity", {0, 50}}, {"tempMin", {-50, 60}}, {"dayScale", {0.05, 50}}};
  for (int i = 0; i < 1000; ++i) {
    // Five keys against two kinds of value means that each key meets both kinds within ten rounds.
    const auto& [key, range] = keys[i % 5];
    // Odd rounds take plain values from -100 to 2000, many of them outside the limits. Even rounds
    // scale by a power of two between -36 and 9, which yields tiny numbers that need the exponent
    // form.
    const double v = (i % 2) ? wide(rng) : std::ldexp(wide(rng), exponent(rng) * 3);
    const std::string table = envTableLua(envOf({{key, Json(v)}}));
    // 17 significant digits identify any double, so printing the value in Lua adds no rounding of
    // its own.
    auto got = lua.run("local t = " + table + " return string.format('%.17g', t." + key + ")");
    ASSERT_TRUE(got) << table << ": " << got.error();
    // Compared without a tolerance on purpose: the text must give back the very same double after
    // clamping.
    EXPECT_EQ(std::strtod(got->c_str(), nullptr), std::clamp(v, range.first, range.second)) << table;
  }
}

// The table that envLua hands to vrnxEnv, or "" for no code.
std::string envCall(const std::string& code) {
  if (code.empty()) return "";
  // Searches from the end because the script's own definition of the function contains the same
  // text earlier on.
  auto at = code.rfind("vrnxEnv(");
  if (at == std::string::npos || !code.ends_with(")\n")) return "<malformed>";
  // Skips the 8 characters of "vrnxEnv(" and drops 10 in total, the other 2 being the closing
  // parenthesis and the line feed.
  return code.substr(at + 8, code.size() - at - 10);
}

// Minute 0 is a valid time while -1 and 1440 count as no time. A preset is ignored as soon as env
// holds an entry, even one it does not conflict with, and the time argument wins over env's: 600
// replaces 100.
TEST(EnvLua, PresetsTimeAndEmptyRequests) {
  struct Case {
    int64_t time;
    std::string weather;
    EnvMap env;
    std::string table;
  };
  const Case cases[] = {
      {720, "overcast", {}, "{clouds=0.8,fog=0.15,time=720}"},
      {720, "overcast", envOf({{"wind", Json(0.3)}}), "{time=720,wind=0.3}"},
      {-1, "storm", {}, ""},
      {-1, "", {}, ""},
      {1440, "", {}, ""},
      {480, "", {}, "{time=480}"},
      {600, "", envOf({{"time", Json(100)}}), "{time=600}"},
      {-1, "", envOf({{"time", Json(100)}}), "{time=100}"},
      {-1, "clear", {}, "{clouds=0.02,fog=0}"},
      {-1, "cloudy", {}, "{clouds=0.4}"},
      {0, "fog", {}, "{clouds=0.5,fog=0.75,time=0}"},
  };
  for (const auto& c : cases) {
    const std::string code = envLua(c.time, c.weather, c.env);
    EXPECT_EQ(envCall(code), c.table) << c.time << " " << c.weather;
    // An empty result means there is nothing to run, so it carries no script prefix to look for.
    if (!code.empty()) {
      EXPECT_TRUE(code.starts_with(envScriptLua()));
    }
  }
}

TEST(EnvScriptLua, RunsWithoutAnyGameApi) {
  test::LuaEval lua;
  const std::string script = envScriptLua();
  ASSERT_TRUE(script.starts_with("\n"));
  // The call is written by hand because envTableLua cannot produce the reset list. Without
  // core_environment vrnxEnv returns at once, and the rain tick finds no sound source and returns
  // as well.
  auto r = lua.run(script + "vrnxEnv({time=600,fog=0.5,rain=1,snow=1,gravity=3,reset={'time','fog','wind'}})\n"
                            "VRNX_rainTick(0.2)\n"
                            "return type(VRNX_rainTick)");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "function");
  // vrnxEnv stays nil because it is local to its chunk, and VRNX_ENV0 because the snapshot is
  // taken after the check for core_environment.
  auto leaked = lua.run("return tostring(rawget(_G, 'vrnxEnv')) .. tostring(rawget(_G, 'VRNX_ENV0'))");
  ASSERT_TRUE(leaked);
  EXPECT_EQ(*leaked, "nilnil") << "only VRNX_ names reach the global table, and nothing without core_environment";
}

// A hostile text must arrive as data, never as code.
const std::string kHostile = "x' PWNED=true --\n]] PWNED=true --[[ \\' PWNED=true";

// The markers tell two things apart: PWNED would be set by quoted text that broke out of its
// literal, PWNED2 by the code passed in deliberately, which must wait for the game. Empty texts
// are included because they still have to yield Lua that compiles.
TEST(LuaScripts, CompileAndRunWithoutTheGameAndKeepOutsideTextAsData) {
  const std::string scripts[] = {
      spVehicleLua(kHostile, kHostile, envLua(480, "fog", {}), "PWNED2 = true"),
      spVehicleLua("", "", "", ""),
      modReadyLua("PWNED2 = true"),
      mpJoinLua(kHostile, 30814, kHostile, kHostile, kHostile, kHostile, false),
      mpJoinLua("127.0.0.1", 1, "", "", "", "", true),
  };
  for (const auto& s : scripts) {
    // A fresh interpreter for each script, so a global set by one cannot be blamed on the next.
    test::LuaEval lua;
    // The return starts on a line of its own, so a line comment at the end of a script could not
    // swallow it. A script that does not compile fails here as well.
    auto r = lua.run(s + "\nreturn tostring(rawget(_G,'PWNED')) .. tostring(rawget(_G,'PWNED2'))");
    ASSERT_TRUE(r) << r.error() << "\n" << s.substr(0, 300);
    EXPECT_EQ(*r, "nilnil") << "no job system: nothing runs, and the quoted texts stay texts";
  }
}

TEST(MpJoinLua, ConfigurationBecomesAPathOnlyForABareNameWithAModel) {
  struct Case {
    std::string model, config, cfg;
  };
  const Case cases[] = {
      {"pickup", "race", "vehicles/pickup/race.pc"},
      {"pickup", "vehicles/pickup/race.pc", "vehicles/pickup/race.pc"},
      {"pickup", "custom/x.pc", "custom/x.pc"},
      {"", "race", "race"},
      {"pickup", "", ""},
  };
  for (const auto& c : cases) {
    const std::string lua = mpJoinLua("1.2.3.4", 30814, "S", "P", c.model, c.config, false);
    // The spaces around the assignment make the match cover the whole literal, so a longer path
    // that merely contains the expected one does not pass.
    EXPECT_NE(lua.find(" local CFG=" + luaQuote(c.cfg) + " "), std::string::npos) << c.model << "/" << c.config;
  }
  // Fixes the order of the locals at the start of the script and shows that the quote in the
  // server name is escaped.
  const std::string header = mpJoinLua("1.2.3.4", 30814, "Serv'er", "Gast", "pickup", "race", true);
  EXPECT_TRUE(header.starts_with("local IP='1.2.3.4' local P=30814 local N='Serv\\'er' local PNAME='Gast' "
                                 "local MODEL='pickup' local CFG='vehicles/pickup/race.pc' local CAREER=true"))
      << header.substr(0, 200);
}

// Points the launcher's user-folder search at a folder (or at nothing) for
// the life of the object.
class UserFolderScope {
 public:
  // Both values are saved before either is changed, so the destructor restores what was there
  // before the object. The environment belongs to the whole process, so threads that read it must
  // end before this object does.
  explicit UserFolderScope(const std::filesystem::path& user, const std::filesystem::path& home) {
    save("VRNX_USERPATH");
    save("HOME");
    ::setenv("VRNX_USERPATH", user.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
  }
  ~UserFolderScope() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  void save(const std::string& name) {
    // The pointer from getenv may become invalid with a later setenv, so the text is copied.
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // An empty optional records that the variable was not set at all.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Gives -1 for anything but the file form, so a silent fallback to the inline form fails the
// callers' checks for at least 1.
int64_t luaFileNumber(const std::string& arg) {
  static const std::regex form(R"(^load\(readFile\('/mods/varnix/vrnx_l(\d+)\.lua'\)\)\(\)$)");
  std::smatch m;
  if (!std::regex_match(arg, m, form)) return -1;
  return std::stoll(m[1]);
}

TEST(LuaArg, WritesNumberedFilesThatTheGameReadsAndRuns) {
  test::TempDir dir;
  // The user folder has to exist, or luaArg would use the inline form. The home folder is left
  // uncreated.
  std::filesystem::create_directories(dir / "user");
  UserFolderScope scope(dir / "user", dir / "home");
  const std::string first = luaArg("RESULT = 'eins'");
  const std::string second = luaArg("RESULT = 'zwei'");
  const int64_t n = luaFileNumber(first);
  ASSERT_GE(n, 1) << first;
  // Compared with the first number and not with a constant, because the counter is shared by all
  // tests that run in this process.
  EXPECT_EQ(luaFileNumber(second), n + 1) << second;

  const auto file = dir / "user" / "mods" / "varnix" / ("vrnx_l" + std::to_string(n + 1) + ".lua");
  auto text = readFile(file);
  ASSERT_TRUE(text) << file;
  EXPECT_EQ(*text, "RESULT = 'zwei'");

  // The argument, run as the game would: readFile maps "/" to the user folder.
  test::LuaEval lua;
  const std::string user = (dir / "user").string();
  // Stands in for the game's file function by putting the user folder in front of the path. It
  // reads in binary mode, so the bytes arrive unchanged.
  ASSERT_TRUE(lua.run("function readFile(p) local f = io.open(" + luaQuote(user) +
                      " .. p, 'rb') local d = f:read('*a') f:close() return d end"));
  ASSERT_TRUE(lua.run(second));
  EXPECT_EQ(*lua.run("return RESULT"), "zwei");
}

// The counter starts at 0 with every launcher run: run in a process of its own.
TEST(LuaArg, FirstScriptsOfARunAreL1ThenL2) {
  // The test plays two parts: this variable marks the child, whose counter is still at 0. The
  // return below keeps the child from starting another child.
  if (std::getenv("VRNX_TEST_FRESH_LUAARG")) {
    EXPECT_EQ(luaArg("a = 1"), "load(readFile('/mods/varnix/vrnx_l1.lua'))()");
    EXPECT_EQ(luaArg("b = 2"), "load(readFile('/mods/varnix/vrnx_l2.lua'))()");
    return;
  }
  test::TempDir dir;
  std::filesystem::create_directories(dir / "user");
  // A file of an earlier run is overwritten.
  test::touch(dir / "user" / "mods" / "varnix" / "vrnx_l2.lua", "old");
  // Starts the same test binary again through Linux's /proc, with a filter that selects just this
  // test. The child's output is discarded, so its exit code is what reports a failed expectation.
  auto child = platform::spawn({.program = std::filesystem::read_symlink("/proc/self/exe"),
                                .args = {"--gtest_filter=LuaArg.FirstScriptsOfARunAreL1ThenL2"},
                                .extraEnv = {{"VRNX_TEST_FRESH_LUAARG", "1"},
                                             {"VRNX_USERPATH", (dir / "user").string()},
                                             {"HOME", (dir / "home").string()},
                                             {"VRNX_DATA", (dir / "data").string()}},
                                .discardOutput = true});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(platform::waitChild(child->pid), 0);
  // The parent reads the files itself, which shows that the numbers in the arguments belong to the
  // right contents and that the old text is gone.
  EXPECT_EQ(readFile(dir / "user" / "mods" / "varnix" / "vrnx_l1.lua").value_or(""), "a = 1");
  EXPECT_EQ(readFile(dir / "user" / "mods" / "varnix" / "vrnx_l2.lua").value_or(""), "b = 2");
}

TEST(LuaArg, NumbersAreNeverReusedUnderConcurrentStarts) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "user");
  UserFolderScope scope(dir / "user", dir / "home");
  // One list per thread, all created before the threads start, so the outer vector never moves and
  // no lock is needed.
  std::vector<std::vector<std::pair<int64_t, std::string>>> got(6);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&got, t] {
      for (int i = 0; i < 15; ++i) {
        // Each text names its thread and round, so a file written under another call's number
        // would show up in the comparison below.
        std::string body = "-- " + std::to_string(t) + "/" + std::to_string(i);
        got[t].emplace_back(luaFileNumber(luaArg(body)), body);
      }
    });
  }
  // Joining first makes the lists complete and readable without a lock, and keeps the changed
  // environment in place until the last luaArg call is done.
  for (auto& th : threads) th.join();
  std::set<int64_t> numbers;
  for (const auto& list : got) {
    for (const auto& [n, body] : list) {
      ASSERT_GE(n, 1);
      // insert reports false for a number that is already in the set; 6 threads with 15 calls each
      // must give 90 different ones.
      EXPECT_TRUE(numbers.insert(n).second) << "number " << n << " used twice";
      auto text = readFile(dir / "user" / "mods" / "varnix" / ("vrnx_l" + std::to_string(n) + ".lua"));
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, body);
    }
  }
}

TEST(LuaArg, FallsBackToTheInlineFormWithoutUserFolderOrWhenTheWriteFails) {
  test::TempDir dir;
  {
    // The folder is never created, so there is no in-game folder to write to and luaArg returns
    // before it takes a number.
    UserFolderScope scope(dir / "missing-user", dir / "home");
    EXPECT_EQ(luaArg("x = 1"), luaArgInline("x = 1"));
  }
  // A failed write: the next script file's name is taken by a folder.
  std::filesystem::create_directories(dir / "user");
  UserFolderScope scope(dir / "user", dir / "home");
  const int64_t n = luaFileNumber(luaArg("y = 1"));
  ASSERT_GE(n, 1);
  // A directory under the next file name makes that write fail, while the folder around it stays
  // usable for the call after it.
  std::filesystem::create_directories(dir / "user" / "mods" / "varnix" / ("vrnx_l" + std::to_string(n + 1) + ".lua"));
  EXPECT_EQ(luaArg("y = 2"), luaArgInline("y = 2"));
  // The failed call used up n + 1, so the next file is n + 2.
  EXPECT_EQ(luaFileNumber(luaArg("y = 3")), n + 2) << "the failed number is not handed out again";
}

}  // namespace
}  // namespace varnix
