/*
 * Decides how long the launcher stays alive. Pages report through handlePing and handleBye, which
 * update the page table and two atomic times; the watchdog thread reads these every two seconds
 * and asks for the end when the window is closed or silent. The watchdog, handleQuit and the
 * thread waiting on the browser all go through requestQuit, which releases the thread blocked in
 * waitForQuit. openWindow starts the browser and keeps its process id for the shutdown.
 */
#include "core/lifecycle.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <unordered_map>
#include <mutex>
#include <thread>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/subsystems.hpp"

namespace varnix {

// Unix time in seconds, whereas byeAt is in milliseconds and 0 while no goodbye is pending, so
// comparing them needs a conversion.
std::atomic<int64_t> lastPing{0};
std::atomic<int64_t> byeAt{0};

namespace {

std::mutex quitMutex;
std::condition_variable quitSignal;
// Stays true once set, so a request made before waitForQuit is reached is not lost.
bool quitRequested = false;

// Has no lock, so it must be set before other threads read it; runLauncher does this before it
// starts the server.
std::string theLauncherURL;

// The pages that pinged lately, by id, and the id of the last goodbye.
std::mutex pagesMutex;
std::unordered_map<std::string, int64_t> pagePings;
std::string byePage;
constexpr size_t kMaxPageIds = 64;
constexpr size_t kMaxPageIdLength = 64;

// An id over 64 bytes is replaced by the empty one, so pages with such ids share a single table
// entry.
std::string pageIdOf(const Request& req) {
  std::string id = req.param("page");
  return id.size() <= kMaxPageIdLength ? id : std::string();
}
std::atomic<platform::Pid> theBrowserProcess{0};

void answerOk(Response& res) {
  res.status = 200;
  res.headers.set("Content-Type", "text/plain; charset=utf-8");
  res.body = "ok";
}

}  // namespace

int64_t nowUnixMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void requestQuit() {
  std::lock_guard lock(quitMutex);
  quitRequested = true;
  quitSignal.notify_all();
}

void waitForQuit() {
  std::unique_lock lock(quitMutex);
  quitSignal.wait(lock, [] { return quitRequested; });
}

const std::string& launcherURL() { return theLauncherURL; }
void setLauncherURL(std::string url) { theLauncherURL = std::move(url); }

platform::Pid browserProcess() { return theBrowserProcess; }

void notePagePing(std::string_view page, int64_t nowMs) {
  std::lock_guard lock(pagesMutex);
  // Ids of pages long gone are forgotten; the table never grows beyond a few.
  std::erase_if(pagePings, [&](const auto& kv) { return nowMs - kv.second > 60'000; });
  // A new id at the limit pushes out the one that has been silent longest. A known id only gets a
  // new time and displaces nobody.
  if (pagePings.size() >= kMaxPageIds && !pagePings.contains(std::string(page))) {
    auto oldest = std::min_element(pagePings.begin(), pagePings.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    pagePings.erase(oldest);
  }
  pagePings[std::string(page)] = nowMs;
}

void notePageBye(std::string_view page) {
  std::lock_guard lock(pagesMutex);
  byePage = page;
}

// The page that said goodbye last is left out even if it pinged a moment ago. Closing one of two
// windows therefore does not end the launcher while the other still pings.
bool anotherPageAlive(int64_t nowMs) {
  std::lock_guard lock(pagesMutex);
  return std::any_of(pagePings.begin(), pagePings.end(),
                     [&](const auto& kv) { return kv.first != byePage && nowMs - kv.second <= kPageAliveMs; });
}

void handlePing(const Request& req, Response& res) {
  const int64_t now = nowUnixMillis();
  notePagePing(pageIdOf(req), now);
  lastPing = now / 1000;
  // A ping withdraws a pending goodbye, as when a page is reloaded and reports again before the
  // watchdog acts.
  byeAt = 0;
  answerOk(res);
}

void handleBye(const Request& req, Response& res) {
  notePageBye(pageIdOf(req));
  byeAt = nowUnixMillis();
  res.status = 204;
}

void handleQuit(const Request&, Response& res) {
  // The delay gives the answer time to go out, since the shutdown that follows ends the process
  // and the server with it.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    requestQuit();
  }).detach();
  answerOk(res);
}

void handleFocus(const Request&, Response& res) {
  platform::showLauncherFront();
  answerOk(res);
}

WatchdogVerdict watchdogCheck(int64_t nowMs, int64_t lastPingSec, int64_t byeAtMs, std::string_view gamePhase,
                              bool anotherPageAlive) {
  // With a goodbye at 10000 ms and the last ping at second 9, the verdict falls from 11501 ms on.
  // A last ping in second 10 fails the strict comparison and leaves the decision to the heartbeat
  // limit.
  if (byeAtMs >= 1 && nowMs - byeAtMs > 1500 && lastPingSec < byeAtMs / 1000 && !anotherPageAlive) {
    return WatchdogVerdict::WindowClosed;
  }
  // After a ping at second 100 an idle launcher is kept through 120000 ms and given up at 120001;
  // with a game starting or running it is kept through 145000.
  const int64_t limitMs = (gamePhase == "running" || gamePhase == "starting") ? 45000 : 20000;
  if (nowMs - lastPingSec * 1000 > limitMs) return WatchdogVerdict::NoHeartbeat;
  return WatchdogVerdict::KeepRunning;
}

void watchdog(bool nobrowser) {
  // Without a window of its own the launcher may have no page that pings, so silence must not end
  // it.
  if (nobrowser) return;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto& phaseOf = subsystems().gamePhase;
    const std::string phase = phaseOf ? phaseOf() : "idle";
    const int64_t now = nowUnixMillis();
    // continue goes back to the loop, while break only leaves the switch and so reaches
    // requestQuit. runLauncher sets lastPing before starting this thread, because its initial 0
    // would count as a missed heartbeat at once.
    switch (watchdogCheck(now, lastPing, byeAt, phase, anotherPageAlive(now))) {
      case WatchdogVerdict::KeepRunning: continue;
      case WatchdogVerdict::WindowClosed: logLine("window closed (bye)"); break;
      case WatchdogVerdict::NoHeartbeat: logLine("no heartbeat, exiting"); break;
    }
    requestQuit();
    return;
  }
}

std::vector<std::string> browserArgs(const std::string& url, const std::filesystem::path& profileDir,
                                     platform::ScreenSize screen) {
  if (screen.width < 1 || screen.height < 1) screen = {1480, 900};
  // The switches against throttling and backgrounding keep page timers running when the window is
  // covered. Slowed timers could delay the pings past the watchdog's limit.
  std::vector<std::string> args = {
      "--app=" + url,
      "--user-data-dir=" + profileDir.string(),
      "--window-size=" + std::to_string(screen.width) + "," + std::to_string(screen.height),
      "--window-position=0,0",
      "--start-maximized",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msImplicitSignin,msEdgeTranslate,"
      "msShowFirstRunExperience,IntensiveWakeUpThrottling,msEdgeStartupBoost",
      "--disable-background-mode",
      "--disable-extensions",
      "--disable-session-crashed-bubble",
      "--hide-crash-restore-bubble",
      "--autoplay-policy=no-user-gesture-required",
      "--enable-features=WebGLDraftExtensions",
      "--ignore-gpu-blocklist",
  };
  for (auto& extra : platform::browserPlatformArgs()) args.push_back(std::move(extra));
  return args;
}

// On both fallback paths the browser process id stays 0, so shutdown has nothing to kill and only
// pings and goodbyes tell whether the page is still there.
void openWindow(const std::string& url) {
  const auto browser = platform::findBrowser();
  if (browser.empty()) {
    logLine("window: no Chromium-family browser found, opening the default browser");
    platform::openDefault(url);
    return;
  }
  auto child = platform::spawn({.program = browser,
                                .args = browserArgs(url, dataRoot() / "webview", platform::screenSize()),
                                .tiedToLauncher = true,
                                .discardOutput = true});
  if (!child) {
    logf("window: {}", child.error());
    platform::openDefault(url);
    return;
  }
  const platform::Pid pid = child->pid;
  theBrowserProcess = pid;
  platform::addToKillJob(pid);
  std::thread(platform::maximizeLauncherSoon).detach();
  // The id is captured by value because this thread outlives the call. The steady clock keeps the
  // measured time right if the system time is changed meanwhile.
  std::thread([pid] {
    const auto started = std::chrono::steady_clock::now();
    platform::waitChild(pid);
    // A browser that hands the window to an already running instance exits
    // at once; only a window that was really open ends the launcher.
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(8)) {
      logLine("window closed");
      requestQuit();
    }
  }).detach();
}

}  // namespace varnix
