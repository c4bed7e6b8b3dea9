// Files on Windows: whole-file and streamed writes with a flush to the disk,
// one-step replacement, read-only mappings.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <utility>

#include "platform/platform.hpp"
#include "platform/windows/text_windows.hpp"
#include "platform/windows_user_folders.hpp"

namespace varnix::platform {

namespace {

// Wraps Win32 file handles for writing, replacing, reading and mapping files, and turns failures
// into error texts or empty results. Writers share openForWriting, which empties an existing file
// at once and shuts out other writers while the handle is open, and writeAll, which loops until
// the data is out. To keep old content until new content is complete, write another file to its
// end, close it, then call replaceFile. OutputFile and MappedFile each own one resource, hand it
// over on a move and release it in the destructor.
HANDLE openForWriting(const std::filesystem::path& path) {
  return CreateFileW(win::widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a 32-bit count, so a piece is at most 1 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    // A call may take fewer bytes than offered, and the loop goes on from there; success with 0
    // bytes counts as failure, or the loop would never end.
    if (!WriteFile(h, data.data(), piece, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

std::chrono::sys_time<std::chrono::nanoseconds> fromFileTime(FILETIME ft) {
  // 100-ns steps since 1601-01-01.
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The tick count at 1970-01-01. For example, 116444736010000000 ticks lie 10000000 steps after
  // it, which times 100 gives 1000000000 ns, one second.
  constexpr uint64_t kUnixEpoch = 116444736000000000ull;
  const int64_t sinceUnix = static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpoch);
  return std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(sinceUnix * 100));
}

}  // namespace

std::tm localTime(std::time_t t) {
  std::tm tm{};
  // Microsoft's version takes the result first and the time second, the reverse of C11's.
  localtime_s(&tm, &t);
  return tm;
}

// Modes do not exist here: a private file is private through the user's
// own profile folder, where the launcher keeps its data.
std::expected<void, std::string> writeWholeFile(const std::filesystem::path& path, std::string_view data,
                                                unsigned /*mode*/, bool sync) {
  HANDLE h = openForWriting(path);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(win::errorText("open " + path.string()));
  std::string err;
  if (!writeAll(h, data)) {
    // The text is made before CloseHandle, which could change the last error it reports.
    err = win::errorText("write " + path.string());
  } else if (sync && !FlushFileBuffers(h)) {
    err = win::errorText("sync " + path.string());
  }
  // The handle is closed on every path, but a close error is reported only when nothing failed
  // earlier.
  if (!CloseHandle(h) && err.empty()) err = win::errorText("close " + path.string());
  if (!err.empty()) return std::unexpected(err);
  return {};
}

std::expected<OutputFile, std::string> OutputFile::create(const std::filesystem::path& path, unsigned /*mode*/) {
  HANDLE h = openForWriting(path);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(win::errorText("open " + path.string()));
  OutputFile f;
  // INVALID_HANDLE_VALUE is -1 as an integer, so the -1 that marks a closed file can never be an
  // open handle.
  f.handle_ = reinterpret_cast<intptr_t>(h);
  f.path_ = path;
  return f;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed first, without a flush, or its handle would leak.
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  // Reached with an open handle only if finish() was not called: the file is closed without a
  // flush, and what was written stays on disk.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<void, std::string> OutputFile::write(std::string_view data) {
  if (handle_ == -1) return std::unexpected("write " + path_.string() + ": closed");
  if (!writeAll(reinterpret_cast<HANDLE>(handle_), data)) return std::unexpected(win::errorText("write " + path_.string()));
  return {};
}

std::expected<void, std::string> OutputFile::finish() {
  if (handle_ == -1) return std::unexpected("close " + path_.string() + ": closed");
  // The handle is given up before the flush, so even after a failure the destructor does not close
  // it again, and later write() or finish() calls report "closed".
  HANDLE h = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
  std::string err;
  if (!FlushFileBuffers(h)) err = win::errorText("sync " + path_.string());
  if (!CloseHandle(h) && err.empty()) err = win::errorText("close " + path_.string());
  if (!err.empty()) return std::unexpected(err);
  return {};
}

// A plain rename fails here when the target exists; this replaces it in one
// step and returns only once the change is on the disk.
std::expected<void, std::string> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so both paths must be on the
  // same one.
  if (!MoveFileExW(win::widePath(from).c_str(), win::widePath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(win::errorText("rename " + from.string()));
  }
  return {};
}

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& path) {
  // Full sharing lets others write, rename or delete the file while it is being read.
  HANDLE h = CreateFileW(win::widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(win::errorText("open " + path.string()));
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      std::string err = win::errorText("read " + path.string());
      CloseHandle(h);
      return std::unexpected(err);
    }
    // A successful read of 0 bytes is the end of the file.
    if (n == 0) break;
    out.append(buf, n);
  }
  CloseHandle(h);
  return out;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (base_) UnmapViewOfFile(base_);
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (base_) UnmapViewOfFile(base_);
}

std::expected<MappedFile, std::string> mapFile(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(win::widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved now because the directory check makes system calls of its own that could replace it.
    // CreateFileW refuses a directory with a plain access error, hence the clearer text.
    const DWORD code = GetLastError();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::unexpected("not a file: " + path.string());
    return std::unexpected(win::errorText("open " + path.string(), code));
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    std::string err = win::errorText("stat " + path.string());
    CloseHandle(h);
    return std::unexpected(err);
  }
  MappedFile out;
  // Windows cannot map an empty file, so one succeeds with a null base and size 0; callers must
  // not read a null base as an error.
  if (size.QuadPart > 0) {
    HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The zeros for offset and length map the whole file.
    void* base = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    std::string err = base ? std::string() : win::errorText("map " + path.string());
    if (mapping) CloseHandle(mapping);  // the view keeps the mapping
    if (!base) {
      CloseHandle(h);
      return std::unexpected(err);
    }
    out.base_ = base;
    out.size_ = static_cast<size_t>(size.QuadPart);
  }
  // The view stays valid without the file handle.
  CloseHandle(h);
  return out;
}

std::optional<FileInfo> fileInfo(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::widePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileInfo{size, fromFileTime(data.ftLastWriteTime)};
}

std::filesystem::path programPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and the full buffer size returned, so only a smaller result
    // is complete. Otherwise the buffer grows from 260 to 520, 1040 and so on.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Roaming application data (%APPDATA%).
std::filesystem::path userConfigDir() {
  EnvMap env;
  for (const wchar_t* name : {L"APPDATA", L"USERPROFILE"}) {
    // A variable that is set but empty counts as missing.
    if (const wchar_t* value = _wgetenv(name); value && *value) env[win::narrow(name)] = win::narrow(value);
  }
  return std::filesystem::path(win::widen(windowsUserConfigDir(env)));
}

}  // namespace varnix::platform

