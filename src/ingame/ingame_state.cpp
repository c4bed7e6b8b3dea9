/*
 * Follows the in-game menu by polling an event file, and keeps the result for the rest of the
 * launcher. ingameLoop calls ingameTick, which reads the file and lets takeEvent update the shared
 * state under ingameMu. takeEvent only reports which window actions are due; the tick starts them
 * on their own threads after the lock is released. Other threads read copies through
 * getIngameState or mark the menu closed.
 */
#include "ingame/ingame_state.hpp"

#include <chrono>
#include <mutex>
#include <thread>

#include "core/files.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/subsystems.hpp"
#include "ingame/bridge.hpp"
#include "ingame/links.hpp"
#include "launch/game_state.hpp"
#include "platform/pause_window.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

// The in-game lock: the state and the number of the last event taken.
std::mutex ingameMu;
IngameState state;       // guarded by ingameMu
double lastEvtSeq = -1;  // guarded by ingameMu

constexpr int64_t kFreshSeconds = 20;

bool statusOverlay(const IngameState& s) {
  const Json* ov = s.Status.find("overlay");
  return ov && ov->isBool() && ov->asBool();
}


// Window calls run apart from the loop, so a slow one does not hold up the next tick. The thread
// is detached and must own all it uses.
void inTask(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace

IngameState getIngameState() {
  std::lock_guard lock(ingameMu);
  return state;
}

void resetIngameState() {
  std::lock_guard lock(ingameMu);
  state = IngameState{};
  lastEvtSeq = -1;
}

void markMenuClosed() {
  std::lock_guard lock(ingameMu);
  state.MenuOpen = false;
}

bool overlayActive() {
  std::lock_guard lock(ingameMu);
  return statusOverlay(state);
}

EventActions takeEvent(IngameState& s, double& lastSeq, const Json& event, int64_t nowSec) {
  EventActions a;
  const Json* seqJ = event.find("seq");
  const Json* evtJ = event.find("evt");
  if (!event.isObject() || !seqJ || !seqJ->isNumber() || !evtJ || !evtJ->isString()) return a;
  const std::string& evt = evtJ->asString();
  if (evt == "none") return a;
  const double seq = seqJ->asDouble();
  // Any difference counts: a restarted script numbers its events from 1 again.
  if (seq == lastSeq) return a;
  a.taken = true;
  lastSeq = seq;
  s.Active = true;
  if (evt == "menu") ++s.MenuSeq;
  const Json* data = event.find("data");
  // An event without a data object clears the old status, which also makes statusOverlay false.
  s.Status = data && data->isObject() ? *data : Json();
  const Json* tJ = event.find("t");
  const double t = tJ && tJ->isNumber() ? tJ->asDouble() : 0;
  s.LastEvt = static_cast<int64_t>(t);
  // At second 1000 an event from 981 is fresh and one from 980 is not; a missing or zero time
  // counts as fresh. Old events still update the state but open no window or link.
  const bool fresh = t == 0 || static_cast<double>(nowSec) - t < kFreshSeconds;
  bool wasOpen = false;
  if (evt == "menu" && fresh) s.MenuOpen = true;
  if (evt == "closed") {
    // If markMenuClosed ran first, wasOpen is false, so the game's later "closed" does not trigger
    // the window change a second time.
    wasOpen = s.MenuOpen;
    s.MenuOpen = false;
  }
  // 8 is the length of "openurl:"; "openurl:steam" leaves "steam".
  if (fresh && evt.starts_with("openurl:")) a.openLink = evt.substr(8);
  // Read after the status was replaced above, so it describes this event and not the one before.
  const bool overlay = statusOverlay(s);
  a.closeToGame = evt == "closed" && wasOpen && !overlay;
  a.showMenuWindow = evt == "menu" && fresh && !overlay;
  return a;
}

IngameWindowOps& ingameWindowOps() {
  static IngameWindowOps ops{
      .gameIsForeground = platform::gameIsForeground,
      .showPauseWindow = platform::showPauseWindow,
      .hidePauseWindow = platform::hidePauseWindow,
      .pauseWindowReady = platform::pauseWindowReady,
      .showLauncherOverGame = platform::showLauncherOverGame,
      .hideLauncherToGame = platform::hideLauncherToGame,
      .openDefault = platform::openDefault,
  };
  return ops;
}

void hidePauseOrShowGame() {
  const IngameWindowOps& ops = ingameWindowOps();
  if (!ops.hidePauseWindow()) ops.hideLauncherToGame();
}

void ingameTick(int64_t n) {
  // The game state is read before the in-game lock is taken (lock order).
  const std::string phase = gamePhase();
  if (phase != "running" && phase != "starting") {
    std::lock_guard lock(ingameMu);
    if (state.Active || state.MenuOpen) {
      // lastEvtSeq is kept on purpose of the comparison in takeEvent: an event file left from the
      // ended game is not taken again at the next start.
      state = IngameState{};
    }
    return;
  }
  // Every eighth turn is about every 2 seconds. The overlay check below uses remainder 4, so the
  // two fall about a second apart.
  if (n % 8 == 0 && !getSettings().NoInGameMenu) writeAlive();
  if (n % 8 == 4) callSeam(subsystems().ensureOverlayFiles);

  const IngameWindowOps& ops = ingameWindowOps();
  bool menuOpen, overlay;
  {
    // Copies what is needed and lets go of the lock, so the window calls below never run while
    // holding it.
    std::lock_guard lock(ingameMu);
    menuOpen = state.MenuOpen;
    overlay = statusOverlay(state);
  }
  // Repeated about twice a second while the menu is open, so the pause window returns when the
  // game comes to the front over it.
  if (menuOpen && !overlay && n % 2 == 0 && ops.gameIsForeground()) ops.showPauseWindow();

  const std::string dir = ingameDir();
  if (dir.empty()) return;
  auto text = readFile(std::filesystem::path(dir) / "vrnx_evt.json");
  if (!text) return;
  auto event = Json::parse(*text);
  if (!event) return;  // half-written or damaged: next tick

  EventActions a;
  {
    std::lock_guard lock(ingameMu);
    // takeEvent compares seconds, hence the division.
    a = takeEvent(state, lastEvtSeq, *event, nowUnixMillis() / 1000);
  }
  if (!a.taken) return;
  if (!a.openLink.empty()) {
    // Unknown keys give no address and are ignored; text from the game is never opened as a link
    // itself.
    if (auto url = linkURL(a.openLink)) {
      inTask([url = *url] { ingameWindowOps().openDefault(url); });
    }
  }
  if (a.closeToGame) inTask(hidePauseOrShowGame);
  if (a.showMenuWindow) {
    logf("in-game menu requested (window)");
    inTask([] {
      const IngameWindowOps& o = ingameWindowOps();
      // If the pause window cannot be shown, the launcher itself comes up over the game.
      if (!o.showPauseWindow()) o.showLauncherOverGame();
    });
  }
}

void ingameLoop() {
  for (int64_t n = 1;; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ingameTick(n);
  }
}

}  // namespace varnix
