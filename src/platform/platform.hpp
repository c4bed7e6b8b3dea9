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

// A file written piece by piece (created or truncated, `mode` before the
// umask). `finish` flushes it to the disk and closes it; a file dropped
// without `finish` is closed as it stands.
class OutputFile {
 public:
  static std::expected<OutputFile, std::string> create(const std::filesystem::path& path, unsigned mode);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();
  std::expected<void, std::string> write(std::string_view data);
  std::expected<void, std::string> finish();

 private:
  OutputFile() = default;
  intptr_t handle_ = -1;
  std::filesystem::path path_;
};

// Puts `from` in the place of `to` in one step, replacing an existing `to`.
std::expected<void, std::string> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// A file mapped read-only into memory. Mapping costs a few calls where
// reading a large file into fresh memory costs one fault per page.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();
  std::string_view text() const { return {static_cast<const char*>(base_), size_}; }

 private:
  friend std::expected<MappedFile, std::string> mapFile(const std::filesystem::path& path);
  void* base_ = nullptr;
  size_t size_ = 0;
};
std::expected<MappedFile, std::string> mapFile(const std::filesystem::path& path);

// Size and modification time of a file (links followed), in one look.
struct FileInfo {
  uint64_t size = 0;
  std::chrono::sys_time<std::chrono::nanoseconds> modified;
};
std::optional<FileInfo> fileInfo(const std::filesystem::path& path);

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

// Deepens the queue of connections waiting to be accepted (httplib listens
// with a queue of 5, too short for a burst of page requests).
void setListenBacklog(int fd, int backlog);

// The local address of a bound socket as "host:port" ("[::1]:80" for IPv6).
std::string socketLocalAddress(int fd);

// Loads a shared library by name on first use, so that rarely needed ones
// (and all they pull in) do not slow down every start. Null when missing.
void* loadLibrary(const char* name);
void* librarySymbol(void* library, const char* name);

// Runs `fn` on a new detached thread with at least `stackBytes` of stack;
// false when no thread could be made.
bool startDetachedThread(std::function<void()> fn, size_t stackBytes);

// Process-wide settings made once at start, before any thread: ignores the
// signal a write to a closed connection would raise, and fixes the time zone
// look-up so local-time conversions stay cheap.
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
  bool captureStdoutOnly = false;      // with captureOutput: standard error to the null device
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

// Shows the folder in the desktop's file manager.
void openFolder(const std::filesystem::path& folder);
// Shows the file manager with the file selected (its folder when the file
// manager cannot select).
void selectInExplorer(const std::filesystem::path& file);
// Asks the user for a path: kind "zip" (a mod archive), "folder" (the game
// folder), "userfolder" (the game's user folder), anything else (the BeamMP
// launcher program). Blocks until the dialog closes; empty when cancelled or
// when no dialog program is available.
std::string browseDialog(const std::string& kind, const std::string& initial);
// Starts a program with the user's own rights; only the program itself may
// ask the system for administrator rights (as an installer's manifest does on
// Windows). The error (German, for the user) when it could not be started.
std::expected<void, std::string> runElevatable(const std::filesystem::path& program);

// ---- screen and windows ----

struct ScreenSize {
  int width = 0;
  int height = 0;
};
ScreenSize screenSize();

// A top-level window; 0 is no window.
using WindowId = uint64_t;

struct winInfo {
  WindowId hwnd = 0;
  std::string title;      // at most 255 characters, UTF-8
  uint32_t pid = 0;       // owning process; 0 when unknown
  std::string className;  // the window class (WM_CLASS class part on X11)
};

// A rectangle in screen pixels: left, top, right, bottom.
struct rect {
  int L = 0;
  int T = 0;
  int R = 0;
  int B = 0;
};

// Snapshots of the top-level windows that have a title, in enumeration order:
// the shown (also minimised) ones, and those plus hidden ones.
std::vector<winInfo> listWindows();
std::vector<winInfo> listAllWindows();

// The window primitives. Without a display or for a window that is gone they
// do nothing and the queries answer "no window".
WindowId foregroundWindow();
bool windowExists(WindowId w);
bool windowVisible(WindowId w);    // shown, possibly minimised
bool windowMinimized(WindowId w);
void showWindow(WindowId w);
void hideWindow(WindowId w);
void minimizeWindow(WindowId w);
void maximizeWindow(WindowId w);
void restoreWindow(WindowId w);
void setWindowTopmost(WindowId w, bool topmost);
void closeWindow(WindowId w);      // a polite close request
std::optional<rect> windowRect(WindowId w);
std::optional<rect> windowClientRect(WindowId w);  // content area in screen pixels
// Brings a window to the front (and above all others with `topmost`).
void forceForeground(WindowId w, bool topmost);

std::vector<winInfo> gameWindows();
bool gameWindowVisible();
bool gameIsForeground();
uint32_t gameProcessID();
std::vector<winInfo> launcherWindows();
std::vector<winInfo> launcherWindowsAll();
void closeLauncherWindows();
void hideLauncher();
void showLauncherFront();
void showLauncherOverGame();
void hideLauncherToGame();
// Background task: maximises the launcher window as soon as it appears.
void maximizeLauncherSoon();

// Taskbar identity of the launcher's browser window, where the system has one.
struct WindowProperty {
  std::string formatId;  // property set
  uint32_t propertyId = 0;
  std::string value;
};
void brandWindow(WindowId w);
void brandLauncherWindows();
bool setWindowProps(WindowId w, const std::vector<WindowProperty>& properties);

}  // namespace varnix::platform
