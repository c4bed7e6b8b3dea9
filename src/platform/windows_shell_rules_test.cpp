/*
 * Checks the shell strings by their exact content or by the fragments that matter, without running
 * PowerShell or looking for a browser. Candidate paths are compared in full, order included.
 * Dialog scripts are searched for the parts the backend relies on, and dialog results are fed in
 * as the raw output a script could print.
 */
#include "platform/windows_shell_rules.hpp"

#include <gtest/gtest.h>

namespace varnix::platform {
namespace {

TEST(WindowsBrowserCandidates, EdgeThenChromeThenBraveFromTheNamedFolders) {
  // ProgramFiles ends in a backslash and the others do not, so both ways of joining are covered;
  // the expected paths have exactly one separator at the joint.
  const EnvMap env{{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                   {"ProgramFiles", "C:\\Program Files\\"},
                   {"LOCALAPPDATA", "C:\\Users\\Ä\\AppData\\Local"}};
  EXPECT_EQ(windowsBrowserCandidates(env),
            (std::vector<std::string>{
                "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Users\\Ä\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe",
                "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
                "C:\\Users\\Ä\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe",
                "C:\\Program Files\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
                "C:\\Users\\Ä\\AppData\\Local\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
            }));
}

TEST(WindowsBrowserCandidates, EmptyOrMissingVariablesGiveNoCandidate) {
  EXPECT_TRUE(windowsBrowserCandidates({}).empty());
  // ProgramFiles(x86) is missing and ProgramFiles is empty, so Edge's third base, LOCALAPPDATA,
  // moves up to the front.
  EXPECT_EQ(windowsBrowserCandidates({{"ProgramFiles", ""}, {"LOCALAPPDATA", "D:\\L"}}).front(),
            "D:\\L\\Microsoft\\Edge\\Application\\msedge.exe");
}

TEST(WindowsDialogScript, NeverHoldsTheStartPathAndReadsItFromTheEnvironment) {
  struct Case {
    std::string kind;
    std::string dialog;
    std::string text;
    bool readsInit;
  };
  // "beammp" has no branch of its own and stands for any other kind, which gets the launcher
  // dialog.
  for (const Case& c : {Case{"zip", "OpenFileDialog", "'Mod (*.zip)|*.zip'", false},
                        Case{"folder", "FolderBrowserDialog", "BeamNG.drive Spielordner auswählen", true},
                        Case{"userfolder", "FolderBrowserDialog", "(enthält settings und mods)", true},
                        Case{"beammp", "OpenFileDialog", "'BeamMP Launcher (*.exe)|*.exe'", true}}) {
    SCOPED_TRACE(c.kind);
    const std::string script = windowsDialogScript(c.kind);
    EXPECT_NE(script.find(c.dialog), std::string::npos);
    EXPECT_NE(script.find(c.text), std::string::npos);
    // Compares presence with the expectation both ways: "zip" must not mention the variable, the
    // other three must.
    EXPECT_EQ(script.find("$env:VRNX_INIT") != std::string::npos, c.readsInit);
    EXPECT_NE(script.find("TopMost = $true"), std::string::npos);
    EXPECT_NE(script.find("ToBase64String"), std::string::npos);
  }
}

TEST(WindowsDialogResult, DecodesBase64AndKeepsOtherTextTrimmed) {
  struct Case {
    std::string output;
    std::string path;
  };
  // The first Base64 case has 20 characters after trimming, so 5 groups give 15 bytes less 2 for
  // the padding: the 13 of C:\Mods\a.zip. The BeamNG path has 16 characters and passes the length
  // test; its ':' is what rejects it. In "QUJD=A==" the first group decodes to "ABC", yet the
  // whole input must come back and not that partial result.
  for (const Case& c : {
           Case{"", ""},                                         // cancelled
           Case{"  \r\n", ""},                                   // cancelled, line end only
           Case{"QzpcTW9kc1xhLnppcA==\r\n", "C:\\Mods\\a.zip"},  // padded twice
           Case{"RDpc2Lnwn5iAXHgueg==", "D:\\ع😀\\x.z"},         // non-ASCII comes back unchanged
           Case{"QzpcYWI=", "C:\\ab"},                           // padded once
           Case{"C:\\Spiele\\BeamNG", "C:\\Spiele\\BeamNG"},     // not Base64: the text itself
           Case{"QUJD=A==", "QUJD=A=="},                         // padding inside: not Base64
       }) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(windowsDialogResult(c.output), c.path);
  }
}

}  // namespace
}  // namespace varnix::platform
