/*
 * Turns the server's console output into a clean log, changes of state and a closing error text. A
 * raw line is cleaned first, then consoleLineEffect judges it; the error line and missing library
 * it finds are the kind of input serverExitError takes once the server has ended. The functions
 * keep no state between calls, so the log and the last error line belong to the caller.
 */
#include "multiplayer/host_console.hpp"
#include "core/text.hpp"
#include "host_settings_build.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <cctype>

namespace varnix {

namespace {

bool has(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

std::string cleanConsoleLine(std::string_view raw) {
  // Matches an escape, "[", digits and semicolons, then one letter, as in "1;32m". Being static,
  // the pattern is compiled only once.
  static const RE2 colours("\x1b\\[[0-9;]*[A-Za-z]");
  std::string line(raw);
  RE2::GlobalReplace(&line, colours, "");
  // Trimming follows the removal, because blanks may stand between a colour sequence and the end
  // of the line.
  auto begin = line.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return "";
  auto end = line.find_last_not_of(" \t\r\n\f\v");
  return line.substr(begin, end - begin + 1);
}

ConsoleEffect consoleLineEffect(std::string_view line) {
  ConsoleEffect effect;
  const std::string l = lowerAscii(line);
  // The system's loader: "<program>: error while loading shared libraries:
  // libfoo.so.1: cannot open shared object file: ...".
  static const RE2 loader("error while loading shared libraries: ([^:\\s]+)");
  std::string library;
  // Searches the line as given, not the lower-cased copy, since library names are case-sensitive.
  // This is separate from the chain below, so one line can set both.
  if (RE2::PartialMatch(line, loader, &library)) effect.missingLibrary = library;

  // The order matters: "[ERROR] Invalid key" must become a key hint before the general "[error]"
  // rule takes it, and "[ERROR] Anna left the server" must not change the player count.
  if (has(l, "all systems started successfully")) {
    effect.started = true;
  } else if (has(l, "invalid key") || has(l, "invalid authentication data")) {
    effect.keyHint = true;
  } else if (has(l, "no authkey")) {
    effect.errorLine = fmt::format("Kein gültiger AuthKey – bitte auf {} einen Key erstellen und eintragen.",
                                   VRNX_BEAMMP_KEYS_SITE);
  } else if (has(l, "[error]")) {
    effect.errorLine = std::string(line);
  } else if (has(l, "identified") || has(l, "is now synced")) {
    effect.players = 1;
  } else if (has(l, "connection terminated") || has(l, "left the server")) {
    effect.players = -1;
  }
  return effect;
}

void appendHostLog(std::vector<std::string>& log, std::string line) {
  log.push_back(std::move(line));
  // With 201 lines the first 201 - 200 = 1 is erased.
  if (log.size() > kHostLogLines) log.erase(log.begin(), log.end() - kHostLogLines);
}

std::string hideSecret(std::string line, std::string_view secret) {
  // Too short to be a key anyone uses: hiding it would garble every line.
  if (secret.size() < 6) return line;
  // The search goes on behind the three stars just written: "abc-123abc-123" becomes "***abc-123",
  // and the next match is found at 3. Written stars are not searched again, so the loop ends even
  // for a secret made of stars.
  for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3)) {
    line.replace(at, secret.size(), "***");
  }
  return line;
}

// The Windows codes are compared as positive numbers, which is why the status is 64 bits wide; the
// same code held as a negative 32-bit value would not match.
std::string serverExitError(const ServerExit& exit, const std::string& lastErrorLine) {
  // Windows: a required DLL was not found, or the program image is invalid.
  if (exit.status == 0xC0000135 || exit.status == 0xC000007B) {
    return "Dem BeamMP-Server fehlt die Microsoft Visual C++ Runtime. Bitte „vc_redist.x64.exe“ von Microsoft "
           "installieren und erneut versuchen.";
  }
  // The system's loader could not find a library (exit 127 is its code for it).
  if (!exit.missingLibrary.empty()) {
    return fmt::format(
        "Dem BeamMP-Server fehlt die Bibliothek „{}“. Bitte das Paket installieren, das sie enthält, und erneut "
        "versuchen.",
        exit.missingLibrary);
  }
  if (!exit.signalled && exit.status == 127) {
    return "Dem BeamMP-Server fehlt eine Bibliothek des Systems. Bitte die fehlenden Pakete installieren und erneut "
           "versuchen.";
  }
  if (!lastErrorLine.empty()) return lastErrorLine;
  // A signalled exit carries 128 plus the signal, so 137 is shown as signal 9.
  if (exit.signalled) return fmt::format("Der Server wurde beendet (Signal {}).", exit.status - 128);
  if (exit.status != 0) return fmt::format("Der Server wurde beendet (Exit-Code {}).", exit.status);
  return "Der Server wurde beendet.";
}

}  // namespace varnix
