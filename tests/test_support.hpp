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

// Writes a file, creating its folders.
void touch(const std::filesystem::path& file, const std::string& text = "");

// Writes a zip archive (folders created); `store` keeps the data uncompressed.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;
void writeZip(const std::filesystem::path& path, const ZipEntries& entries, bool store = false);

// A loopback port that was free a moment ago.
int freePort();

// The launcher program running with its own data folder.
class LauncherProcess {
 public:
  struct Options {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool waitForListening = true;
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

}  // namespace varnix::test
