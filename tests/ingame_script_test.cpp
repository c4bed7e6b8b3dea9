// The in-game script's text, the menu loader's files, and /api/ingame as the
// running launcher serves it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/settings.hpp"
#include "ingame/game_theme.hpp"
#include "ingame/ingame_api.hpp"
#include "ingame/ingame_script.hpp"
#include "lua_eval.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

TEST(IngameScript, PlaceholdersAreFilledInOnePass) {
  // The fields are given by position. As the results below show, they are the overlay address, the
  // theme CSS, the loading address and the VR start flag.
  ScriptValues v{"OV", "css %%LDURL%% ]]", "LD", true};
  EXPECT_EQ(fillPlaceholders("a %%OVURL%% b %%OVURL%%", v), "a OV b OV");
  // The CSS value itself contains a placeholder. A second pass over the result would turn it into
  // "css LD ]]".
  EXPECT_EQ(fillPlaceholders("%%THEMECSS%%|%%LDURL%%", v), "css %%LDURL%% ]]|LD") << "inserted text is not scanned";
  EXPECT_EQ(fillPlaceholders("x=%%VRSTART%%", v), "x=true");
  // A default ScriptValues has the flag off, and the flag is written as the Lua word true or
  // false.
  EXPECT_EQ(fillPlaceholders("x=%%VRSTART%%", ScriptValues{}), "x=false");
  // Percent pairs without a known name stay as they are. In the last part three percent signs come
  // before OVURL: the first is copied and the match starts at the second, which leaves "%OV".
  EXPECT_EQ(fillPlaceholders("100%% %%NOPE%% %%%OVURL%%", v), "100%% %%NOPE%% %OV");
  EXPECT_EQ(fillPlaceholders("", v), "");
}

TEST(IngameScript, OverlayAddressCarriesTheLauncherAddressEscaped) {
  // The slash at the end of the launcher's address is dropped before escaping, so the api value
  // ends with the port and not with %2F.
  EXPECT_EQ(overlayURLFor("http://127.0.0.1:47821/"),
            "local://local/ui/varnix/pause.html?ov=1&api=http%3A%2F%2F127.0.0.1%3A47821");
  // An address without the final slash gives the same form. The brackets and colons of the IPv6
  // host are escaped too.
  EXPECT_EQ(overlayURLFor("http://[::1]:5000"), "local://local/ui/varnix/pause.html?ov=1&api=http%3A%2F%2F%5B%3A%3A1%5D%3A5000");
  // A space becomes a plus sign, as in form encoding, and the apostrophe is escaped as well.
  EXPECT_EQ(queryEscape("a b&c=d'e"), "a+b%26c%3Dd%27e");
}

TEST(IngameScript, ScriptIsValidLuaAndCarriesItsValues) {
  const std::string lua = ingameLua();
  // The guard has to come first, so that a second copy returns before it does anything. rawget
  // reads the global without running a metatable that _G may have.
  EXPECT_TRUE(lua.starts_with("if rawget(_G,'VRNX_MENU') then return end\n\n"));
  // This also rules out a literal double percent anywhere in the script, such as a string.format
  // pattern would use to print one percent sign.
  EXPECT_EQ(lua.find("%%"), std::string::npos) << "every placeholder filled";
  EXPECT_NE(lua.find("local://local/ui/varnix/pause.html?ov=1&api=http%3A%2F%2F"), std::string::npos);
  EXPECT_NE(lua.find("local://local/ui/varnix/loading.html"), std::string::npos);
  EXPECT_NE(lua.find(gameThemeCSS(getSettings().Accent)), std::string::npos);
  test::LuaEval L;
  // load only compiles the text, so no game functions are needed here. The long bracket with many
  // equals signs lets the script contain "]]" without ending the string early. On a syntax error f
  // is nil and the compiler's message comes back, which the comparison below then prints.
  auto r = L.run("local f, err = load([========[" + lua + "]========]) return f and 'ok' or err");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "ok");
  auto loader = L.run("local f, err = load([========[" + menuLoaderLua() + "]========]) return f and 'ok' or err");
  ASSERT_TRUE(loader) << loader.error();
  EXPECT_EQ(*loader, "ok");
  EXPECT_TRUE(menuLoaderLua().starts_with("--")) << "the first line says what the file is";
}

// The overlay in the game sends its commands straight to the game, so the
// script checks setting names itself; its list must be the launcher's.
TEST(IngameScript, ScriptKnowsTheSettingsTheLauncherKnows) {
  const std::string_view lua = ingameLuaFile("bridge.lua");
  const auto start = lua.find("local SETTING_KEYS = {");
  ASSERT_NE(start, std::string_view::npos);
  // The list ends at the first closing brace after its start, so the Lua table must stay flat,
  // with no brace in a name or in a comment inside it.
  const std::string_view list = lua.substr(start, lua.find('}', start) - start);
  std::vector<std::string> names;
  // Names are taken from pairs of single quotes. A name in double quotes would be passed over, and
  // an apostrophe in a comment inside the table would shift the pairing.
  for (size_t open = list.find('\''); open != std::string_view::npos;) {
    const size_t close = list.find('\'', open + 1);
    names.emplace_back(list.substr(open + 1, close - open - 1));
    open = list.find('\'', close + 1);
  }
  // The fixed count shows when the search above missed names or read too many. It has to change
  // together with the list in bridge.lua.
  EXPECT_EQ(names.size(), 94u);
  for (const auto& name : names) EXPECT_TRUE(knownGameSetting(name)) << name;
}

