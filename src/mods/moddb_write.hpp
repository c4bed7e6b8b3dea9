#pragma once
// Writing the game's mod register, and the lock that every read-modify-write
// of it holds.
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/json.hpp"

namespace varnix {

// Held around every read-modify-write of db.json. Performance mode takes its
// own lock first and this one second.
std::mutex& modDBLock();

// Writes the register with sorted keys and two-space indentation. A db.json
// that exists but does not parse is never replaced; the old bytes go to
// db.json.launcher-backup first and the new text replaces the file atomically.
std::expected<void, std::string> writeModDB(const std::filesystem::path& modsFolder, const Json& db);
std::expected<void, std::string> writeModDB(const Json& db);

// Like writeModDB, for an undo: when db.json.launcher-backup holds exactly
// this register, its bytes are written back, so a register that nothing else
// changed is left as it was, byte for byte.
std::expected<void, std::string> writeModDBRestoring(const std::filesystem::path& modsFolder, const Json& db);

}  // namespace varnix
