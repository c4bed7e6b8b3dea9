// Folders, file selection and elevated starts through the desktop's tools.
#include <cctype>
#include <cstdlib>
#include <thread>

#include "core/log.hpp"
#include "platform/linux/program_search_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

// Starts a helper that is not waited for by the caller; a thread reaps it.
void startDetached(SpawnOptions options) {
  options.discardOutput = true;
  auto child = spawn(options);
  if (!child) return;
  std::thread([pid = child->pid] { waitChild(pid); }).detach();
}

// A file URI with everything but unreserved characters and "/" escaped, so
// that it can stand inside a D-Bus argument literal as it is.
std::string fileUri(const std::filesystem::path& p) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char ch : p.string()) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// Asks the file manager over the session bus to show the item selected.
bool showItemOverDBus(const std::filesystem::path& file) {
  // Without a running session bus the tools would try to start one.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  const std::string uri = fileUri(file);
  SpawnOptions options{.discardOutput = true};
  if (auto gdbus = findProgram("gdbus"); !gdbus.empty()) {
    options.program = gdbus;
    options.args = {"call", "--session", "--timeout", "5", "--dest", "org.freedesktop.FileManager1",
                    "--object-path", "/org/freedesktop/FileManager1", "--method",
                    "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""};
  } else if (auto dbusSend = findProgram("dbus-send"); !dbusSend.empty()) {
    options.program = dbusSend;
    options.args = {"--session", "--print-reply", "--reply-timeout=5000", "--dest=org.freedesktop.FileManager1",
                    "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                    "array:string:" + uri, "string:"};
  } else {
    return false;
  }
  auto child = spawn(options);
  if (!child) return false;
  auto status = waitChild(child->pid, std::chrono::seconds(8));
  if (!status) {
    killProcess(child->pid);
    waitChild(child->pid);
    return false;
  }
  return *status == 0;
}

}  // namespace

void openFolder(const std::filesystem::path& folder) {
  startDetached({.program = "xdg-open", .args = {folder.string()}});
}

void selectInExplorer(const std::filesystem::path& file) {
  std::error_code ec;
  auto target = std::filesystem::absolute(file, ec);
  if (ec) target = file;
  // The bus call waits for an answer; the caller does not.
  std::thread([target] {
    if (!showItemOverDBus(target)) openFolder(target.parent_path());
  }).detach();
}

std::expected<void, std::string> runElevatable(const std::filesystem::path& program) {
  // Started with the user's own rights: a program found beside the launcher
  // is never given raised ones. If it needs them, it asks the system itself.
  std::error_code ec;
  auto target = std::filesystem::absolute(program, ec);
  if (ec) target = program;
  auto child = spawn({.program = target, .workDir = target.parent_path(), .discardOutput = true});
  if (!child) return std::unexpected("Programm konnte nicht gestartet werden: " + child.error());
  std::thread([pid = child->pid] { waitChild(pid); }).detach();
  return {};
}

}  // namespace varnix::platform
