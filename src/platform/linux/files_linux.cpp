/*
 * Reads, writes, maps and inspects files through POSIX calls, and finds the program's own path and
 * the user's config folder. Failures of the file operations come back as text naming the step, the
 * path and the system's reason, while lookups give an empty value instead. OutputFile and
 * MappedFile each own one resource, which a move hands over and the destructor releases. An
 * OutputFile is created, written any number of times and then finished, since only finish() syncs
 * it and reports errors from closing.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

// Has to run before any other call that could change errno, which is why the callers build the
// text before they close the file.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// write() may take only part of the data, so the loop goes on from `done`. A signal that
// interrupts it only causes another try.
bool writeAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::tm localTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::expected<void, std::string> writeWholeFile(const std::filesystem::path& path, std::string_view data,
                                                unsigned mode, bool sync) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(errnoText("open " + path.string()));
  // open() applies the mode only to a file it creates. A mode that gives nothing to group and
  // others, such as 0600, is therefore set on an existing file as well; 0755 is not, because 0755
  // & 077 is 055.
  if ((mode & 077) == 0) ::fchmod(fd, static_cast<mode_t>(mode));
  std::string err;
  if (!writeAll(fd, data)) {
    err = errnoText("write " + path.string());
  } else if (sync && ::fsync(fd) != 0) {
    err = errnoText("sync " + path.string());
  }
  // Closes in every case, but an earlier write or sync error is the one reported.
  if (::close(fd) != 0 && err.empty()) err = errnoText("close " + path.string());
  if (!err.empty()) return std::unexpected(err);
  return {};
}

std::expected<OutputFile, std::string> OutputFile::create(const std::filesystem::path& path, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(errnoText("open " + path.string()));
  OutputFile f;
  f.handle_ = fd;
  f.path_ = path;
  return f;
}

// -1 marks an object without a file, so the one moved from closes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed first, or its descriptor would leak.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  // Closes without a sync and without reporting errors; this is the way out when finish() was not
  // called.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::expected<void, std::string> OutputFile::write(std::string_view data) {
  if (handle_ < 0) return std::unexpected("write " + path_.string() + ": closed");
  if (!writeAll(static_cast<int>(handle_), data)) return std::unexpected(errnoText("write " + path_.string()));
  return {};
}

std::expected<void, std::string> OutputFile::finish() {
  if (handle_ < 0) return std::unexpected("close " + path_.string() + ": closed");
  // The handle is given up before anything can fail, so the destructor never closes it a second
  // time and a later write() or finish() reports "closed".
  int fd = static_cast<int>(std::exchange(handle_, -1));
  std::string err;
  if (::fsync(fd) != 0) err = errnoText("sync " + path_.string());
  if (::close(fd) != 0 && err.empty()) err = errnoText("close " + path_.string());
  if (!err.empty()) return std::unexpected(err);
  return {};
}

// rename() swaps the name in one step, so others see either the old file or the new one. Both
// paths have to lie on the same file system.
std::expected<void, std::string> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errnoText("rename " + from.string()));
  return {};
}

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errnoText("open " + path.string()));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string err = errnoText("read " + path.string());
      ::close(fd);
      return std::unexpected(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (base_) ::munmap(base_, size_);
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (base_) ::munmap(base_, size_);
}

std::expected<MappedFile, std::string> mapFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errnoText("open " + path.string()));
  struct stat st {};
  // A folder can be opened for reading too, so the type has to be checked before mapping.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string err = S_ISDIR(st.st_mode) ? "not a file: " + path.string() : errnoText("stat " + path.string());
    ::close(fd);
    return std::unexpected(err);
  }
  MappedFile out;
  // mmap() refuses a length of zero, so an empty file gives a MappedFile with a null base and size
  // 0.
  if (st.st_size > 0) {
    // Populated at once: the pages are mapped in one call, not one fault each.
    void* base = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (base == MAP_FAILED) {
      std::string err = errnoText("map " + path.string());
      ::close(fd);
      return std::unexpected(err);
    }
    out.base_ = base;
    out.size_ = static_cast<size_t>(st.st_size);
  }
  ::close(fd);  // the mapping keeps the file
  return out;
}

std::optional<FileInfo> fileInfo(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  // Seconds and nanoseconds are added into one time stamp, which keeps the full precision of the
  // file system.
  return FileInfo{static_cast<uint64_t>(st.st_size),
                  sys_time<nanoseconds>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec))};
}

std::filesystem::path programPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::filesystem::path userConfigDir() {
  // A relative XDG_CONFIG_HOME is ignored, as if it were not set.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  return {};
}

}  // namespace varnix::platform

#include "platform/stdio_file.hpp"

namespace varnix::platform {

std::FILE* openStdioFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace varnix::platform
