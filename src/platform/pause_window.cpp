#include "platform/pause_window.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/pause_backend.hpp"
#include "platform/window_rules.hpp"

namespace varnix::platform {

namespace {

using namespace std::chrono_literals;

std::mutex pauseMutex;
WindowId pauseWindow = 0;  // the registered pause window; 0 when none

std::mutex hooksMutex;
PauseWindowHooks hooks;  // guarded by hooksMutex

std::atomic<uint64_t> keepGeneration{0};
std::atomic<bool> opening{false};

constexpr auto kKeepAbovePeriod = 150ms;
constexpr auto kOpenLimit = 20s;
constexpr auto kCaptureLimit = 1500ms;

PauseWindowHooks currentHooks() {
  std::lock_guard lock(hooksMutex);
  return hooks;
}

WindowId registeredPauseWindow() {
  std::lock_guard lock(pauseMutex);
  return pauseWindow;
}

WindowId findPauseWindow() {
  for (const auto& info : listAllWindows()) {
    if (info.title == kPauseWindowTitle && isBrowserWindow(info)) return info.hwnd;
  }
  return 0;
}

// Opens the pause window and registers it, hidden. Only one opening runs;
// a call while another opens answers false at once.
bool openPauseWindow() {
  const PauseWindowHooks h = currentHooks();
  if (!h.open || opening.exchange(true)) return false;
  struct Done {
    ~Done() { opening.store(false); }
  } done;
  WindowId w = findPauseWindow();  // one left by an earlier run is taken over
  if (w == 0) {
    if (!h.open()) return false;
    for (auto end = std::chrono::steady_clock::now() + kOpenLimit; w == 0 && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(100ms);
      w = findPauseWindow();
    }
  }
  if (w == 0) return false;
  setWindowUndecorated(w);
  hideWindow(w);
  // The game repaints what the new window covered before the backdrop is taken.
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(pauseMutex);
  pauseWindow = w;
  return true;
}

void replaceLater(WindowId pause, int x, int y, int w, int h) {
  for (auto wait : {120ms, 400ms}) {
    std::this_thread::sleep_for(wait);
    if (!windowVisible(pause)) return;
    placePauseWindow(pause, x, y, w, h);
  }
}

bool sameRect(const std::optional<rect>& a, const rect& b) {
  return a && a->L == b.L && a->T == b.T && a->R == b.R && a->B == b.B;
}

}  // namespace

void setPauseWindowHooks(PauseWindowHooks h) {
  std::lock_guard lock(hooksMutex);
  hooks = std::move(h);
}

bool pauseWindowReady() {
  std::lock_guard lock(pauseMutex);
  if (pauseWindow == 0) return false;
  if (windowExists(pauseWindow)) return true;
  pauseWindow = 0;
  return false;
}

bool pauseVisible() {
  const WindowId w = registeredPauseWindow();
  return w != 0 && windowVisible(w);
}

PauseInsets pauseInsets(WindowId pause) {
  // The browser draws its own title bar inside its window here, so the
  // content is found from the window's frame and what the page reported.
  const auto outer = windowRect(pause);
  const auto client = windowClientRect(pause);
  PauseFrame frame;
  if (outer && client) {
    frame = pauseFrameOf(*outer, client->R - client->L, client->B - client->T, client->L, client->T);
  }
  const PauseWindowHooks h = currentHooks();
  const PausePageMetrics m = h.metrics ? h.metrics() : PausePageMetrics{};
  return insetsFromFrame(frame, m);
}

void placePauseWindow(WindowId pause, int x, int y, int w, int h) {
  PauseInsets in = pauseInsets(pause);
  const rect wanted{x - in.left, y - in.top, x + w + in.right, y + h + in.bottom};
  if (!sameRect(windowClientRect(pause), wanted)) {
    moveResizeWindow(pause, wanted.L, wanted.T, wanted.R - wanted.L, wanted.B - wanted.T);
  }
  cutWindowTo(pause, in.left, in.top, w, h);
}

void capturePauseBackground(int x, int y, int w, int h) {
  if (w < 1 || h < 1) return;
  const PauseWindowHooks hk = currentHooks();
  if (!hk.backdrop) return;
  // The capture runs on its own thread; a display that does not answer in
  // time leaves the last picture in place.
  auto task = std::make_shared<std::packaged_task<std::optional<ScreenPixels>()>>(
      [=] { return captureScreenArea(rect{x, y, x + w, y + h}); });
  auto result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (result.wait_for(kCaptureLimit) != std::future_status::ready) return;
  auto pixels = result.get();
  if (pixels) hk.backdrop(pixels->rgba.data(), pixels->width, pixels->height);
}

void keepPauseAboveGame(WindowId pause, WindowId game) {
  const uint64_t mine = ++keepGeneration;
  if (game == 0) return;
  while (keepGeneration.load() == mine) {
    std::this_thread::sleep_for(kKeepAbovePeriod);
    if (keepGeneration.load() != mine || !windowVisible(pause)) return;
    const WindowId front = foregroundWindow();
    if (front == game) {
      raiseWithoutFocus(pause);
    } else if (front != 0 && front != pause) {
      // Another program has the focus: a panel kept above everything would cover it.
      hideWindow(pause);
      return;
    }
  }
}

bool showPauseWindow() {
  if (!pauseWindowReady() && !openPauseWindow()) return false;
  const WindowId pause = registeredPauseWindow();
  if (pause == 0) return false;
  const auto games = gameWindows();
  const WindowId game = games.empty() ? 0 : games.front().hwnd;
  const rect area = pauseTargetArea(game ? windowClientRect(game) : std::nullopt, screenSize());
  const double scale = windowScale(pause);
  const bool wasVisible = windowVisible(pause);
  const int w = pausePanelWidth(area.R - area.L, scale);
  const int h = area.B - area.T;
  if (!wasVisible) capturePauseBackground(area.L, area.T, w, h);
  setWindowOwner(pause, game);
  if (!wasVisible) showWindow(pause);
  placePauseWindow(pause, area.L, area.T, w, h);
  forceForeground(pause, true);
  std::thread(keepPauseAboveGame, pause, game).detach();
  std::thread(replaceLater, pause, area.L, area.T, w, h).detach();
  return true;
}

bool hidePauseWindow() {
  if (!pauseWindowReady()) return false;
  ++keepGeneration;
  hideWindow(registeredPauseWindow());
  for (const auto& g : gameWindows()) forceForeground(g.hwnd, false);
  return true;
}

void closePauseWindow() {
  ++keepGeneration;
  WindowId w = 0;
  {
    std::lock_guard lock(pauseMutex);
    w = std::exchange(pauseWindow, 0);
  }
  if (w == 0) w = findPauseWindow();
  if (w != 0) closeWindow(w);
}

}  // namespace varnix::platform
