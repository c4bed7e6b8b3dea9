/*
 * Shows a file or folder dialog by running zenity, or kdialog when zenity is not found.
 * browseDialog() turns the kind into a DialogText, the text into the arguments of the program it
 * found, and the captured output into a path. An empty string stands for a cancelled dialog, a
 * failed one and a missing program alike; only a missing program or a failed start is logged here.
 */
#include "platform/linux/dialog_linux.hpp"

#include <filesystem>

#include "core/log.hpp"
#include "platform/linux/program_search_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

// A start folder as an absolute path, so that it can never be read as an
// option of the dialog program.
std::string absoluteFolder(const std::filesystem::path& p) {
  if (p.empty()) return {};
  std::error_code ec;
  auto abs = std::filesystem::absolute(p, ec);
  return ec ? std::string() : abs.string();
}

}  // namespace

DialogText dialogText(const std::string& kind, const std::string& initial) {
  if (kind == "zip") return {.title = "Mod installieren", .filterName = "Mod (*.zip)", .filterGlob = "*.zip"};
  if (kind == "folder") {
    // `initial` is itself the folder here, while the zip kind ignores it.
    return {.folder = true, .title = "BeamNG.drive Spielordner auswählen", .startFolder = absoluteFolder(initial)};
  }
  if (kind == "userfolder") {
    return {.folder = true,
            .title = "BeamNG Benutzerordner auswählen (enthält settings und mods)",
            .startFolder = absoluteFolder(initial)};
  }
  // Every other kind, the empty one too, asks for the launcher. `initial` then names a file, so
  // "/opt/BeamMP/BeamMP-Launcher.exe" starts in "/opt/BeamMP".
  return {.title = "BeamMP-Launcher.exe auswählen",
          .filterName = "BeamMP Launcher (*.exe)",
          .filterGlob = "*.exe",
          .startFolder = initial.empty() ? std::string() : absoluteFolder(std::filesystem::path(initial).parent_path())};
}

std::vector<std::string> dialogArgs(DialogTool tool, const DialogText& text) {
  std::vector<std::string> args;
  if (tool == DialogTool::zenity) {
    args = {"--file-selection", "--title=" + text.title};
    if (text.folder) args.push_back("--directory");
    if (!text.filterGlob.empty()) args.push_back("--file-filter=" + text.filterName + " | " + text.filterGlob);
    // A trailing slash opens the folder itself rather than preselecting it in its parent.
    if (!text.startFolder.empty()) {
      args.push_back("--filename=" + text.startFolder + (text.startFolder.ends_with('/') ? "" : "/"));
    }
    return args;
  }
  args = {"--title", text.title};
  if (text.folder) {
    args.push_back("--getexistingdirectory");
    args.push_back(text.startFolder.empty() ? "." : text.startFolder);
  } else {
    args.push_back("--getopenfilename");
    // kdialog takes the start folder by position, so "." fills the place when there is none;
    // otherwise the filter would be read as the folder.
    args.push_back(text.startFolder.empty() ? "." : text.startFolder);
    args.push_back(text.filterName);
  }
  return args;
}

std::string dialogResult(std::string output) {
  // At most one '\n' and then one '\r' go, in that order: " /x\r\n" becomes " /x".
  if (output.ends_with('\n')) output.pop_back();
  if (output.ends_with('\r')) output.pop_back();
  return output;
}

std::string browseDialog(const std::string& kind, const std::string& initial) {
  std::filesystem::path program = findProgram("zenity");
  DialogTool tool = DialogTool::zenity;
  if (program.empty()) {
    program = findProgram("kdialog");
    tool = DialogTool::kdialog;
  }
  if (program.empty()) {
    logf("dialog: neither zenity nor kdialog found");
    return {};
  }
  auto child = spawn({.program = program,
                      .args = dialogArgs(tool, dialogText(kind, initial)),
                      .extraEnv = {{"VRNX_INIT", initial}},
                      .tiedToLauncher = true,
                      .captureOutput = true,
                      .captureStdoutOnly = true});
  if (!child) {
    logf("dialog: {}", child.error());
    return {};
  }
  // The output is read to its end before the wait, because a dialog blocked on a full pipe would
  // never exit.
  std::string output = readAllAndClose(child->outputFd);
  auto status = waitChild(child->pid);
  if (!status || *status != 0) return {};  // cancelled (1) or failed
  return dialogResult(std::move(output));
}

}  // namespace varnix::platform
