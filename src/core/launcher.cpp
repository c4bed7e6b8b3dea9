#include "core/launcher.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "catalogue/archive.hpp"
#include "core/flags.hpp"
#include "core/http_client.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/routes.hpp"
#include "core/server.hpp"
#include "core/settings.hpp"
#include "core/start_args.hpp"
#include "core/static_files.hpp"
#include "core/subsystems.hpp"
#include "core/ui_source.hpp"
#include "core/wiring.hpp"
#include "platform/exit_now.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

// Asks a launcher already running on the default port to bring its window
// forward. Only its exact answer counts: another program on the port does
// not keep this one from starting.
bool handOverToRunningInstance() {
  auto res = httpRequest({.method = "POST",
                          .url = "http://127.0.0.1:" + std::to_string(kDefaultPort) + "/api/focus",
                          .headers = {{"Content-Type", "text/plain"}},
                          .timeout = std::chrono::milliseconds(800),
                          .followRedirects = false});
  return res && res->status == 200 && res->body == "ok";
}

void startupTask() {
  const auto& s = subsystems();
  callSeam(s.loadCatalogue);
  callSeam(s.installOverlayFiles);
  callSeam(s.installMenuLoader);
  if (!platform::gameWindowVisible()) {
    callSeam(s.clearLaunchMarker);
  } else if (s.launchMarkerFresh && s.launchMarkerFresh()) {
    // A game started by an earlier launcher run keeps being tracked.
    callSeam(s.adoptRunningGame);
  }
}

[[noreturn]] void shutdown() {
  const auto& s = subsystems();
  callSeam(s.stopHostServer);
  callSeam(s.stopBeamMPBridge);
  callSeam(s.closePauseWindow);
  platform::closeLauncherWindows();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (platform::Pid pid = browserProcess(); pid > 0) {
    platform::killTree(pid);
    platform::killProcess(pid);
  }
  logLine("bye");
  // The game, if running, is left running; the server simply ends with us.
  platform::exitNow(0);
}

}  // namespace

int runLauncher(const std::string& program, const std::vector<std::string>& args) {
  auto flags = parseFlags(args);
  if (!flags) {
    std::fprintf(stderr, "%s\n%s", flags.error().c_str(), flagUsage(program).c_str());
    return 2;
  }
  if (flags->help) {
    std::fprintf(stderr, "%s", flagUsage(program).c_str());
    return 0;
  }
  std::optional<ListenAddress> requested;
  if (!flags->addr.empty()) {
    auto parsed = parseListenAddress(flags->addr);
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().c_str());
      return 2;
    }
    // The API has no login: it must never be reachable from a network.
    if (!isLoopbackHost(parsed->host)) {
      std::fprintf(stderr,
                   "Die Adresse \"%s\" ist nicht erlaubt: der Launcher lauscht nur auf dem eigenen Rechner "
                   "(127.0.0.1, ::1 oder localhost).\n",
                   flags->addr.c_str());
      return 2;
    }
    requested = *parsed;
  }

  setStartArguments(args);
  platform::initProcess();
  startArchiveSweeper();
  loadSettings();
  platform::initKillJob();
  wireSubsystems();
  if (flags->afterUpdate > 0) callSeam(subsystems().cleanupAfterUpdate, flags->afterUpdate);

  registerContentType(".otf", "font/otf");
  registerContentType(".ttf", "font/ttf");
  registerContentType(".js", "text/javascript");

  if (!requested && handOverToRunningInstance()) return 0;

  if (!openLogFile(dataRoot() / "launcher.log")) logLine("log: cannot open launcher.log, logging to standard error only");
  callSeam(subsystems().perfRestoreAtStartup);

  setUiSourceFolder(flags->devui);
  static HttpServer server(handlerChain(flags->devui));
  const ListenAddress address = requested.value_or(ListenAddress{"127.0.0.1", kDefaultPort});
  auto bound = server.bind(address);
  // After an update the previous launcher may still be closing its socket on
  // this address; the pages and the window expect the same one.
  for (int attempt = 0; !bound && flags->afterUpdate > 0 && attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bound = server.bind(address);
  }
  if (!bound) {
    logf("{}; trying a free port", bound.error());
    bound = server.bind({"127.0.0.1", 0});
  }
  if (!bound) {
    logLine(bound.error());
    return 1;
  }
  setLauncherURL("http://" + *bound + "/");
  logLine("listening on " + launcherURL());

  std::thread(startupTask).detach();
  if (subsystems().onlineHeartbeat) std::thread(subsystems().onlineHeartbeat).detach();
  server.start();
  if (!flags->nobrowser) openWindow(launcherURL());
  lastPing = nowUnixMillis() / 1000;
  std::thread(watchdog, flags->nobrowser).detach();
  if (subsystems().ingameLoop) std::thread(subsystems().ingameLoop).detach();

  waitForQuit();
  shutdown();
}

}  // namespace varnix
