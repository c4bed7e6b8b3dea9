/*
 * Checks the console functions one by one with fixed lines and exit values; no server is started.
 * The two tables matter most, because they hold rows that fit several rules and so fix which rule
 * wins. The user-facing German texts are compared in full, so a change of wording has to be made
 * here as well.
 */
#include "multiplayer/host_console.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(HostConsole, LinesAreCleanedOfColoursAndBlanks) {
  // Covers a sequence at the start and one within the line, and a trailing carriage return, which
  // counts as a blank.
  EXPECT_EQ(cleanConsoleLine("\x1b[1;32m[INFO]\x1b[0m Server started  \r"), "[INFO] Server started");
  // Nothing but colours and blanks gives an empty text.
  EXPECT_EQ(cleanConsoleLine("  \x1b[0m \t"), "");
  EXPECT_EQ(cleanConsoleLine("plain"), "plain");
}

TEST(HostConsole, EachLineHasTheEffectOfItsFirstMatchingRule) {
  struct Case {
    const char* line;
    bool started;
    bool keyHint;
    const char* errorLine;  // nullptr: none
    int players;
  };
  // The second row fits both the start rule and "[error]", and the start wins. In the row of Anna
  // leaving with "[ERROR]" the error rule comes first, so players stays 0. The AuthKey row spells
  // out the site set by VRNX_BEAMMP_KEYS_SITE, so that setting and this text must change together.
  const Case cases[] = {
      {"[INFO] ALL SYSTEMS STARTED SUCCESSFULLY!", true, false, nullptr, 0},
      {"[INFO] all systems started successfully [error]", true, false, nullptr, 0},
      {"[ERROR] Invalid key! Please check your AuthKey", false, true, nullptr, 0},
      {"[error] backend: invalid authentication data", false, true, nullptr, 0},
      {"[ERROR] No AuthKey specified", false, false,
       "Kein gültiger AuthKey – bitte auf keymaster.beammp.com einen Key erstellen und eintragen.", 0},
      {"[ErRoR] Port 30814 in use", false, false, "[ErRoR] Port 30814 in use", 0},
      {"[INFO] Player Anna identified", false, false, nullptr, 1},
      {"[INFO] Anna is now synced!", false, false, nullptr, 1},
      {"[INFO] Anna Connection Terminated", false, false, nullptr, -1},
      {"[INFO] Anna left the server", false, false, nullptr, -1},
      {"[ERROR] Anna left the server", false, false, "[ERROR] Anna left the server", 0},
      {"[INFO] Vehicle spawned", false, false, nullptr, 0},
  };
  for (const auto& c : cases) {
    auto e = consoleLineEffect(c.line);
    EXPECT_EQ(e.started, c.started) << c.line;
    EXPECT_EQ(e.keyHint, c.keyHint) << c.line;
    EXPECT_EQ(e.errorLine.has_value(), c.errorLine != nullptr) << c.line;
    // The texts are compared only when both exist; the check above has already reported a
    // mismatch.
    if (c.errorLine && e.errorLine) {
      EXPECT_EQ(*e.errorLine, c.errorLine) << c.line;
    }
    EXPECT_EQ(e.players, c.players) << c.line;
  }
  // The captured name ends before the colon that follows it.
  EXPECT_EQ(consoleLineEffect("./BeamMP-Server: error while loading shared libraries: liblua5.3.so.0: cannot open "
                              "shared object file: No such file or directory")
                .missingLibrary,
            "liblua5.3.so.0");
}

TEST(HostConsole, LogKeepsTheNewest200Lines) {
  std::vector<std::string> log;
  for (int i = 1; i <= 250; ++i) appendHostLog(log, "line " + std::to_string(i));
  ASSERT_EQ(log.size(), 200u);
  // Of 250 lines the newest 200 stay, so the first one kept is 250 - 200 + 1 = 51.
  EXPECT_EQ(log.front(), "line 51");
  EXPECT_EQ(log.back(), "line 250");
}

TEST(HostConsole, SecretsNeverPassThrough) {
  // The doubled secret shows that a match directly behind a replaced one is found too.
  EXPECT_EQ(hideSecret("key abc-123 and abc-123abc-123", "abc-123"), "key *** and ******");
  EXPECT_EQ(hideSecret("nothing here", ""), "nothing here");
  // One character is below the limit of six, so the "k" in "key" stays.
  EXPECT_EQ(hideSecret("Invalid key", "k"), "Invalid key");
}

TEST(HostConsole, ExitErrorsNameTheCause) {
  const std::string runtime =
      "Dem BeamMP-Server fehlt die Microsoft Visual C++ Runtime. Bitte „vc_redist.x64.exe“ von Microsoft installieren "
      "und erneut versuchen.";
  struct Case {
    ServerExit exit;
    const char* lastError;
    std::string text;
  };
  // The first and third rows also carry an error line, which must lose to the missing runtime or
  // library. With 128 + 11 the error line wins over the signal text, while 128 + 9 has no error
  // line and names signal 9.
  const Case cases[] = {
      {{0xC0000135, false, ""}, "[ERROR] x", runtime},
      {{0xC000007B, false, ""}, "", runtime},
      {{127, false, "libssl.so.3"}, "[ERROR] x",
       "Dem BeamMP-Server fehlt die Bibliothek „libssl.so.3“. Bitte das Paket installieren, das sie enthält, und "
       "erneut versuchen."},
      {{127, false, ""}, "",
       "Dem BeamMP-Server fehlt eine Bibliothek des Systems. Bitte die fehlenden Pakete installieren und erneut "
       "versuchen."},
      {{1, false, ""}, "[ERROR] Port in use", "[ERROR] Port in use"},
      {{3, false, ""}, "", "Der Server wurde beendet (Exit-Code 3)."},
      {{128 + 9, true, ""}, "", "Der Server wurde beendet (Signal 9)."},
      {{128 + 11, true, ""}, "[error] crash", "[error] crash"},
      {{0, false, ""}, "", "Der Server wurde beendet."},
  };
  for (const auto& c : cases) EXPECT_EQ(serverExitError(c.exit, c.lastError), c.text) << c.exit.status;
}

}  // namespace
}  // namespace varnix
