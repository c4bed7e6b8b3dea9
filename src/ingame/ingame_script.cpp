/*
 * Builds the Lua script for the in-game menu and keeps its copies in the game's user folder up to
 * date. currentScriptValues gathers address, theme and start options; fillPlaceholders puts them
 * into the embedded bridge text, and ingameLua sets the guard line and the environment functions
 * in front. installMenuLoader writes that script and its loader, or removes both when the in-game
 * menu is switched off.
 */
#include "ingame/ingame_script.hpp"

#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "catalogue/detect.hpp"
#include "core/files.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "ingame/bridge.hpp"
#include "ingame/game_theme.hpp"
#include "ingame/ingame_lua_files.hpp"
#include "launch/lua_builders.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

constexpr std::string_view kLoadingURL = "local://local/ui/varnix/loading.html";

// Theme text goes into a Lua long bracket of level 2.
std::string withoutLongBracketEnd(std::string css) {
  // Starts again from the front after each removal, because erasing can form a new match:
  // "]=]==]=]" turns into "]==]". One left over would end the Lua string early.
  for (size_t p; (p = css.find("]==]")) != std::string::npos;) css.erase(p, 4);
  return css;
}

// Writes a file only when its bytes differ from what is there.
void writeIfChanged(const fs::path& path, const std::string& text) {
  if (auto old = readFile(path); old && *old == text) return;
  std::error_code ec;
  // The error is ignored here: if the folder could not be made, the write below fails and is
  // logged.
  fs::create_directories(path.parent_path(), ec);
  if (auto r = igWriteFile(path.string(), text); !r) logf("in-game menu: {}: {}", path.string(), r.error());
}

}  // namespace

std::string_view ingameLuaFile(std::string_view name) {
  for (const EmbeddedFile& f : embeddedIngameLua()) {
    if (f.path == name) return f.data;
  }
  return {};
}

std::string queryEscape(std::string_view text) {
  std::string out;
  // Unsigned, because isalnum must not be given negative values. Bytes are escaped one by one, so
  // "ü" in UTF-8 becomes %C3%BC.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string overlayURLFor(std::string_view launcherBase) {
  while (launcherBase.ends_with('/')) launcherBase.remove_suffix(1);
  return "local://local/ui/varnix/pause.html?ov=1&api=" + queryEscape(launcherBase);
}

std::string fillPlaceholders(std::string_view text, const ScriptValues& v) {
  const std::array<std::pair<std::string_view, std::string_view>, 4> table = {{
      {"%%OVURL%%", v.overlayURL},
      {"%%THEMECSS%%", v.themeCSS},
      {"%%LDURL%%", v.loadingURL},
      {"%%VRSTART%%", v.vrStart ? "true" : "false"},
  }};
  std::string out;
  out.reserve(text.size() + v.themeCSS.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t p = text.find("%%", i);
    if (p == std::string_view::npos) break;
    bool replaced = false;
    for (const auto& [name, value] : table) {
      if (text.substr(p, name.size()) == name) {
        out.append(text.substr(i, p - i));
        out.append(value);
        i = p + name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // No placeholder starts here, so just one "%" is passed over. In "%%%LDURL%%" the match then
      // begins at the second "%".
      out.append(text.substr(i, p + 1 - i));
      i = p + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

ScriptValues currentScriptValues() {
  const Settings s = getSettings();
  std::string base = launcherURL();
  // Without a known launcher address, the default port on the local machine is used.
  if (base.empty()) base = fmt::format("http://127.0.0.1:{}/", kDefaultPort);
  return {overlayURLFor(base), withoutLongBracketEnd(gameThemeCSS(s.Accent)), std::string(kLoadingURL),
          s.VROnStart};
}

std::string ingameLua(const ScriptValues& values) {
  // Has to stay the first line: the return ends the whole chunk, so a second run in the same Lua
  // state redefines nothing. rawget looks past any metatable on _G.
  std::string lua = "if rawget(_G,'VRNX_MENU') then return end\n\n";
  lua += envScriptLua();
  lua += "\n";
  lua += fillPlaceholders(ingameLuaFile("bridge.lua"), values);
  return lua;
}

std::string ingameLua() { return ingameLua(currentScriptValues()); }

std::string menuLoaderLua() { return std::string(ingameLuaFile("loader.lua")); }

void installMenuLoader() {
  const std::string user = userPath();
  if (user.empty()) return;
  const fs::path loaderDir = fs::path(user) / "scripts" / "varnix_drive";
  const fs::path loader = loaderDir / "modScript.lua";
  const fs::path menu = fs::path(user) / "mods" / "varnix" / "vrnx_menu.lua";
  std::error_code ec;
  if (getSettings().NoInGameMenu) {
    fs::remove(loader, ec);
    // The folder goes only when empty, so files put there by others survive.
    if (fs::is_directory(loaderDir, ec) && fs::is_empty(loaderDir, ec)) fs::remove(loaderDir, ec);
    fs::remove(menu, ec);
    return;
  }
  // The script is written before the loader, so a first install does not put the loader in place
  // ahead of it.
  writeIfChanged(menu, ingameLua());
  writeIfChanged(loader, menuLoaderLua());
}

}  // namespace varnix
