// Child processes on Windows: started without a shell, with a hidden console
// where asked, tied to the launcher through a kill job, ended as a tree.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "platform/process_id.hpp"
#include "platform/process_pipes.hpp"
#include "platform/platform.hpp"
#include "platform/windows/text_windows.hpp"
#include "platform/windows_process_rules.hpp"

namespace varnix::platform {

namespace {

// Handles of the children this process started, by id, until they are waited for.
std::mutex childrenLock;
// An open handle also keeps Windows from giving the id to another process, so an entry means the
// same child until waitChild removes it.
std::map<Pid, HANDLE> children;

// Null until initKillJob succeeds; addToKillJob does nothing while it is null.
HANDLE killJob = nullptr;

// Returns null for an id that is not in the table. With `remove`, only one caller can get the
// handle, and that caller must close it.
HANDLE takeChildHandle(Pid pid, bool remove) {
  std::lock_guard lock(childrenLock);
  auto it = children.find(pid);
  if (it == children.end()) return nullptr;
  HANDLE h = it->second;
  if (remove) children.erase(it);
  return h;
}

// The environment block: the launcher's own with the extra entries added or
// replaced (names compared without regard to case, as Windows does).
std::wstring environmentBlock(const std::map<std::string, std::string>& extra) {
  std::map<std::wstring, std::wstring, decltype([](const std::wstring& a, const std::wstring& b) {
             return _wcsicmp(a.c_str(), b.c_str()) < 0;
           })>
      env;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      std::wstring_view kv(e);
      const auto eq = kv.find(L'=', 1);  // names like "=C:" start with "="
      if (eq == std::wstring_view::npos) continue;
      env.emplace(std::wstring(kv.substr(0, eq)), std::wstring(kv.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
  }
  // Assignment replaces the value but keeps the key already there: an extra "PATH" over an
  // inherited "Path" changes its value under the name "Path".
  for (const auto& [k, v] : extra) env[win::widen(k)] = win::widen(v);
  std::wstring out;
  for (const auto& [k, v] : env) {
    out += k;
    out += L'=';
    out += v;
    out += L'\0';
  }
  // One more null ends the block: A=1 and B=2 become "A=1", null, "B=2", null, null.
  out += L'\0';
  return out;
}

HANDLE openNull(DWORD access) {
  // Inheritable, so that a child can use it as a standard handle. Failure gives
  // INVALID_HANDLE_VALUE, not null, which is why the checks below test for both.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

Pid currentProcessId() { return static_cast<Pid>(GetCurrentProcessId()); }

namespace {

// Starts a program; with `withInput`, its standard input is a pipe whose
// write end the caller gets.
std::expected<PipedChild, std::string> spawnChild(const SpawnOptions& options, bool withInput) {
  // The command line starts with the program as the caller named it, which the child sees as its
  // first argument; the looked-up path goes to CreateProcessW separately.
  std::wstring commandLine = win::quoteArgument(options.program.wstring());
  for (const auto& a : options.args) commandLine += L" " + win::quoteArgument(win::widen(a));
  std::wstring env = environmentBlock(options.extraEnv);

  // A bare name is looked up on PATH (with ".exe" added), as a shell would.
  std::wstring program = options.program.wstring();
  if (!options.program.has_parent_path()) {
    wchar_t found[MAX_PATH];
    if (SearchPathW(nullptr, program.c_str(), L".exe", MAX_PATH, found, nullptr)) program = found;
  }

  HANDLE readEnd = nullptr, writeEnd = nullptr;
  HANDLE nullIn = INVALID_HANDLE_VALUE;
  HANDLE inRead = nullptr, inWrite = nullptr;
  if (withInput) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&inRead, &inWrite, &sa, 0)) return std::unexpected(win::errorText("pipe"));
    // The launcher's end must not reach the child: a child holding a write end of its own input
    // would never see that input end.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  } else {
    nullIn = openNull(GENERIC_READ);
  }
  HANDLE nullOut = nullptr;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = withInput ? inRead : nullIn;
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (options.captureOutput) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
      if (nullIn != INVALID_HANDLE_VALUE) CloseHandle(nullIn);
      if (inRead) CloseHandle(inRead);
      if (inWrite) CloseHandle(inWrite);
      return std::unexpected(win::errorText("pipe"));
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    si.hStdOutput = writeEnd;
    if (options.captureStdoutOnly) {
      nullOut = openNull(GENERIC_WRITE);
      si.hStdError = nullOut;
    } else {
      si.hStdError = writeEnd;
    }
  } else if (options.discardOutput) {
    nullOut = openNull(GENERIC_WRITE);
    si.hStdOutput = nullOut;
    si.hStdError = nullOut;
  }
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (options.hidden) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  // Only the three standard handles are inherited.
  HANDLE inherit[3] = {si.hStdInput, si.hStdOutput, si.hStdError};
  int inheritCount = 0;
  for (HANDLE h : inherit) {
    if (h && h != INVALID_HANDLE_VALUE) {
      // The launcher's own standard handles may not be inheritable, and the handle list below
      // accepts only handles that are.
      SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      bool seen = false;
      // Output and error share one pipe end when both are captured, and the list must not name a
      // handle twice: input, pipe, pipe shrinks to input, pipe. Packing in place is fine because
      // the write position never passes the read position.
      for (int i = 0; i < inheritCount; ++i) seen = seen || inherit[i] == h;
      if (!seen) inherit[inheritCount++] = h;
    }
  }
  SIZE_T attrSize = 0;
  // This first call is meant to fail; it only reports the size needed.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::vector<char> attrBuffer(attrSize);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
  STARTUPINFOEXW six{};
  six.StartupInfo = si;
  six.StartupInfo.cb = sizeof six;
  // When the list cannot be built, the child is started with the plain startup data instead. That
  // is also the case with no handles to pass, where inheritance is switched off altogether.
  bool withList = InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) &&
                  UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                            inheritCount * sizeof(HANDLE), nullptr, nullptr);
  if (withList) {
    six.lpAttributeList = attrs;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  PROCESS_INFORMATION pi{};
  const std::wstring workDir = options.workDir.wstring();
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  const BOOL ok = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritCount > 0, flags,
                                 env.data(), workDir.empty() ? nullptr : workDir.c_str(),
                                 withList ? &six.StartupInfo : &si, &pi);
  // Read before the clean-up calls below can change it.
  const DWORD code = GetLastError();
  if (withList) DeleteProcThreadAttributeList(attrs);
  if (nullIn != INVALID_HANDLE_VALUE) CloseHandle(nullIn);
  if (nullOut && nullOut != INVALID_HANDLE_VALUE) CloseHandle(nullOut);
  // The launcher's copy must go: reading the output ends only when every write end is closed, so a
  // copy left here would block readAllAndClose after the child has gone.
  if (writeEnd) CloseHandle(writeEnd);
  if (inRead) CloseHandle(inRead);
  if (!ok) {
    if (readEnd) CloseHandle(readEnd);
    if (inWrite) CloseHandle(inWrite);
    return std::unexpected(win::errorText(options.program.string(), code));
  }
  CloseHandle(pi.hThread);
  const Pid pid = static_cast<Pid>(pi.dwProcessId);
  {
    std::lock_guard lock(childrenLock);
    // The table owns the process handle from here on; waitChild closes it.
    children[pid] = pi.hProcess;
  }
  if (options.tiedToLauncher) addToKillJob(pid);
  PipedChild child{pid, -1, -1};
  // The descriptor takes over the handle, so closing the descriptor is enough.
  if (readEnd) child.outputFd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
  if (inWrite) child.inputFd = _open_osfhandle(reinterpret_cast<intptr_t>(inWrite), _O_WRONLY | _O_BINARY);
  return child;
}

}  // namespace

