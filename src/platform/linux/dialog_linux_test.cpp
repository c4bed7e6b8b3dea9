// File dialogs and shell helpers, run against stub programs on PATH.
#include "platform/linux/dialog_linux.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix::platform {
namespace {

using namespace std::chrono_literals;

// A file that is missing reads as empty text. The polling tests rely on this: argsOf() gives no
// lines until the stub has run.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeText(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

// Only text closed by a newline counts as a line, so "a\nb" gives just "a". A record that is still
// being written therefore shows no half line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  return out;
}

// A folder of stub programs put first on PATH (or alone on it) for the test's life.
class StubPrograms {
 public:
  // With `alone` the old PATH is left out, so a zenity or kdialog installed on the machine cannot
  // be found. Otherwise the stubs merely come first and shadow programs of the same name.
  explicit StubPrograms(bool alone = false) {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", alone ? dir_.path().c_str() : (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  ~StubPrograms() { ::setenv("PATH", oldPath_.c_str(), 1); }

  // A shell script stub that records its arguments (one per line) and VRNX_INIT/VRNX_RUN.
  void add(const std::string& name, const std::string& body) {
    // The script writes NAME.args and NAME.env beside itself before it runs `body`, so the record
    // is there even when the body exits with an error. Called without arguments, printf still
    // writes one empty line.
    const auto file = dir_ / name;
    // Written close-on-exec: a process forked meanwhile by another thread must
    // not hold the script open for writing, or running it fails as "busy".
    auto written = writeWholeFile(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir_ / (name + ".args")).string() +
                        "'\nprintf '%s\\n' \"$VRNX_INIT\" \"$VRNX_RUN\" > '" + (dir_ / (name + ".env")).string() +
                        "'\n" + body, 0755, false);
    ASSERT_TRUE(written) << written.error();
  }
  std::vector<std::string> argsOf(const std::string& name) const { return lines(readText(dir_ / (name + ".args"))); }
  std::vector<std::string> envOf(const std::string& name) const { return lines(readText(dir_ / (name + ".env"))); }
  bool ran(const std::string& name) const { return std::filesystem::exists(dir_ / (name + ".args")); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  test::TempDir dir_;
  std::string oldPath_;
};

// Polls every 20 ms for up to 5 seconds, for calls that return before the program they start has
// done its work. The condition is tested before the deadline, so one that already holds passes
// without sleeping.
template <class Pred>
bool eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

struct ArgsCase {
  const char* kind;
  const char* initial;
  DialogTool tool;
  std::vector<std::string> expected;
};

class DialogArguments : public ::testing::TestWithParam<ArgsCase> {};

// Runs both steps together, from the kind to the text and from the text to the arguments, without
// starting a program.
TEST_P(DialogArguments, MatchTheKind) {
  const auto& c = GetParam();
  EXPECT_EQ(dialogArgs(c.tool, dialogText(c.kind, c.initial)), c.expected);
}

// The rows cover an `initial` that is ignored (zip), a trailing slash that is added or already
// there, a launcher path cut to its folder, and the empty kind, which falls to the launcher
// dialog. The row with ";" and "$(x)" expects the folder back as one untouched argument.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogArguments,
    ::testing::Values(
        ArgsCase{"zip", "/ignored", DialogTool::zenity,
                 {"--file-selection", "--title=Mod installieren", "--file-filter=Mod (*.zip) | *.zip"}},
        ArgsCase{"folder", "", DialogTool::zenity,
                 {"--file-selection", "--title=BeamNG.drive Spielordner auswählen", "--directory"}},
        ArgsCase{"folder", "/opt/Spiele/BeamNG drive", DialogTool::zenity,
                 {"--file-selection", "--title=BeamNG.drive Spielordner auswählen", "--directory",
                  "--filename=/opt/Spiele/BeamNG drive/"}},
        ArgsCase{"userfolder", "/home/ü/.local/share/BeamNG.drive/", DialogTool::zenity,
                 {"--file-selection", "--title=BeamNG Benutzerordner auswählen (enthält settings und mods)",
                  "--directory", "--filename=/home/ü/.local/share/BeamNG.drive/"}},
        ArgsCase{"beammp", "/opt/BeamMP/BeamMP-Launcher.exe", DialogTool::zenity,
                 {"--file-selection", "--title=BeamMP-Launcher.exe auswählen",
                  "--file-filter=BeamMP Launcher (*.exe) | *.exe", "--filename=/opt/BeamMP/"}},
        ArgsCase{"zip", "", DialogTool::kdialog,
                 {"--title", "Mod installieren", "--getopenfilename", ".", "Mod (*.zip)"}},
        ArgsCase{"folder", "/opt/a;b $(x)", DialogTool::kdialog,
                 {"--title", "BeamNG.drive Spielordner auswählen", "--getexistingdirectory", "/opt/a;b $(x)"}},
        ArgsCase{"", "/opt/BeamMP/BeamMP-Launcher.exe", DialogTool::kdialog,
                 {"--title", "BeamMP-Launcher.exe auswählen", "--getopenfilename", "/opt/BeamMP",
                  "BeamMP Launcher (*.exe)"}}));

