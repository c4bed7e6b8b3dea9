#pragma once
// The in-game script: handed to the game on the command line and through a
// small mod script (the menu loader) that the game runs whenever its Lua side
// starts. Its texts are data files compiled into the program (lua/).
#include <string>
#include <string_view>

namespace varnix {

struct ScriptValues {
  std::string overlayURL;  // %%OVURL%%
  std::string themeCSS;    // %%THEMECSS%%
  std::string loadingURL;  // %%LDURL%%
  bool vrStart = false;    // %%VRSTART%%
};

// Replaces every placeholder in one pass: replaced text is never scanned again.
std::string fillPlaceholders(std::string_view text, const ScriptValues& values);
// The values for the current settings and the launcher's address.
ScriptValues currentScriptValues();
// "local://local/ui/varnix/pause.html?ov=1&api=" + the base address without
// its trailing "/", escaped as a query component.
std::string overlayURLFor(std::string_view launcherBase);
std::string queryEscape(std::string_view text);

// The guard line, the environment functions and the bridge part.
std::string ingameLua();
std::string ingameLua(const ScriptValues& values);
// The fixed text of scripts/varnix_drive/modScript.lua.
std::string menuLoaderLua();
// One of the in-game Lua files compiled into the program; "" when unknown.
std::string_view ingameLuaFile(std::string_view name);

// Writes (only when changed) or, with noInGameMenu, removes the loader and
// vrnx_menu.lua. Nothing without a user folder.
void installMenuLoader();

}  // namespace varnix
