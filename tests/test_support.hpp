#pragma once
// Helpers for tests that run the real launcher program.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/http_client.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"

namespace varnix::test {

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whether the tests run on Windows, where POSIX file modes and folder names
// that differ only in letter case do not exist.
inline bool onWindows() { return platform::systemName().starts_with("windows/"); }

// Whether symbolic links can be made below `dir` (not under Wine, nor for a
// Windows user without the right to make them).
bool symlinksWork(const std::filesystem::path& dir);

// Writes a file, creating its folders.
void touch(const std::filesystem::path& file, const std::string& text = "");

// Writes a zip archive (folders created); `store` keeps the data uncompressed.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;
void writeZip(const std::filesystem::path& path, const ZipEntries& entries, bool store = false);

// Where launchers under test find the outside services a test does not
// stand in for: a closed loopback port.
inline constexpr const char* kNoService = "https://127.0.0.1:9/";

// A loopback port that was free a moment ago.
int freePort();

// The launcher program running with its own data folder.
class LauncherProcess {
 public:
  struct Options {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool waitForListening = true;
    std::filesystem::path program;  // empty: the launcher under test; else a copy of it elsewhere
  };
  LauncherProcess(const std::filesystem::path& dataDir, Options options);
  ~LauncherProcess();

  platform::Pid pid() const { return pid_; }
  // "http://127.0.0.1:PORT/" once it has logged where it listens.
  const std::string& url() const { return url_; }
  std::string log() const;  // what it wrote to standard error so far
  // Waits for the process to end; nullopt when it is still running.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  void kill();

  varnix::HttpClientResponse get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {});
  varnix::HttpClientResponse post(const std::string& path, const std::string& body,
                                  std::vector<std::pair<std::string, std::string>> headers = {});

 private:
  platform::Pid pid_ = 0;
  std::filesystem::path logFile_;
  std::string url_;
  std::optional<int> exit_;
  // Set by the reader thread once the output is all in the log file.
  std::shared_ptr<std::atomic<bool>> outputDone_ = std::make_shared<std::atomic<bool>>(false);
};

std::string gunzip(const std::string& data);

// The stand-in web service (tests/standins/web) serving the files below
// `root` over HTTPS on loopback with a throwaway CA (see web_standin.cpp for
// the _routes.json that changes what a path does). The CA goes to launchers
// as VRNX_CA_FILE; `trustInThisProcess` makes this test process trust it too.
class WebStandin {
 public:
  struct Options {
    bool plainHttp = false;
    bool trustInThisProcess = true;
  };
  explicit WebStandin(const std::filesystem::path& root) : WebStandin(root, Options{}) {}
  WebStandin(const std::filesystem::path& root, Options options);
  ~WebStandin();
  const std::string& url() const { return url_; }  // "https://127.0.0.1:PORT/"
  const std::filesystem::path& caFile() const { return caFile_; }
  // Writes root/_routes.json (read again for every request).
  void setRoutes(const std::string& json) const;
  // The requests so far, one JSON text per request (method, path, query, headers).
  std::vector<std::string> requests() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path caFile_;
  std::filesystem::path log_;
  std::string url_;
  platform::Pid pid_ = 0;
};

}  // namespace varnix::test