// "-rf" is resolved against the working folder and so comes out as an absolute path ending in
// "/-rf".
TEST(DialogArgumentsSafety, ARelativeStartFolderCannotPassForAnOption) {
  auto text = dialogText("folder", "-rf");
  EXPECT_TRUE(text.startFolder.starts_with("/")) << text.startFolder;
}

// The blank before the newline in the second case belongs to the path and has to survive.
TEST(DialogResult, OnlyTheFinalLineEndGoes) {
  EXPECT_EQ(dialogResult("/a b/c.zip\n"), "/a b/c.zip");
  EXPECT_EQ(dialogResult("/a b/c \n"), "/a b/c ");
  EXPECT_EQ(dialogResult(" /x\r\n"), " /x");
  EXPECT_EQ(dialogResult(""), "");
}

class BrowseDialog : public ::testing::TestWithParam<std::string> {};

TEST_P(BrowseDialog, ChosenPathComesBackUnchanged) {
  StubPrograms stubs;
  const std::string chosen = GetParam();
  test::TempDir answers;
  // The answer goes through a file that the stub prints with cat, so quotes and "$(" in the path
  // never become part of the script.
  writeText(answers / "answer", chosen + "\n");
  // GTK-style noise on standard error must not end up in the path.
  stubs.add("zenity", "echo 'Gtk-WARNING: cannot open display' >&2\ncat '" + (answers / "answer").string() + "'\n");
  EXPECT_EQ(browseDialog("zip", ""), chosen);
}

// Blanks inside and at the end, letters outside ASCII and shell characters all have to come back
// byte for byte.
INSTANTIATE_TEST_SUITE_P(Paths, BrowseDialog,
                         ::testing::Values("/home/user/Downloads/mod.zip", "/home/user/Meine Mods/Straße ß ä ö ü.zip",
                                           "/tmp/Карта мод.zip", "/tmp/trailing blank ", "/tmp/a;b $(rm -rf x)'\".zip",
                                           "YWJjZA=="));

TEST(BrowseDialogCalls, CancelGivesEmpty) {
  StubPrograms stubs;
  stubs.add("zenity", "exit 1\n");
  EXPECT_EQ(browseDialog("folder", "/opt/game"), "");
  EXPECT_TRUE(stubs.ran("zenity"));
}

// The path reaches the dialog twice: inside --filename, with the slash added, and unchanged in
// VRNX_INIT.
TEST(BrowseDialogCalls, InitialPathIsOneArgumentAndInTheEnvironment) {
  StubPrograms stubs;
  stubs.add("zenity", "echo /chosen\n");
  const std::string initial = "/opt/Spiele/a b;$(touch pwned) ä";
  EXPECT_EQ(browseDialog("folder", initial), "/chosen");
  auto args = stubs.argsOf("zenity");
  EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + initial + "/"), args.end());
  EXPECT_EQ(stubs.envOf("zenity").at(0), initial);
}