std::expected<Child, std::string> spawn(const SpawnOptions& options) {
  auto child = spawnChild(options, false);
  if (!child) return std::unexpected(child.error());
  return Child{child->pid, child->outputFd};
}

std::expected<PipedChild, std::string> spawnWithInput(const SpawnOptions& options) {
  return spawnChild(options, true);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // Pieces of at most 1 MiB fit the int that _write returns, and a short write continues from
    // where it stopped.
    const int n = _write(fd, data.data(), static_cast<unsigned>(std::min<size_t>(data.size(), 1u << 20)));
    if (n <= 0) return false;  // the reader is gone
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long readPipe(int fd, char* buffer, size_t size) {
  const int n = _read(fd, buffer, static_cast<unsigned>(std::min<size_t>(size, 1u << 20)));
  // 0 means that the writers have closed the pipe, -1 that the read failed.
  return n < 0 ? -1 : n;
}

void closeFd(int fd) {
  if (fd >= 0) _close(fd);
}

// Returns nothing both for an unknown id and for a wait that runs out. After a timeout the child
// stays in the table, so the call can be repeated; after a success the id is forgotten and a
// second call returns nothing.
std::optional<int> waitChild(Pid pid, std::optional<std::chrono::milliseconds> timeout) {
  HANDLE h = takeChildHandle(pid, false);
  if (!h) return std::nullopt;
  // INFINITE is the largest DWORD, so a very long timeout is cut to one below it and stays
  // limited.
  const DWORD ms = timeout ? static_cast<DWORD>(std::min<int64_t>(timeout->count(), INFINITE - 1)) : INFINITE;
  if (WaitForSingleObject(h, ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD status = 0;
  GetExitCodeProcess(h, &status);
  // Of two threads waiting for the same child, only the one that removes the entry closes the
  // handle.
  if (takeChildHandle(pid, true)) CloseHandle(h);
  return static_cast<int>(status);
}

// Call this before waiting without a limit for the child: a child with more output than the pipe
// holds blocks until someone reads, and would never exit. A read error ends the text like a normal
// end.
std::string readAllAndClose(int fd) {
  std::string out;
  if (fd < 0) return out;
  char buf[8192];
  for (;;) {
    const int n = _read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  _close(fd);
  return out;
}

void initKillJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return;
  // These checks tie the constants kept as plain data to the values in the Windows headers.
  static_assert(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == kExtendedLimitInformationSize);
  static_assert(JobObjectExtendedLimitInformation == kExtendedLimitInformationClass);
  static_assert(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE == kKillOnJobClose);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = kKillOnJobClose;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    CloseHandle(job);
    return;
  }
  // Stored only once the limit is set, so no process joins a job without it. No lock guards this
  // variable, so it must be set before other threads start children.
  killJob = job;  // kept open for the life of the process
}

void addToKillJob(Pid pid) {
  if (!killJob || !killJobTakes(pid)) return;
  HANDLE h = OpenProcess(kAssignAccess, FALSE, static_cast<DWORD>(pid));
  if (!h) return;
  AssignProcessToJobObject(killJob, h);
  CloseHandle(h);
}

void killProcess(Pid pid) {
  // Ids outside the range would change in the cast to DWORD: -1 would become 4294967295.
  if (!killJobTakes(pid)) return;
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
    TerminateProcess(h, 1);
    CloseHandle(h);
  }
}

void killTree(Pid pid) {
  auto args = treeKillArguments(pid);
  if (!args) return;
  auto child = spawn({.program = "taskkill", .args = std::move(*args), .hidden = true, .discardOutput = true});
  // Waits without a limit until taskkill has finished, and so also removes its entry from the
  // table.
  if (child) waitChild(child->pid);
}

bool processAlive(Pid pid) {
  if (!killJobTakes(pid)) return false;
  HANDLE h = OpenProcess(kAliveQueryAccess, FALSE, static_cast<DWORD>(pid));
  // A failed open does not settle the matter by itself, so the rule also gets the error code.
  if (!h) return aliveAfterOpen(false, GetLastError(), 0);
  // An ended process can still be opened while someone holds a handle to it, as the table above
  // does. The wait of zero only looks: it times out while the process runs and succeeds once it
  // has ended.
  const bool alive = aliveAfterOpen(true, 0, WaitForSingleObject(h, 0));
  CloseHandle(h);
  return alive;
}

void waitPidExit(Pid pid, std::chrono::milliseconds timeout) {
  if (!killJobTakes(pid)) return;
  HANDLE h = OpenProcess(kSynchronizeAccess, FALSE, static_cast<DWORD>(pid));
  // A process that cannot be opened is not waited for. The caller is not told this, nor whether
  // the time ran out, so processAlive must be asked afterwards where it matters.
  if (!h) return;
  WaitForSingleObject(h, waitMilliseconds(timeout));
  CloseHandle(h);
}

void setHighPriority(Pid pid) {
  if (!killJobTakes(pid)) return;
  HANDLE h = OpenProcess(kSetInformationAccess, FALSE, static_cast<DWORD>(pid));
  if (!h) return;
  SetPriorityClass(h, kHighPriorityClass);
  CloseHandle(h);
}

}  // namespace varnix::platform
