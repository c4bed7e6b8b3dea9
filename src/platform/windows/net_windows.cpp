// Addresses, listening sockets, loaded libraries and threads on Windows.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <process.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/exit_now.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

bool IPAddress::loopback() const {
  if (!v6) return bytes[0] == 127;
  static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(bytes, one, 16) == 0;
}

std::optional<IPAddress> parseIPAddress(const std::string& text) {
  IPAddress a;
  if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) return a;
  a.v6 = true;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) return a;
  return std::nullopt;
}

void initProcess() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  // Texts handed to the console and the log are UTF-8.
  SetConsoleOutputCP(CP_UTF8);
}

void exitNow(int code) {
  std::fflush(nullptr);
  // Leaves at once: no static destructors run while other threads still work.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  _exit(code);
}

// Exclusive use: a second launcher must see the port taken, which plain
// SO_REUSEADDR would hide on Windows.
void setListenSocketOptions(int fd) {
  BOOL yes = TRUE;
  ::setsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void setListenBacklog(int fd, int backlog) { ::listen(static_cast<SOCKET>(fd), backlog); }

std::string socketLocalAddress(int fd) {
  sockaddr_storage ss{};
  int len = sizeof ss;
  if (::getsockname(static_cast<SOCKET>(fd), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  char host[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (ss.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return {};
}

// A DLL by name (UTF-8), loaded on first use.
void* loadLibrary(const char* name) { return reinterpret_cast<void*>(LoadLibraryA(name)); }

void* librarySymbol(void* library, const char* name) {
  return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

namespace {
// Started through the C runtime so that its per-thread state is set up.
unsigned __stdcall runTask(void* arg) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(arg));
  (*fn)();
  return 0;
}
}  // namespace

bool startDetachedThread(std::function<void()> fn, size_t stackBytes) {
  auto task = std::make_unique<std::function<void()>>(std::move(fn));
  const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), runTask, task.get(),
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return false;
  task.release();
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}

}  // namespace varnix::platform