TEST(BrowseDialogCalls, FallsBackOnKdialogAndNeedsOneOfThem) {
  {
    // The inner block ends the first StubPrograms, which puts PATH back before the second one
    // saves it.
    StubPrograms stubs(/*alone=*/true);
    EXPECT_EQ(browseDialog("zip", ""), "");  // neither program: empty, no hang
  }
  StubPrograms stubs(/*alone=*/true);
  // This body works with the stubs alone on PATH because echo is built into the shell and /bin/sh
  // is named by its full path.
  stubs.add("kdialog", "echo '/home/u/mod ä.zip'\n");
  EXPECT_EQ(browseDialog("zip", ""), "/home/u/mod ä.zip");
  // Index 2 follows "--title" and the title itself.
  EXPECT_EQ(stubs.argsOf("kdialog").at(2), "--getopenfilename");
}

TEST(RunElevatable, StartsTheProgramWithTheUsersOwnRights) {
  // A program found beside the launcher is never run through pkexec.
  StubPrograms stubs;
  stubs.add("pkexec", "");
  // The stub writes its working folder to a file beside itself, which shows that the program is
  // started in its own folder.
  stubs.add("Setup BeamMP.exe", "pwd -P > \"$(dirname \"$0\")/cwd\"\n");
  auto started = runElevatable(stubs.path("Setup BeamMP.exe"));
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(stubs.path("cwd")); }));
  // `pwd -P` prints a path free of symbolic links, so the expected folder is made canonical too.
  EXPECT_EQ(readText(stubs.path("cwd")), std::filesystem::canonical(stubs.path("")).string() + "\n");
  EXPECT_FALSE(stubs.ran("pkexec"));
}

TEST(RunElevatable, AProgramThatCannotStartGivesAGermanError) {
  test::TempDir dir;
  auto result = runElevatable(dir / "missing-setup.exe");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("Programm konnte nicht gestartet werden"), std::string::npos) << result.error();
}

TEST(ShellFolders, OpenFolderAndSelectFallBackOnXdgOpen) {
  StubPrograms stubs;
  stubs.add("xdg-open", "");
  openFolder("/opt/a b/mods");
  // Waits for the line and not just for the file: the shell creates the file before printf fills
  // it.
  ASSERT_TRUE(eventually([&] { return stubs.argsOf("xdg-open").size() == 1; }));
  EXPECT_EQ(stubs.argsOf("xdg-open").at(0), "/opt/a b/mods");

  // Without a session bus the file manager cannot be asked: its folder opens.
  std::filesystem::remove(stubs.path("xdg-open.args"));
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string oldBus = bus ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The first record was removed above, so the wait below can only be met by a new run of
  // xdg-open.
  selectInExplorer("/opt/a b/mods/Varnix-Diagnose.zip");
  ASSERT_TRUE(eventually([&] { return stubs.argsOf("xdg-open").size() == 1; }));
  EXPECT_EQ(stubs.argsOf("xdg-open").at(0), "/opt/a b/mods");
  // If the variable was not set before, the unsetenv above already left things as they were.
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
}

TEST(ShellFolders, SelectAsksTheFileManagerOverDBus) {
  StubPrograms stubs;
  stubs.add("gdbus", "");
  stubs.add("xdg-open", "");
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string oldBus = bus ? bus : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  // The name holds a blank, a non-ASCII letter and a single quote, the last of which would end the
  // quoted string in the gdbus argument if it were not encoded.
  selectInExplorer("/opt/a b/ä'x.zip");
  ASSERT_TRUE(eventually([&] { return stubs.ran("gdbus"); }));
  auto args = stubs.argsOf("gdbus");
  ASSERT_GE(args.size(), 2u);
  // The list of file URIs is the last argument but one. The blank becomes %20, the two UTF-8 bytes
  // of "ä" become %C3%A4, and the quote becomes %27.
  EXPECT_EQ(args[args.size() - 2], "['file:///opt/a%20b/%C3%A4%27x.zip']");
  // A folder window opened by mistake would come a little later, so it gets time to show up before
  // the check.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(stubs.ran("xdg-open"));  // the call succeeded: no folder window as well
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace varnix::platform
