#pragma once
// What the game was started with, written as one JSON object:
// {"pid": n, "args": [...], "cwd": "...", "env": {"NAME": "value", ...}}
#include <filesystem>
#include <string>
#include <vector>

namespace fakegame {

std::string startRecordJson(const std::vector<std::string>& args, char** environment);
void writeStartRecord(const std::filesystem::path& file, const std::vector<std::string>& args, char** environment);

}  // namespace fakegame
