// Installing an update: download beside the program, check, swap with the
// ".old" copy, start the new launcher detached, and put the old program
// back when the new one does not come up.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"
#include "platform/process_id.hpp"
#include "update/update.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

constexpr int64_t kMinProgramSize = 1048576;
constexpr int64_t kMaxProgramSize = int64_t(1) << 30;

std::string lowerTrimmed(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// A program of this system, large enough to be a launcher.
bool plausibleProgram(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || static_cast<int64_t>(size) < kMinProgramSize) return false;
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  return in.gcount() == sizeof head && platform::looksLikeProgram(std::string_view(head, sizeof head));
}

// The old program back under its name, the new one gone.
void putBack(const fs::path& program) {
  std::error_code ec;
  fs::rename(oldCopyFor(program), program, ec);
  if (ec) logLine("update: cannot put the old program back: " + ec.message());
}

}  // namespace

fs::path startedMarkerFor(const fs::path& program) { return program.string() + ".update-started"; }
fs::path oldCopyFor(const fs::path& program) { return program.string() + ".old"; }

std::expected<void, std::string> installUpdate(const std::string& manifestAddress, const UpdateManifest& m,
                                               const UpdateTarget& target) {
  auto fail = [](std::string message) -> std::expected<void, std::string> {
    logLine("update: " + message);
    updSet([&](UpdateState& s) {
      s.Phase = "error";
      s.Error = message;
    });
    return std::unexpected(message);
  };
  updSet([](UpdateState& s) { s = UpdateState{.Phase = "download", .Progress = 0, .Error = ""}; });
  if (auto refusal = installRefusal(manifestAddress, m)) return fail(*refusal);
  const fs::path program = target.program;
  if (program.empty()) return fail("Die eigene Programmdatei wurde nicht gefunden.");
  const fs::path update = platform::updateFileFor(program);
  removeQuietly(update);

  // The hash is checked while the file streams in: a file that does not match
  // never appears under the update name.
  auto downloaded = download(
      m.URL, update, [](double p) { updSet([p](UpdateState& s) { s.Progress = p; }); },
      DownloadOptions{.timeout = std::chrono::minutes(15),
                      .httpsOnly = true,
                      .maxBytes = kMaxProgramSize,
                      .sha256 = lowerTrimmed(m.SHA256)});
  if (!downloaded) {
    removeQuietly(update);
    if (downloaded.error().find("Prüfsumme") != std::string::npos) {
      return fail("Prüfsumme stimmt nicht – Update verworfen");
    }
    const std::string& why = downloaded.error();
    return fail(why.starts_with("Download fehlgeschlagen") ? why : "Download fehlgeschlagen: " + why);
  }
  if (!plausibleProgram(update)) {
    removeQuietly(update);
    return fail("heruntergeladene Datei ist zu klein – keine gültige Exe");
  }
  if (auto runnable = platform::makeRunnable(update); !runnable) {
    removeQuietly(update);
    return fail("Exe konnte nicht ersetzt werden: " + runnable.error());
  }

  // The swap: the running program keeps running under its ".old" name.
  const fs::path old = oldCopyFor(program);
  removeQuietly(old);
  std::error_code ec;
  fs::rename(program, old, ec);
  if (ec) {
    removeQuietly(update);
    return fail("Exe konnte nicht ersetzt werden: " + ec.message());
  }
  for (int attempt = 1;; ++attempt) {
    ec.clear();
    fs::rename(update, program, ec);
    if (!ec) break;
    if (attempt == 10) {
      putBack(program);
      removeQuietly(update);
      return fail("Exe konnte nicht ersetzt werden: " + ec.message());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  updSet([](UpdateState& s) {
    s.Phase = "restarting";
    s.Progress = 1;
  });
  logLine("update: " + m.Version + " installed, restarting");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));

  // Its own session, outside the kill job: this launcher's end must not take
  // the new one along.
  const fs::path marker = startedMarkerFor(program);
  removeQuietly(marker);
  auto child = platform::spawn({.program = program, .args = target.restartArgs, .workDir = program.parent_path()});
  if (!child) {
    removeQuietly(program);
    putBack(program);
    return fail("Neustart fehlgeschlagen: " + child.error() + " – bitte den Launcher neu öffnen");
  }
  const auto deadline = std::chrono::steady_clock::now() + target.startWait;
  bool cameUp = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(marker, ec)) {
      cameUp = true;
      break;
    }
    if (platform::waitChild(child->pid, std::chrono::milliseconds(0))) break;  // it ended at once
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!cameUp) {
    platform::killProcess(child->pid);
    platform::waitChild(child->pid, std::chrono::milliseconds(5000));
    removeQuietly(program);
    putBack(program);
    return fail("Neustart fehlgeschlagen: der neue Launcher ist nicht gestartet – die bisherige Version bleibt");
  }
  logLine("update: new launcher runs (pid " + std::to_string(child->pid) + "), ending this one");
  if (target.quit) target.quit();
  return {};
}

void cleanupAfterUpdate(int64_t pid) {
  const fs::path program = platform::programPath();
  if (program.empty()) return;
  // Tells the old launcher that this one came up; it ends then.
  (void)platform::writeWholeFile(startedMarkerFor(program), std::to_string(platform::currentProcessId()), 0644, false);
  platform::waitPidExit(pid, std::chrono::seconds(15));
  // The ".old" copy goes only once this launcher serves and the old one has
  // ended, so a put-back never finds it gone.
  std::thread([program, pid] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool serving = false;
    while (!serving && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      // The address is written before the first heartbeat time is.
      if (lastPing.load() == 0 || platform::processAlive(pid)) continue;
      const std::string url = launcherURL();
      serving = httpRequest({.url = url, .timeout = std::chrono::seconds(5), .followRedirects = false}).has_value();
    }
    if (!serving) return;
    const fs::path old = oldCopyFor(program);
    for (int attempt = 0; attempt < 10; ++attempt) {
      std::error_code ec;
      if (!fs::exists(old, ec)) break;
      fs::remove(old, ec);
      if (!ec && !fs::exists(old, ec)) {
        logLine("update: removed " + old.filename().string());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::error_code ec;
    fs::remove(startedMarkerFor(program), ec);
  }).detach();
}

}  // namespace varnix
