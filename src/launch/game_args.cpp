/*
 * Turns the launcher settings into the leading part of a game command line. The settings overload
 * appends fixed switches first, then the user's text cut up by splitArgs, and last the in-game
 * script pair; the overload without parameters feeds it the current settings.
 */
#include "launch/game_args.hpp"

#include "ingame/ingame_script.hpp"
#include "launch/lua_builders.hpp"

namespace varnix {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view stripQuotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> splitArgs(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    if (isSpace(text[i])) {
      ++i;
      continue;
    }
    // npos means that no closed quoted run starts here, so an unclosed quote falls through to the
    // plain word scan below.
    size_t end = std::string_view::npos;
    if (text[i] == '"') {
      if (size_t close = text.find('"', i + 1); close != std::string_view::npos) end = close + 1;
    }
    if (end == std::string_view::npos) {
      end = i;
      while (end < text.size() && !isSpace(text[end])) ++end;
    }
    out.emplace_back(stripQuotes(text.substr(i, end - i)));
    // No space is needed after a closing quote: "a""b" gives a, then b.
    i = end;
  }
  return out;
}

std::vector<std::string> baseGameArgs(const Settings& s) {
  std::vector<std::string> args;
  if (s.WindowMode == "windowed") args.push_back("-windowed");
  else if (s.WindowMode == "fullscreen") args.push_back("-fullscreen");
  if (s.SafeMode) args.push_back("-safemode");
  if (s.ConsoleLog) args.push_back("-console");
  for (auto& a : splitArgs(s.ExtraArgs)) args.push_back(std::move(a));
  if (!s.NoInGameMenu) {
    args.push_back("-lua");
    args.push_back(luaArg(ingameLua()));
  }
  return args;
}

std::vector<std::string> baseGameArgs() { return baseGameArgs(getSettings()); }

}  // namespace varnix
