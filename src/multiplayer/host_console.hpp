#pragma once
// Reading the hosted server's console: which lines mean what, the kept log,
// and the text shown when the server ends by itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

// The newest console lines kept in the host state.
inline constexpr size_t kHostLogLines = 200;

// Terminal colour sequences removed, blanks trimmed.
std::string cleanConsoleLine(std::string_view raw);

// What one (cleaned, non-empty) console line means; the first rule that
// matches the lower-cased line decides.
struct ConsoleEffect {
  bool started = false;                  // "all systems started successfully"
  bool keyHint = false;                  // the server rejected its key
  std::optional<std::string> errorLine;  // becomes the last error line
  int players = 0;                       // +1 a player joined, -1 one left
  std::string missingLibrary;            // the system's loader named a missing library
};
ConsoleEffect consoleLineEffect(std::string_view line);

// Appends a line, keeping only the newest kHostLogLines.
void appendHostLog(std::vector<std::string>& log, std::string line);

// Replaces every occurrence of `secret` (of six characters or more) so it
// never reaches the log or the pages.
std::string hideSecret(std::string line, std::string_view secret);

// How the server ended, as the launcher saw it.
struct ServerExit {
  int64_t status = 0;          // exit code (128 + signal number when killed; Windows codes as they are)
  bool signalled = false;      // ended by a signal
  std::string missingLibrary;  // the loader's missing library, when it said so
};

// The error shown when the server ended by itself: missing runtime or
// libraries first, then the last error line, then the exit status.
std::string serverExitError(const ServerExit& exit, const std::string& lastErrorLine);

}  // namespace varnix
