#include "core/guard.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/platform.hpp"

namespace varnix {

namespace {

constexpr std::array<std::string_view, 8> kLocalOriginPaths = {
    "/api/settings", "/api/levels", "/api/vehicles", "/api/ingame",
    "/api/levelimg", "/api/vehimg", "/api/pausebg",  "/api/gamestate"};

constexpr std::array<std::string_view, 6> kCrossSiteImagePaths = {
    "/api/levelimg", "/api/vehimg", "/api/modicon", "/api/minimapimg", "/api/spawnimg", "/api/pausebg"};

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The game's pages: origins "local://…"; "null" comes from sandboxed frames
// of any web site and earns nothing beyond the picture paths.
bool isGameOrigin(std::string_view origin) { return origin.starts_with("local://"); }

bool readOnly(const Request& req) { return req.method == "GET" || req.method == "HEAD"; }

}  // namespace

bool isLocalOriginPath(std::string_view path) {
  return std::find(kLocalOriginPaths.begin(), kLocalOriginPaths.end(), path) != kLocalOriginPaths.end();
}

bool isCrossSiteImagePath(std::string_view path) {
  return std::find(kCrossSiteImagePaths.begin(), kCrossSiteImagePaths.end(), path) != kCrossSiteImagePaths.end();
}

bool hostAllowed(std::string_view host) {
  if (host.empty()) return true;
  std::string h(host);
  // Split off the port, as a host:port pair; a text without a port is taken whole.
  if (!h.empty() && h.front() == '[') {
    if (auto close = h.find(']'); close != std::string::npos) {
      std::string rest = h.substr(close + 1);
      if (rest.empty() || rest.front() == ':') h = h.substr(0, close + 1);
    }
  } else if (auto colon = h.rfind(':'); colon != std::string::npos && h.find(':') == colon) {
    h = h.substr(0, colon);
  }
  if (h.starts_with('[')) h.erase(0, 1);
  if (h.ends_with(']')) h.pop_back();
  if (iequals(h, "localhost")) return true;
  // An address literal only when it is a loopback one: a page can send
  // "0.0.0.0" or a network address without any Origin header at all.
  auto ip = platform::parseIPAddress(h);
  return ip && ip->loopback();
}

bool sameOriginRequest(const Request& req) {
  if (req.headers.has("Origin")) return req.header("Origin") == "http://" + req.header("Host");
  const std::string site = req.header("Sec-Fetch-Site");
  return site.empty() || site == "same-origin" || site == "none";
}

Handler localGuard(Handler next) {
  return [next = std::move(next)](const Request& req, Response& res) {
    if (!hostAllowed(req.header("Host"))) return writeForbidden(res);
    if (!req.path.starts_with("/api/") || sameOriginRequest(req)) return next(req, res);
    const bool hasOrigin = req.headers.has("Origin");
    const std::string origin = req.header("Origin");
    if (isGameOrigin(origin) && readOnly(req) && isLocalOriginPath(req.path)) return next(req, res);
    // No Origin, or the opaque "null" one: only the pictures, only for reading.
    if ((!hasOrigin || origin == "null") && readOnly(req) && isCrossSiteImagePath(req.path)) return next(req, res);
    writeForbidden(res);
  };
}

Handler withPageProtection(Handler next) {
  return [next = std::move(next)](const Request& req, Response& res) {
    next(req, res);
    // No site may show the launcher's pages in a frame of its own, and no
    // answer is read as anything but its declared type.
    res.headers.set("Content-Security-Policy", "frame-ancestors 'none'");
    res.headers.set("X-Frame-Options", "DENY");
    res.headers.set("X-Content-Type-Options", "nosniff");
  };
}

Handler withCORS(Handler next) {
  return [next = std::move(next)](const Request& req, Response& res) {
    const std::string origin = req.header("Origin");
    if (isGameOrigin(origin) || origin == "null") {
      res.headers.set("Access-Control-Allow-Origin", origin);
      res.headers.set("Access-Control-Allow-Methods", "GET, OPTIONS");
      res.headers.set("Access-Control-Allow-Headers", "Content-Type");
      res.headers.set("Vary", "Origin");
      if (req.method == "OPTIONS") {
        res.status = 204;
        return;
      }
    }
    next(req, res);
  };
}

}  // namespace varnix

