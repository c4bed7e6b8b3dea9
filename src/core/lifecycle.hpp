#pragma once
// The process's liveness: heartbeat, goodbye, the quit queue, the browser
// window and the watchdog that ends the launcher when its window is gone.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.hpp"
#include "platform/platform.hpp"

namespace varnix {

inline constexpr int kDefaultPort = 47821;

// Unix seconds of the last heartbeat; Unix milliseconds of the last goodbye (0: none).
extern std::atomic<int64_t> lastPing;
extern std::atomic<int64_t> byeAt;

// Every quit request is a non-blocking send; only the first is acted on.
void requestQuit();
void waitForQuit();

// "http://" + the listener's address + "/"; written once before serving.
const std::string& launcherURL();
void setLauncherURL(std::string url);

void handlePing(const Request& req, Response& res);
void handleBye(const Request& req, Response& res);
void handleQuit(const Request& req, Response& res);
void handleFocus(const Request& req, Response& res);

enum class WatchdogVerdict { KeepRunning, WindowClosed, NoHeartbeat };
// One look of the watchdog. The heartbeat limit is 45 s while the game is
// starting or running, else 20 s; a goodbye not followed by a ping ends the
// launcher 1.5 s after it, unless another copy of the page is still alive.
WatchdogVerdict watchdogCheck(int64_t nowMs, int64_t lastPingSec, int64_t byeAtMs, std::string_view gamePhase,
                              bool anotherPageAlive = false);

// Each load of a page pings and says goodbye with an id of its own ("page"
// in the query), so a copy of the page that a foreign site opened in a popup
// cannot end the launcher while its window still lives. A page counts as
// alive while its last ping is at most one heartbeat interval (5 s, plus 2 s
// for a busy machine) old.
inline constexpr int64_t kPageAliveMs = 7000;
void notePagePing(std::string_view page, int64_t nowMs);
void notePageBye(std::string_view page);
// Whether a page other than the one that said the last goodbye pinged lately.
bool anotherPageAlive(int64_t nowMs);
// Background task: looks every 2 s until it sends a quit request.
void watchdog(bool nobrowser);

// The browser's arguments for the launcher window (the launcher's 19, then
// what the platform needs).
std::vector<std::string> browserArgs(const std::string& url, const std::filesystem::path& profileDir,
                                     platform::ScreenSize screen);
// Opens the launcher window in an app-mode browser, else the default browser.
void openWindow(const std::string& url);
// The browser window's process, 0 when none.
platform::Pid browserProcess();

int64_t nowUnixMillis();

}  // namespace varnix
