#include "core/routes.hpp"

#include <memory>

#include "core/guard.hpp"
#include "core/lifecycle.hpp"
#include "core/router.hpp"
#include "core/settings_api.hpp"
#include "core/static_files.hpp"

namespace varnix {

Handler routes(const std::filesystem::path& devui) {
  auto router = std::make_shared<Router>();
  Router& r = *router;
  r.add("/", staticFiles(devui));
  r.add("/api/ping", handlePing);
  r.add("/api/focus", handleFocus);
  r.add("/api/quit", handleQuit);
  r.add("/api/status", handleStatus);
  r.add("/api/settings", handleSettings);
  r.add("/api/bye", handleBye);
  return [router](const Request& req, Response& res) { (*router)(req, res); };
}

Handler handlerChain(const std::filesystem::path& devui) { return withCORS(localGuard(routes(devui))); }

}  // namespace varnix
