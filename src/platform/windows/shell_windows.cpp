// Browser search, Explorer, default handlers, file dialogs and elevated
// starts on Windows.
#include <windows.h>

#include <thread>

#include "core/log.hpp"
#include "platform/platform.hpp"
#include "platform/windows/text_windows.hpp"
#include "platform/windows_shell_rules.hpp"

namespace varnix::platform {

namespace {

// An unset or empty variable gets no entry, so windowsBrowserCandidates sees a missing key rather
// than an empty folder.
EnvMap browserEnvironment() {
  EnvMap env;
  for (const wchar_t* name : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
    if (const wchar_t* value = _wgetenv(name); value && *value) env[win::narrow(name)] = win::narrow(value);
  }
  return env;
}

// Starts a helper that is not waited for; a thread closes its handle.
void startDetached(SpawnOptions options) {
  // Nothing here reads the helper's output, so none is captured.
  options.discardOutput = true;
  auto child = spawn(options);
  if (!child) {
    logf("shell: {} could not be started: {}", options.program.string(), child.error());
    return;
  }
  // The thread takes a copy of the pid, because child is gone once this function returns, and the
  // caller is not held up however long the helper runs.
  std::thread([pid = child->pid] { waitChild(pid); }).detach();
}

}  // namespace

// The candidates are tried in their given order and the first regular file wins. With the error
// code overload, a place that cannot be examined counts as absent instead of throwing. An empty
// path means that no candidate exists.
std::filesystem::path findBrowser() {
  for (const auto& candidate : windowsBrowserCandidates(browserEnvironment())) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::path(win::widen(candidate));
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::vector<std::string> browserPlatformArgs() { return {}; }

void openDefault(const std::string& target) {
  // FileProtocolHandler in url.dll passes the target to the handler registered for it, so a web
  // address opens in the default browser.
  startDetached({.program = "rundll32", .args = {"url.dll,FileProtocolHandler", target}});
}

void openFolder(const std::filesystem::path& folder) {
  startDetached({.program = "explorer", .args = {folder.string()}});
}

void selectInExplorer(const std::filesystem::path& file) {
  std::error_code ec;
  // A relative path is resolved against the current directory; if that fails, the path goes to
  // Explorer as given.
  auto target = std::filesystem::absolute(file, ec);
  if (ec) target = file;
  startDetached({.program = "explorer", .args = {"/select,", target.string()}});
}

std::string browseDialog(const std::string& kind, const std::string& initial) {
  // The initial value travels in an environment variable and not in the script text, so quotes or
  // dollar signs in it are not parsed as PowerShell. The call blocks until the dialog's process
  // ends.
  auto child = spawn({.program = "powershell",
                      .args = {"-NoProfile", "-STA", "-ExecutionPolicy", "Bypass", "-Command", windowsDialogScript(kind)},
                      .extraEnv = {{"VRNX_INIT", initial}},
                      .hidden = true,
                      .captureOutput = true,
                      .captureStdoutOnly = true});
  if (!child) {
    logf("dialog: powershell could not be started: {}", child.error());
    return {};
  }
  // The output is read to its end before the wait: a child blocked on a full pipe would never exit
  // if the wait came first.
  std::string output = readAllAndClose(child->outputFd);
  auto status = waitChild(child->pid);
  if (!status || *status != 0) return {};
  return windowsDialogResult(output);
}

// Start-Process goes through the shell, which can show the consent prompt for a program that asks
// for elevation. Success here means only that PowerShell started; what becomes of the program
// itself is not reported.
std::expected<void, std::string> runElevatable(const std::filesystem::path& program) {
  auto child = spawn({.program = "powershell",
                      .args = {"-NoProfile", "-Command", "Start-Process -FilePath $env:VRNX_RUN"},
                      .extraEnv = {{"VRNX_RUN", program.string()}},
                      .hidden = true,
                      .discardOutput = true});
  if (!child) return std::unexpected("Programm konnte nicht gestartet werden: " + child.error());
  std::thread([pid = child->pid] { waitChild(pid); }).detach();
  return {};
}

}  // namespace varnix::platform
