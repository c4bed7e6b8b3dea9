#pragma once
// Writing the game's mod register back as it was, for an undo. The writer
// itself and its lock are declared with the register's readers.
#include <expected>
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "mods/moddb.hpp"

namespace varnix {

// Like writeModDB, for an undo: when db.json.launcher-backup holds exactly
// this register, its bytes are written back, so a register that nothing else
// changed is left as it was, byte for byte.
std::expected<void, std::string> writeModDBRestoring(const std::filesystem::path& modsFolder, const Json& db);

}  // namespace varnix
