#pragma once
// Running the stand-in game's Lua side to its end (mode "lua") and reading
// its call record: one JSON object per line with seq, tick, t (game
// seconds), call and args.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "platform/platform.hpp"

namespace varnix::test {

// The i-th argument of one record line (null when there is none).
inline const Json& argOf(const Json& line, size_t i) {
  static const Json none;
  const auto& args = line["args"].items();
  return i < args.size() ? args[i] : none;
}

struct FakeGameRun {
  int exitCode = -1;
  std::vector<Json> calls;  // the record, in order
  std::string recordText;

  // Every record line of one call name.
  std::vector<Json> of(std::string_view call) const {
    std::vector<Json> out;
    for (const Json& c : calls) {
      if (c["call"].asString() == call) out.push_back(c);
    }
    return out;
  }
  // The args of the last record line of that name (null when none).
  Json lastArgs(std::string_view call) const {
    auto all = of(call);
    return all.empty() ? Json() : all.back()["args"];
  }
  Json lastArg(std::string_view call, size_t i) const {
    auto all = of(call);
    return all.empty() ? Json() : argOf(all.back(), i);
  }
};

// The stand-in's call record, one JSON object per line; a last line still
// being written is left for the next look.
inline FakeGameRun readFakeGameRecord(const std::filesystem::path& file) {
  FakeGameRun run;
  auto text = readFile(file);
  if (!text) return run;
  run.recordText = *text;
  for (size_t start = 0, end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
    if (auto j = Json::parse(std::string_view(*text).substr(start, end - start))) run.calls.push_back(std::move(*j));
  }
  return run;
}

struct FakeGameLuaOptions {
  std::filesystem::path dir;         // work folder: the game folder and the record live here
  std::filesystem::path userFolder;  // "" for none
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
};

inline FakeGameRun runFakeGameLua(const FakeGameLuaOptions& o) {
  FakeGameRun run;
  std::error_code ec;
  std::filesystem::create_directories(o.dir, ec);
  const auto record = o.dir / "lua.jsonl";
  std::filesystem::remove(record, ec);
  std::map<std::string, std::string> env = {
      {"FAKE_GAME_MODE", "lua"},
      {"FAKE_GAME_LOG", (o.dir / "start.json").string()},
      {"FAKE_GAME_LUA_LOG", record.string()},
      {"FAKE_GAME_USERPATH", o.userFolder.string()},
  };
  if (o.userFolder.empty()) {
    // Nothing for the stand-in's own search to find either.
    env["VRNX_USERPATH"] = "";
    env["HOME"] = (o.dir / "home").string();
  }
  for (const auto& [k, v] : o.env) env[k] = v;
  auto child = platform::spawn({.program = FAKE_GAME_BINARY, .args = o.args, .workDir = o.dir, .extraEnv = env});
  if (!child) return run;
  const int exitCode = platform::waitChild(child->pid).value_or(-1);
  run = readFakeGameRecord(record);
  run.exitCode = exitCode;
  return run;
}

}  // namespace varnix::test
