#pragma once
// The file bridge between the launcher and the game's in-game script: small
// JSON files in mods/varnix of the game's user folder. The launcher writes
// commands and signs of life there; the game writes events and status.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"

namespace varnix {

// mods/varnix of the user folder, created when missing; "" without a user folder.
std::string ingameDir();

// Atomic replace for files the game may hold open: a numbered temp file,
// then up to eight renames 15 ms apart, then a direct write.
FileResult igWriteFile(const std::string& path, std::string_view data);

// Readies the bridge for a new start. Called under the game-state lock, so it
// must not ask for the game state.
void ingamePrepare();
void removeOldIngameFiles();

void writeLaunchMarker();
void clearLaunchMarker();
bool launchMarkerFresh();
void writeAlive();

// One command of the recent list in vrnx_cmd.json.
struct igCmd {
  int64_t Seq = 0;
  std::string Cmd;
  Json Args;
  int64_t QueuedMs = 0;  // when it was queued; not written out
};

// Writes a command for the in-game script. Several commands sent within one
// game tick all run, in order: the file lists every command of the last 10 s
// (at most 16). Fails with "Benutzerordner nicht gefunden" without a user folder.
FileResult ingameSend(const std::string& cmd, const Json& args);

// The next command number for a Unix time in milliseconds: time x 10, or the
// previous number + 1 when that is not larger. Called under the command lock.
int64_t nextCommandSeq(int64_t nowMs);
// The recent list after queueing one more command at nowMs: entries younger
// than 10 s, the newest 16.
std::vector<igCmd> keepRecentCommands(std::vector<igCmd> list, igCmd added, int64_t nowMs);
// The text of vrnx_cmd.json for the newest command and the recent list.
std::string commandFileText(const igCmd& newest, const std::vector<igCmd>& recent);

}  // namespace varnix