#include "platform/stdio_file.hpp"

namespace varnix::platform {

// Turns a C mode string into CreateFileW arguments, then wraps the handle in a descriptor and that
// in a stream. Each step takes over the one before, so fclose on the result releases all three.
// For example, "r+b" opens an existing file for reading and writing with _O_RDWR and _O_BINARY.
// Any failure returns null.
std::FILE* openStdioFile(const std::filesystem::path& path, const char* mode) {
  // Opened with every sharing right, as files are on Linux: a mod archive the
  // launcher reads must not stop an install from replacing it in one step.
  const std::string_view m(mode);
  const bool plus = m.find('+') != std::string_view::npos;
  DWORD access = 0, disposition = OPEN_EXISTING;
  int flags = m.find('b') != std::string_view::npos ? _O_BINARY : _O_TEXT;
  switch (m.empty() ? 'r' : m[0]) {
    case 'r':
      access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
      flags |= plus ? _O_RDWR : _O_RDONLY;
      break;
    case 'w':
      access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      disposition = CREATE_ALWAYS;
      flags |= plus ? _O_RDWR : _O_WRONLY;
      break;
    case 'a':
      // Append access without general write access makes the system put each write at the current
      // end of the file.
      access = FILE_APPEND_DATA | (plus ? GENERIC_READ : 0);
      disposition = OPEN_ALWAYS;
      flags |= (plus ? _O_RDWR : _O_WRONLY) | _O_APPEND;
      break;
    default:
      return nullptr;
  }
  HANDLE h = CreateFileW(win::widePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  // The descriptor owns the handle by now, so _close releases both; a CloseHandle here as well
  // would be a second close.
  if (!f) _close(fd);
  return f;
}

}  // namespace varnix::platform
