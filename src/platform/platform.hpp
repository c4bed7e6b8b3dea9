#pragma once
// Everything that talks to the operating system: processes and the kill job,
// windows, the browser, the shell, dialogs and raw file primitives.
// One backend per system lives beside this header (linux/ now); nothing else
// in the program knows which system it runs on.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix::platform {

// Local calendar time of a Unix time.
std::tm localTime(std::time_t t);

// ---- files ----

// Writes the whole file (created or truncated) with `mode` before the umask;
// a mode without group/other bits is enforced even on an existing file.
// With `sync`, the data is flushed to the disk before the file is closed.
std::expected<void, std::string> writeWholeFile(const std::filesystem::path& path, std::string_view data,
                                                unsigned mode, bool sync);
std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& path);

// The running program's own file; empty when unknown.
std::filesystem::path programPath();
// The user's configuration folder (roaming application data on Windows,
// $XDG_CONFIG_HOME or ~/.config here); empty when unknown.
std::filesystem::path userConfigDir();

// ---- network ----

struct IPAddress {
  bool v6 = false;
  unsigned char bytes[16] = {};  // 4 used for IPv4
  bool loopback() const;         // 127.0.0.0/8 or ::1
};
// An IPv4 or IPv6 address literal (no brackets, no zone).
std::optional<IPAddress> parseIPAddress(const std::string& text);

// Options for a listening socket: quick re-use after a restart, but never a
// port shared with another process (a second launcher must see it taken).
void setListenSocketOptions(int fd);

// The local address of a bound socket as "host:port" ("[::1]:80" for IPv6).
std::string socketLocalAddress(int fd);

// Runs `fn` on a new detached thread with at least `stackBytes` of stack;
// false when no thread could be made.
bool startDetachedThread(std::function<void()> fn, size_t stackBytes);

// Ignores the signal a write to a closed connection would raise.
void initProcess();

// ---- processes ----

using Pid = int64_t;

struct SpawnOptions {
  std::filesystem::path program;       // a path, or a bare name looked up on PATH
  std::vector<std::string> args;       // arguments, program name excluded; never through a shell
  std::filesystem::path workDir;       // empty: the launcher's
  std::map<std::string, std::string> extraEnv;  // added to (or replacing in) the launcher's environment
  bool hidden = false;                 // no console window of its own (Windows)
  bool tiedToLauncher = false;         // in the kill job: ends with the launcher
  bool captureOutput = false;          // standard output and error readable through `outputFd`
  bool discardOutput = false;          // standard output and error to the null device
};

struct Child {
  Pid pid = 0;
  int outputFd = -1;  // with captureOutput: read end of the output pipe (owned by the caller)
};

// Starts a program. The error text is meant for the log.
std::expected<Child, std::string> spawn(const SpawnOptions& options);

// Waits for a child of this process to end and returns its exit status
// (128 + signal number when killed); nullopt on time-out.
std::optional<int> waitChild(Pid pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Reads a captured output pipe to its end and closes it.
std::string readAllAndClose(int fd);

void initKillJob();
void addToKillJob(Pid pid);
void killTree(Pid pid);
void killProcess(Pid pid);
bool processAlive(Pid pid);
void waitPidExit(Pid pid, std::chrono::milliseconds timeout);
void setHighPriority(Pid pid);

// ---- browser and shell ----

// First installed Chromium-family browser; empty when none.
std::filesystem::path findBrowser();
// Arguments this system's browser needs on top of the launcher's own.
std::vector<std::string> browserPlatformArgs();
// Hands a URL or file to the desktop's default handler.
void openDefault(const std::string& target);

// ---- screen and windows ----

struct ScreenSize {
  int width = 0;
  int height = 0;
};
ScreenSize screenSize();

bool gameWindowVisible();
void showLauncherFront();
void closeLauncherWindows();
// Background task: maximises the launcher window as soon as it appears.
void maximizeLauncherSoon();

}  // namespace varnix::platform
