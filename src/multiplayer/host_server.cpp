/*
 * Runs the game server as a child process, one run at a time, from download to the deletion of its
 * router mappings. startHostServer checks the request, claims the run under the process lock and
 * leaves the work to a detached task in runHostServer. Two more threads read the console and wait
 * for the exit, reporting through a shared RunSignals. A stop just sets a flag and writes to the
 * server's input; the task notices the exit and cleans up. HostState has its own lock, taken last,
 * inside the other two.
 */
#include "multiplayer/host_server.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "catalogue/pretty_id.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "multiplayer/career_mp.hpp"
#include "multiplayer/host_console.hpp"
#include "multiplayer/host_state.hpp"
#include "multiplayer/invite_code.hpp"
#include "multiplayer/map_mod.hpp"
#include "multiplayer/server_files.hpp"
#include "platform/platform.hpp"
#include "platform/process_pipes.hpp"

namespace varnix {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The running server: guarded by its own lock, beside the state's.
struct ServerProcess {
  std::mutex mu;
  std::condition_variable changed;
  platform::Pid pid = 0;
  int input = -1;
  // Stays set after the run has ended and is cleared by the next start, so the task can tell a
  // requested end from a crash.
  bool stopRequested = false;
  bool taskRunning = false;  // a start's background task has not ended yet
};
ServerProcess& proc() {
  static ServerProcess p;
  return p;
}

// What the console reader and the exit waiter tell the start task.
struct RunSignals {
  // Held by shared_ptr because the console reader can outlive the run: exitWithCause stops waiting
  // for it after two seconds.
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;
  bool exited = false;
  bool outputDone = false;
  ServerExit exit;
  std::string lastError;
  std::string missingLibrary;
};

void setPhaseStopped() {
  hostSet([](HostState& s) {
    s.Phase = "idle";
    s.Msg = "Server gestoppt";
    s.Code.clear();
    s.LanCode.clear();
  });
}

// Takes over fd and closes it when the output ends. The key passed as secret is masked before a
// line reaches the log or the error text.
void readConsole(int fd, std::shared_ptr<RunSignals> signals, std::string secret) {
  std::string pending;
  char buf[8192];
  constexpr size_t kMaxLine = size_t(1) << 20;
  auto handle = [&](std::string_view raw) {
    const std::string clean = cleanConsoleLine(raw);
    if (clean.empty()) return;
    ConsoleEffect e = consoleLineEffect(clean);
    hostLog(hideSecret(clean, secret));
    if (e.errorLine) e.errorLine = hideSecret(*e.errorLine, secret);
    std::lock_guard lock(signals->mu);
    if (!e.missingLibrary.empty()) signals->missingLibrary = e.missingLibrary;
    if (e.started && !signals->started) {
      signals->started = true;
      signals->cv.notify_all();
    }
    if (e.errorLine) signals->lastError = *e.errorLine;
    if (e.keyHint || e.players != 0) {
      // Called while signals->mu is held, so a hostSet callback must not lock signals->mu. A
      // negative change stops at 0 players.
      hostSet([&](HostState& s) {
        if (e.keyHint) s.KeyHint = true;
        s.Players = std::max(0, s.Players + e.players);
      });
    }
  };
  for (;;) {
    long n = platform::readPipe(fd, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t start = 0;
    // A read can end in the middle of a line: of "a\nb\nc" the lines a and b are handled and c
    // waits in pending for the next read.
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
      handle(std::string_view(pending).substr(start, nl - start));
    pending.erase(0, start);
    if (pending.size() > kMaxLine) {  // an endless line is cut, not kept
      handle(std::string_view(pending).substr(0, kMaxLine));
      pending.clear();
    }
  }
  // A last line without a newline counts too, and must be handled before outputDone lets
  // exitWithCause read lastError.
  if (!pending.empty()) handle(pending);
  platform::closeFd(fd);
  std::lock_guard lock(signals->mu);
  signals->outputDone = true;
  signals->cv.notify_all();
}

void waitForExit(platform::Pid pid, std::shared_ptr<RunSignals> signals) {
  auto status = platform::waitChild(pid);
  std::lock_guard lock(signals->mu);
  signals->exited = true;
  signals->exit.status = status.value_or(-1);
  // A status above 128 counts as an end by signal, 137 for instance (128 + 9); a wait without a
  // result gives -1 and no signal.
  signals->exit.signalled = status && *status > 128;
  signals->cv.notify_all();
}

// Waits until the output is read to its end (the last lines may name the
// cause of an exit), briefly: a child the server left behind may hold it open.
ServerExit exitWithCause(const std::shared_ptr<RunSignals>& signals, std::string& lastError) {
  std::unique_lock lock(signals->mu);
  signals->cv.wait_for(lock, std::chrono::seconds(2), [&] { return signals->outputDone; });
  ServerExit e = signals->exit;
  e.missingLibrary = signals->missingLibrary;
  lastError = signals->lastError;
  return e;
}

void clearProcess(platform::Pid pid) {
  std::lock_guard lock(proc().mu);
  // A process other than the caller's stays recorded. Closing the input under the lock keeps
  // stopHostServer from writing to a closed descriptor.
  if (proc().pid == pid) {
    proc().pid = 0;
    platform::closeFd(proc().input);
    proc().input = -1;
  }
  proc().changed.notify_all();
}

// The router's part of the running state: addresses, codes, UPnP result.
void showRouter(const RouterSetup& router) {
  hostSet([&](HostState& s) {
    s.Phase = "running";
    s.Msg = "Server läuft";
    s.LanIP = router.lanIp;
    s.PublicIP = router.publicIp;
    s.Code = encodeInvite(router.publicIp, kHostPort);
    s.LanCode = encodeInvite(router.lanIp, kHostPort);
    s.UPnP = router.upnp;
    s.UPnPMsg = router.upnpMsg;
  });
}

// A download the card shows: its message from the start, then its progress.
std::function<void()> showDownload(const char* msg) {
  // The returned callback keeps the pointer and not a copy of the text, so msg must outlive it, as
  // the string literals passed here do.
  return [msg] {
    hostSet([msg](HostState& s) {
      s.Phase = "download";
      s.Msg = msg;
      s.Progress = 0;
    });
  };
}

void showProgress(double p) {
  hostSet([p](HostState& s) { s.Progress = p; });
}

// Blocks for the whole run. A requested stop returns success with the phase already idle; an end
// nobody asked for is an error, even after a good start, and the caller turns it into the error
// phase.
std::expected<void, std::string> runHostServer(const HostStart& start, const Level& level) {
  HostHooks& hooks = hostHooks();
  auto ready = ensureServerExe(showDownload("BeamMP-Server wird heruntergeladen …"), showProgress);
  if (!ready) return std::unexpected("BeamMP-Server konnte nicht geladen werden: " + ready.error());

  const fs::path dir = serverDir();
  const std::string resources = start.career ? "ResourcesCareer" : "Resources";
  if (start.career) {
    auto career = ensureCareerMP(dir / resources, showDownload("CareerMP wird heruntergeladen …"), showProgress);
    if (!career) return std::unexpected("CareerMP konnte nicht geladen werden: " + career.error());
  }
  std::error_code ec;
  if (fs::create_directories(dir / resources / "Server", ec))
    fs::permissions(dir / resources / "Server", fs::perms(0755), ec);
  syncMapMod(dir / resources, level);

  ServerConfig config{.name = start.name,
                      .level = level.ID,
                      .authKey = start.key,
                      .resourceFolder = resources,
                      .port = kHostPort,
                      .maxPlayers = start.maxPlayers,
                      .maxCars = start.career ? 100 : 3,
                      .career = start.career};
  if (auto written = writeServerConfig(dir, config); !written) return written;

  if (hostStopped()) {
    setPhaseStopped();
    return {};
  }
  hostSet([](HostState& s) {
    s.Phase = "starting";
    s.Msg = "BeamMP-Server startet …";
  });
  platform::SpawnOptions options;
  options.program = fs::absolute(serverExe());
  options.workDir = dir;
  options.hidden = true;
  options.tiedToLauncher = true;
  options.captureOutput = true;
  auto child = platform::spawnWithInput(options);
  if (!child) return std::unexpected("BeamMP-Server startet nicht: " + child.error());
  logf("host server: started (pid {})", child->pid);

  bool killNow = false;
  {
    // A stop after the check above still saw pid 0 and sent nothing. Storing the pid and reading
    // the flag under one lock closes the gap: either the flag is seen here or stopHostServer sees
    // the pid.
    std::lock_guard lock(proc().mu);
    proc().pid = child->pid;
    proc().input = child->inputFd;
    killNow = proc().stopRequested;
  }
  if (killNow) platform::killTree(child->pid);

  auto signals = std::make_shared<RunSignals>();
  std::thread(readConsole, child->outputFd, signals, start.key).detach();
  std::thread(waitForExit, child->pid, signals).detach();

  // The first of: the start report, the exit, the time-out.
  const auto deadline = hooks.now() + hooks.startTimeout;
  enum class Outcome { started, exited, timedOut } outcome;
  {
    std::unique_lock lock(signals->mu);
    for (;;) {
      // Looked at before the exit: a server that reports its start and ends at once still goes on
      // to the router, and the loop further down notices the exit.
      if (signals->started) {
        outcome = Outcome::started;
        break;
      }
      if (signals->exited) {
        outcome = Outcome::exited;
        break;
      }
      if (hooks.now() >= deadline) {
        outcome = Outcome::timedOut;
        break;
      }
      // The deadline is on the hooks' clock, which the condition variable knows nothing of, so the
      // loop wakes every 100 ms of real time to compare.
      signals->cv.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  std::string lastError;
  if (outcome == Outcome::timedOut) {
    logLine("host server: no start report in time, killing it");
    platform::killTree(child->pid);
    {
      std::unique_lock lock(signals->mu);
      signals->cv.wait(lock, [&] { return signals->exited; });
    }
    exitWithCause(signals, lastError);
    clearProcess(child->pid);
    if (hostStopped()) {
      setPhaseStopped();
      return {};
    }
    return std::unexpected(lastError.empty() ? "Der Server meldet sich nicht (Zeitüberschreitung)." : lastError);
  }
  if (outcome == Outcome::exited) {
    ServerExit e = exitWithCause(signals, lastError);
    clearProcess(child->pid);
    if (hostStopped()) {
      setPhaseStopped();
      return {};
    }
    return std::unexpected(serverExitError(e, lastError));
  }

  hostSet([](HostState& s) { s.Msg = "Router wird eingerichtet (UPnP) …"; });
  RouterSetup router = hooks.setupRouter(kHostPort);
  showRouter(router);
  logf("host server: running; upnp {}{}", router.upnp, router.upnpMsg.empty() ? "" : " (" + router.upnpMsg + ")");

  if (start.autoPlay && !hostStopped()) {
    MPJoin join{.Player = "", .Model = start.model, .Config = start.config, .Career = start.career};
    auto played = hooks.join("127.0.0.1", kHostPort, start.name, true, join);
    if (!played) {
      hostLog("Spielstart: " + played.error());
      hostSet([&](HostState& s) { s.PlayErr = played.error(); });
    }
  }

  // Runs until the server ends, renewing the router's lease halfway through
  // and looking at the machine's LAN address now and then: when it changed,
  // the mappings point at an address that is gone, so they are deleted and
  // the router and the addresses are looked up again.
  auto renewAt = hooks.now() + std::chrono::seconds(std::max(router.lease / 2, 1));
  auto lanCheckAt = hooks.now() + hooks.lanCheckEvery;
  {
    std::unique_lock lock(signals->mu);
    while (!signals->exited) {
      signals->cv.wait_for(lock, std::chrono::milliseconds(200));
      if (hooks.now() >= lanCheckAt) {
        lanCheckAt = hooks.now() + hooks.lanCheckEvery;
        // The router calls can take seconds, and the two threads need this lock to report. An exit
        // in the meantime is not lost, because the loop tests the flag and not the wake-up.
        lock.unlock();
        if (const std::string lan = hooks.lanAddress(); lan != router.machineIp && !hostStopped()) {
          logf("host server: LAN address changed ({} -> {}), setting up the router again", router.machineIp, lan);
          hostSet([](HostState& s) {
            s.UPnP.clear();
            s.UPnPMsg.clear();
            s.Msg = "Router wird eingerichtet (UPnP) …";
          });
          hooks.releaseRouter(router, kHostPort);
          router = hooks.setupRouter(kHostPort);
          showRouter(router);
          renewAt = hooks.now() + std::chrono::seconds(std::max(router.lease / 2, 1));
        }
        lock.lock();
      }
      // A lease of 3600 s is first renewed after 1800 s; lease 0 stands for permanent mappings and
      // skips this, whatever renewAt holds.
      if (router.lease > 0 && hooks.now() >= renewAt) {
        lock.unlock();
        hooks.renewRouter(router, kHostPort);
        renewAt = hooks.now() + std::chrono::seconds(router.lease / 2);
        lock.lock();
      }
    }
  }
  ServerExit e = exitWithCause(signals, lastError);
  clearProcess(child->pid);
  hooks.releaseRouter(router, kHostPort);
  logf("host server: ended (status {})", e.status);
  if (hostStopped()) {
    setPhaseStopped();
    return {};
  }
  return std::unexpected(serverExitError(e, lastError));
}

}  // namespace

HostHooks defaultHostHooks() {
  HostHooks h;
  h.findLevel = [](const std::string& id) { return gameData().level(id); };
  h.join = launchMultiplayerJoin;
  h.setupRouter = setupRouter;
  h.renewRouter = renewRouter;
  h.releaseRouter = releaseRouter;
  h.releaseLeftovers = releaseLeftoverMappings;
  h.lanAddress = localIPv4;
  h.now = [] { return Clock::now(); };
  return h;
}

// Created on first use and handed out without a lock; runHostServer keeps the reference for its
// whole run, so replace hooks between runs.
HostHooks& hostHooks() {
  static HostHooks hooks = defaultHostHooks();
  return hooks;
}

std::string levelTitle(const Level& level) {
  std::string title = level.TitleKey.empty() ? "" : gameData().Tor(level.TitleKey);
  return title.empty() ? prettyID(level.ID) : title;
}

std::string newUUID() {
  static std::mutex mu;
  static std::random_device device;
  unsigned char b[16];
  {
    std::lock_guard lock(mu);
    for (int i = 0; i < 16; i += 4) {
      uint32_t r = device();
      for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
  }
  // The high half of byte 6 becomes the version, 0xab turning into 0x4b, and the top two bits of
  // byte 8 become 10, so its first digit is 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

// Out of range means the default and not the nearest bound: 0 and 40 both give 8.
int clampMaxPlayers(int n) { return n >= 2 && n <= 32 ? n : 8; }

// Locks proc().mu, which is not recursive, so it must not be called with that lock held.
bool hostStopped() {
  std::lock_guard lock(proc().mu);
  return proc().stopRequested;
}

bool hostServerRunning() {
  std::lock_guard lock(proc().mu);
  return proc().pid != 0;
}

namespace {
bool busy(const std::string& phase) { return phase == "download" || phase == "starting" || phase == "running"; }
}  // namespace

// Errors found here go back to the caller; later ones show up in HostState. This first look at the
// phase is a quick refusal, the binding check comes under the lock.
std::expected<void, std::string> startHostServer(const HostStart& request) {
  if (busy(getHostState().Phase)) return std::unexpected(std::string("Der Server läuft bereits."));
  HostStart start = request;
  auto trimmedKey = [](std::string s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  };
  start.key = trimmedKey(start.key);
  // The request's key wins, then the stored one, then a new UUID that is stored for later starts.
  // If saving fails, this run still uses it.
  if (start.key.empty()) {
    start.key = getSettings().BeamMPAutoKey;
    if (start.key.empty()) {
      start.key = newUUID();
      updateSettings([&](Settings& s) { s.BeamMPAutoKey = start.key; });
      if (auto saved = saveSettings(); !saved) logf("host server: {}", saved.error());
    }
  }
  const std::string levelId = start.career ? "west_coast_usa" : start.level;
  auto level = hostHooks().findLevel(levelId);
  if (!level) return std::unexpected(std::string("Karte nicht gefunden."));
  bool blank = start.name.find_first_not_of(" \t\r\n") == std::string::npos;
  if (blank) start.name = "Varnix.drive Server";
  const std::string title = levelTitle(*level);
  start.maxPlayers = clampMaxPlayers(start.maxPlayers);

  {
    std::unique_lock lock(proc().mu);
    // The task of an earlier run may still be deleting its router mappings
    // after it has shown its end; that takes seconds at most.
    proc().changed.wait_for(lock, std::chrono::seconds(15), [] { return !proc().taskRunning; });
    // Checked again under the lock: another start may have come in between.
    if (busy(getHostState().Phase) || proc().taskRunning) return std::unexpected(std::string("Der Server läuft bereits."));
    // The lock is held from the check to taskRunning = true, so of two starts at once just one
    // gets through. hostReset drops the old log, codes and player count as well.
    HostState s;
    s.Phase = "starting";
    s.Msg = "Server wird vorbereitet …";
    s.Level = level->ID;
    s.Title = title;
    s.Career = start.career;
    s.Port = kHostPort;
    s.Started = static_cast<int64_t>(std::time(nullptr));
    hostReset(std::move(s));
    // Cleared before the task exists; otherwise the last stop would end the new run too.
    proc().stopRequested = false;
    proc().taskRunning = true;
  }
  std::thread([start, level = *level] {
    // Mappings a crashed run left on the router go first.
    hostHooks().releaseLeftovers();
    auto result = runHostServer(start, level);
    if (!result) {
      logf("host server: {}", result.error());
      hostSet([&](HostState& s) {
        s.Phase = "error";
        s.Error = result.error();
      });
    }
    std::lock_guard lock(proc().mu);
    // Last step of the task, after the mappings are gone; it releases a waiting start and
    // stopHostServerAndWait.
    proc().taskRunning = false;
    proc().changed.notify_all();
  }).detach();
  return {};
}

// Returns without waiting for the end. With no process yet, the flag alone stops the run at its
// next check; with no run at all, an error phase is cleared.
void stopHostServer() {
  platform::Pid pid = 0;
  int input = -1;
  {
    std::lock_guard lock(proc().mu);
    pid = proc().pid;
    input = proc().input;
    proc().stopRequested = true;
    if (input >= 0) platform::writeAll(input, "exit\n");
  }
  if (pid != 0) {
    const auto grace = hostHooks().stopGrace;
    std::thread([pid, grace] {
      std::unique_lock lock(proc().mu);
      // The wait gives up the lock, so clearProcess can come in. Comparing with this run's pid
      // ends the wait for a later process too.
      bool gone = proc().changed.wait_for(lock, grace, [&] { return proc().pid != pid; });
      if (!gone) {
        logf("host server: did not end within {} ms, killing it", grace.count());
        platform::killTree(pid);
      }
    }).detach();
    return;
  }
  hostSet([](HostState& s) {
    if (s.Phase == "error") s.Phase = "idle";
  });
}

// Returns at once when no task runs. With the default grace of 3 s the wait ends after 15 s at the
// latest, done or not.
void stopHostServerAndWait() {
  stopHostServer();
  std::unique_lock lock(proc().mu);
  // The grace time, the kill, and the router's two deletions (5 s each at most).
  proc().changed.wait_for(lock, hostHooks().stopGrace + std::chrono::seconds(12),
                          [] { return !proc().taskRunning; });
}

}  // namespace varnix
