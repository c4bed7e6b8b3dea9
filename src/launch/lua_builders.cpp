/*
 * Turns launch settings into Lua text and wraps any Lua text as a single command-line argument.
 * For an environment request, envLua merges the time and a weather preset into a copy of the map,
 * envTableLua prints that map with each number clamped by envValueClamped and written by
 * luaNumber, and the result becomes a vrnxEnv call behind the shared script. Transport is
 * separate: luaArg puts a text into a numbered file and returns a short call that loads it, or
 * lets luaArgInline carry the whole text. The atomic file counter is the one piece of state that
 * changes, so the builders need no order of calls.
 */
#include "launch/lua_builders.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/log.hpp"
#include "ingame/bridge.hpp"
#include "launch/lua_env_script.hpp"

namespace varnix {

namespace {

// Starts at 0 on every launcher run; numbers are never reused within a run.
std::atomic<int64_t> luaFileCounter{0};

// Spaces, both quote characters and the backslash are absent from the set, so luaArgInline escapes
// them and the text can neither split the argument nor close the Lua literal. The explicit ranges
// keep the answer independent of the locale, and bytes from 128 up always fail.
bool inlineSafe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The view ends before the literal's terminator, so byte 0 is not found and gets escaped as
  // \000.
  static constexpr std::string_view kSafe = "_.,:;()[]{}=<>+-*/~#";
  return kSafe.find(static_cast<char>(c)) != std::string_view::npos;
}

// lo must not exceed hi, because std::clamp has undefined behaviour otherwise.
struct EnvRange {
  std::string_view key;
  double lo;
  double hi;
};

// The keys a launch request may set and the interval each value is clamped to.
constexpr EnvRange kEnvRanges[] = {
    {"time", -1, 1439},   {"dayScale", 0.05, 50}, {"clouds", 0, 1},   {"fog", 0, 1},
    {"wind", 0, 1},       {"rain", 0, 1},         {"snow", 0, 1},     {"temp", -50, 60},
    {"tempAvg", -50, 60}, {"tempMin", -50, 60},   {"tempMax", -50, 60}, {"gravity", 0, 50},
    {"sky", 0, 2},
};

// The pointer refers to the static table and stays valid for the whole run. "play" has no entry
// because it is a boolean that envTableLua handles itself.
const EnvRange* envRange(std::string_view key) {
  for (const auto& r : kEnvRanges) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

// Fog 0 is a real setting, as in "clear", so a negative number has to mark the absent one.
struct WeatherPreset {
  std::string_view name;
  double clouds;
  double fog;  // negative: not set
};

constexpr WeatherPreset kWeatherPresets[] = {
    {"clear", 0.02, 0}, {"cloudy", 0.4, -1}, {"overcast", 0.8, 0.15}, {"fog", 0.5, 0.75}};

}  // namespace

// Expects a finite value; envTableLua passes just what envValueClamped let through. The scientific
// form is made first because its exponent decides which form is returned: 1439 becomes 1.439e+03,
// exponent 3, so "1439" is returned, while 1000000 has exponent 6 and stays "1e+06".
std::string luaNumber(double v) {
  // Negative zero compares equal to 0 too, so it never prints as "-0".
  if (v == 0) return "0";
  char buf[64];
  // Shortest digits that read back exactly; the exponent form only where a
  // printf-style %g would use it (exponent below -4 or from 6 up).
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // std::to_chars writes no terminator, so the length comes from the returned pointer.
  std::string s(buf, sci.ptr);
  const auto e = s.find('e');
  const int exp = std::atoi(s.c_str() + e + 1);
  if (exp < -4 || exp >= 6) return s;
  // With the exponent between -4 and 5 the fixed form is short enough for the buffer, and it reads
  // back as exactly as the scientific one.
  auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, fixed.ptr);
}

