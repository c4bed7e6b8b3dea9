#pragma once
// Careful editing of INI files: a changed key rewrites its own line and no
// other byte of the file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnix {

// The file's lines after turning CR LF into LF; a final line break gives a
// last empty line. An unreadable file gives no lines.
std::vector<std::string> iniLines(const std::filesystem::path& path);

// The trimmed value of the first line "key=value" of the section ("" is the
// part before the first header). Section and key compare case-sensitively.
std::optional<std::string> iniGet(const std::vector<std::string>& lines, const std::string& section,
                                  const std::string& key);

// Sets key=value: replaces the key's line in place, else adds the line after
// the section's last non-blank line, else appends the section.
std::vector<std::string> iniSet(std::vector<std::string> lines, const std::string& section, const std::string& key,
                                const std::string& value);

}  // namespace varnix