TEST(IngameScript, LoaderFilesAreWrittenOnlyWhenChanged) {
  test::TempDir dir;
  const fs::path user = dir.path() / "user";
  fs::create_directories(user);
  ::setenv("VRNX_USERPATH", user.c_str(), 1);
  // From here the user folder comes from VRNX_USERPATH, which must be set before the call so that
  // the files land in the temporary folder.
  installMenuLoader();
  const fs::path loader = user / "scripts" / "varnix_drive" / "modScript.lua";
  const fs::path menu = user / "mods" / "varnix" / "vrnx_menu.lua";
  ASSERT_EQ(readFile(loader).value_or(""), menuLoaderLua());
  ASSERT_EQ(readFile(menu).value_or(""), ingameLua());
  const auto stamp = fs::last_write_time(menu);
  // Without this pause a second write could get the same time stamp and go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  installMenuLoader();
  EXPECT_EQ(fs::last_write_time(menu), stamp) << "same content: not written again";
  // The loader still exists but its content differs, so a check for existence alone would not
  // bring it back.
  ASSERT_TRUE(writeFileDirect(loader, "-- changed by hand"));
  installMenuLoader();
  EXPECT_EQ(readFile(loader).value_or(""), menuLoaderLua());
  ::unsetenv("VRNX_USERPATH");
}

// The running launcher: /api/ingame, its refusals, and the loader removed at
// the settings save that switches the in-game menu off.
TEST(IngameApi, LauncherServesCommandsAndRemovesTheLoaderOnRequest) {
  test::TempDir dir;
  const fs::path user = dir.path() / "user";
  fs::create_directories(user / "mods");
  test::LauncherProcess launcher(dir.path() / "data",
                                 {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                  .env = {{"VRNX_USERPATH", user.string()}, {"VRNX_GAMEPATH", ""}}});
  const fs::path loader = user / "scripts" / "varnix_drive" / "modScript.lua";
  const fs::path menu = user / "mods" / "varnix" / "vrnx_menu.lua";
  // The launcher installs the files while it starts, in its own process, so the test polls for up
  // to 5 seconds (100 times 50 ms).
  for (int i = 0; i < 100 && !fs::exists(loader); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(loader)) << "installed at start";
  ASSERT_TRUE(fs::exists(menu));

  auto state = launcher.get("/api/ingame");
  ASSERT_EQ(state.status, 200);
  // The body arrives gzip-compressed and has to be unpacked before it is parsed.
  auto body = Json::parse(test::gunzip(state.body));
  ASSERT_TRUE(body) << state.body;
  EXPECT_FALSE((*body)["ingame"]["menuOpen"].asBool());
  EXPECT_EQ((*body)["game"]["phase"].asString(), "idle");
  EXPECT_FALSE((*body)["pauseWindow"].asBool());

  struct Case {
    std::string body;
    int status;
  };
  // The five refused bodies come first and the accepted one last, so the command file read
  // afterwards shows whether a refused one left anything behind.
  const Case cases[] = {
      {R"({"cmd":"status"})", 400},
      {R"({"cmd":"diag"})", 400},
      {R"({"cmd":"set","args":{"key":"someoneElsesKey","value":1}})", 400},
      {R"({"cmd":"split","args":{"exit":1}})", 400},
      {"not json", 400},
      {R"({"cmd":"vehicle","args":{"model":"pickup","config":"race"}})", 200},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher.post("/api/ingame", c.body).status, c.status) << c.body;
  auto cmd = Json::parse(readFile(user / "mods" / "varnix" / "vrnx_cmd.json").value_or(""));
  ASSERT_TRUE(cmd);
  EXPECT_EQ((*cmd)["cmd"].asString(), "vehicle");
  EXPECT_EQ((*cmd)["q"].size(), 1u) << "refused commands were never written";
  // The request named only the model and "race". The launcher made the full path of the
  // configuration file from the two.
  EXPECT_EQ((*cmd)["args"]["config"].asString(), "vehicles/pickup/race.pc");

  EXPECT_EQ(launcher.get("/api/pausebg?t=1").status, 404);
  EXPECT_EQ(launcher.post("/api/pausemetrics", R"({"top":30,"side":8,"dpr":1.25})").status, 200);
  EXPECT_EQ(launcher.post("/api/pausemetrics", "{{").status, 400);

  ASSERT_EQ(launcher.post("/api/settings", R"({"noInGameMenu":true})").status, 200);
  // The wait watches the script file only. The checks after it count on the loader and its folder
  // being gone by then.
  for (int i = 0; i < 100 && fs::exists(menu); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(loader));
  EXPECT_FALSE(fs::exists(loader.parent_path())) << "its folder was empty";
  EXPECT_FALSE(fs::exists(menu));

  // Switching the menu on again must install both files in the running launcher, without a
  // restart.
  ASSERT_EQ(launcher.post("/api/settings", R"({"noInGameMenu":false})").status, 200);
  // The script is written before the loader that runs it.
  for (int i = 0; i < 100 && !fs::exists(loader); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(loader));
  EXPECT_TRUE(fs::exists(menu));
}

}  // namespace
}  // namespace varnix