std::string luaArg(std::string_view lua) {
  const std::string dir = ingameDir();
  if (dir.empty()) return luaArgInline(lua);
  // The number is taken before the write, so a failed write uses it up. The atomic increment hands
  // each concurrent caller a different one.
  const int64_t n = ++luaFileCounter;
  const std::string name = fmt::format("vrnx_l{}.lua", n);
  if (auto r = igWriteFile((std::filesystem::path(dir) / name).string(), lua); !r) {
    logf("launch: Lua-Datei {} nicht geschrieben ({}), Skript geht inline", name, r.error());
    return luaArgInline(lua);
  }
  // This is the path as the game sees it, below its user folder, and not the path on disk used for
  // the write. The argument stays this short whatever the size of the script.
  return "load(readFile('/mods/varnix/" + name + "'))()";
}

std::string luaArgInline(std::string_view lua) {
  std::string out = "load('";
  out.reserve(lua.size() * 2 + 10);
  // Unsigned bytes keep the escapes positive: the first byte of a UTF-8 "ä" prints as 195 and not
  // as -61.
  for (unsigned char c : lua) {
    if (inlineSafe(c)) {
      out += static_cast<char>(c);
    } else {
      // Lua reads up to three digits after a backslash, so the padding is needed: x='1' becomes
      // x=\0391\039, where a shorter escape could swallow the digit that follows it.
      out += fmt::format("\\{:03d}", static_cast<int>(c));
    }
  }
  return out + "')()";
}

// Unlike luaArgInline this loses information, since tabs and line breaks turn into spaces. It
// keeps spaces, double quotes and UTF-8 bytes as they are, so its result is a Lua literal but not
// by itself a single command-line word.
std::string luaQuote(std::string_view text) {
  std::string out = "'";
  out.reserve(text.size() + 2);
  for (unsigned char c : text) {
    // Has to come before the control character branch, which would otherwise write these three as
    // numeric escapes.
    if (c == '\t' || c == '\n' || c == '\r') {
      out += ' ';
    } else if (c < 32 || c == 127) {
      out += fmt::format("\\{:03d}", static_cast<int>(c));
    } else if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

std::string envTableLua(const EnvMap& env) {
  // std::map already holds its keys in ascending byte order.
  std::vector<std::string> items;
  for (const auto& [key, value] : env) {
    if (key == "play") {
      // A "play" that is not a boolean is dropped, and the continue keeps it away from the numeric
      // path.
      if (value.isBool()) items.push_back(value.asBool() ? "play=true" : "play=false");
      continue;
    }
    // The key can be written bare because envValueClamped returns a value just for names in
    // kEnvRanges, so an arbitrary key from the request never becomes Lua code.
    if (auto v = envValueClamped(key, value)) items.push_back(key + "=" + luaNumber(*v));
  }
  // The doubled braces print as literal ones, so an empty list gives "{}".
  return fmt::format("{{{}}}", fmt::join(items, ","));
}

std::optional<double> envValueClamped(std::string_view key, const Json& value) {
  const EnvRange* range = envRange(key);
  if (!range || !value.isNumber()) return std::nullopt;
  const double v = value.asDouble(NAN);
  // Runs before the clamp so that an infinite number is dropped instead of turning into the upper
  // limit, and so that luaNumber never meets a NaN.
  if (!std::isfinite(v)) return std::nullopt;
  return std::clamp(v, range->lo, range->hi);
}

std::string envScriptLua() { return std::string(envScriptText()); }

// The time argument is a minute of the day and replaces a "time" in env; outside 0 to 1439 it
// leaves env's own entry alone. With 720, "overcast" and an empty env the call becomes
// vrnxEnv({clouds=0.8,fog=0.15,time=720}).
std::string envLua(int64_t time, std::string_view weather, const EnvMap& env) {
  EnvMap copy = env;
  if (time >= 0 && time < 1440) copy["time"] = Json(static_cast<long long>(time));
  // Tests env and not copy, which may already hold the time: a preset applies when the request
  // itself names nothing, and an unknown weather name adds nothing.
  if (env.empty()) {
    for (const auto& preset : kWeatherPresets) {
      if (preset.name != weather) continue;
      copy["clouds"] = Json(preset.clouds);
      if (preset.fog >= 0) copy["fog"] = Json(preset.fog);
    }
  }
  if (copy.empty()) return "";
  // The call must sit in the same chunk as the script, because vrnxEnv is a local function there.
  return envScriptLua() + "vrnxEnv(" + envTableLua(copy) + ")\n";
}

}  // namespace varnix
