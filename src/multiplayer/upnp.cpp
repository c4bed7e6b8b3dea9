/*
 * Finds the home router, asks it to open or close a port, and looks up the machine's own
 * addresses. upnpFind collects search answers, reads each router's description until one offers a
 * usable service, and keeps that service in a process-wide cache guarded by a mutex. Callers hand
 * the service to the mapping, unmapping and external address calls, which all go through soap. The
 * texts are built and parsed by the functions of upnp_text, so this code handles sockets, time
 * limits and the cache. The LAN and public address lookups at the end need no router.
 */
#include "multiplayer/upnp.hpp"
#include "host_settings_build.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/outside_services.hpp"
#include "platform/platform.hpp"
#include "platform/system_info.hpp"
#include "platform/udp.hpp"

namespace varnix {

namespace {

constexpr std::chrono::seconds kDescriptionTimeout{4};
constexpr std::chrono::seconds kSoapTimeout{5};
constexpr std::chrono::seconds kEchoTimeout{6};
// 1 MiB for a description and, below, 64 KiB for a SOAP answer, so a device can't make the
// launcher hold an endless body.
constexpr int64_t kDescriptionMaxBytes = int64_t(1) << 20;
constexpr int64_t kSoapMaxBytes = int64_t(64) << 10;

// The service and the LAN address form one entry: both are written under the mutex, and the
// service counts only while the address still matches.
struct UpnpCache {
  std::mutex mu;
  std::optional<IgdService> service;
  std::string lanAddress;  // the machine's LAN address when the service was found
};
// A function-local static is built on first use, and the language makes that first use
// thread-safe.
UpnpCache& cache() {
  static UpnpCache c;
  return c;
}

// The launcher's own port: a router never gets the launcher to call itself.
int ownPort() {
  // A launcher address that can't be parsed gives 0, which equals no parsed port because
  // parseHttpUrl accepts 1 to 65535 only.
  auto url = parseHttpUrl(launcherURL());
  return url ? url->port : 0;
}

std::string trimmed(std::string s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Where the search goes: "239.255.255.250:1900" in the program; tests point
// it at loopback. A URL form ("https://127.0.0.1:9/") counts by its host and port.
std::optional<std::pair<std::string, int>> ssdpTarget() {
  std::string text = outsideServiceAddress("VRNX_SSDP");
  if (auto scheme = text.find("://"); scheme != std::string::npos) text = text.substr(scheme + 3);
  text = text.substr(0, text.find('/'));
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  // atoi returns 0 for text that isn't a number, so the range check below rejects that as well.
  int port = std::atoi(text.c_str() + colon + 1);
  if (port < 1 || port > 65535) return std::nullopt;
  return std::make_pair(text.substr(0, colon), port);
}

}  // namespace

std::vector<SsdpAnswer> ssdpDiscover(std::chrono::milliseconds listen) {
  std::vector<SsdpAnswer> found;
  auto target = ssdpTarget();
  if (!target) return found;
  auto socket = platform::UdpSocket::open();
  if (!socket) return found;
  // All searches leave through one socket before listening starts. A router that matches several
  // targets answers several times, which is why locations are compared below.
  for (const auto& st : kSsdpSearchTargets) socket->sendTo(target->first, target->second, ssdpSearchText(st));
  // One fixed end time for the whole loop; a steady trickle of answers doesn't extend the search.
  const auto deadline = std::chrono::steady_clock::now() + listen;
  while (auto d = socket->receive(deadline, 4096)) {
    for (auto& location : ssdpLocations(d->data)) {
      bool seen = false;
      for (const auto& f : found) seen = seen || f.location == location;
      // The first sender of a location stays tied to it, and findIGDService later compares the URL
      // with that address. The string is moved only after the comparisons are done.
      if (!seen) found.push_back({std::move(location), d->sender});
    }
  }
  return found;
}

std::expected<IgdService, std::string> findIGDService(const SsdpAnswer& answer) {
  // Has to come before the request, since the location is just text from a datagram.
  if (auto trusted = upnpUrlTrusted(answer.location, answer.sender, ownPort()); !trusted) {
    return std::unexpected("Router-Adresse übergangen: " + trusted.error());
  }
  HttpClientRequest req;
  req.url = answer.location;
  req.timeout = kDescriptionTimeout;
  req.connectTimeout = kDescriptionTimeout;
  req.followRedirects = false;  // a redirect could lead anywhere
  req.maxBody = kDescriptionMaxBytes;
  req.headers = {{"User-Agent", userAgent()}};
  auto res = httpRequest(req);
  if (!res) return std::unexpected(res.error());
  auto service = igdServiceFromDescription(res->body, answer.location);
  if (!service) return service;
  // The description can name another host through URLBase or an absolute control URL, so the
  // result is checked again before any SOAP request uses it.
  if (auto trusted = upnpUrlTrusted(service->ControlURL, answer.sender, ownPort()); !trusted) {
    return std::unexpected("Router-Adresse übergangen: " + trusted.error());
  }
  auto host = parseHttpUrl(answer.location);
  // Asks for the address on the route to this router, because a machine with several interfaces
  // must name the one the router can forward to. upnpMap sends it as the internal client.
  service->LocalIP = host ? platform::localAddressTowards(host->host, host->port) : "";
  return service;
}

std::expected<std::string, SoapFault> soap(const IgdService& service, const std::string& action,
                                           const std::string& argumentXml) {
  HttpClientRequest req;
  req.method = "POST";
  req.url = service.ControlURL;
  req.timeout = kSoapTimeout;
  req.connectTimeout = kSoapTimeout;
  req.followRedirects = false;
  req.maxBody = kSoapMaxBytes;
  req.headers = {{"Content-Type", "text/xml; charset=\"utf-8\""},
                 {"SOAPAction", soapActionHeader(service.ServiceType, action)},
                 {"User-Agent", userAgent()}};
  req.body = soapEnvelope(action, service.ServiceType, argumentXml);
  auto res = httpRequest(req);
  // Code 0 marks a transport failure, so it can't be mistaken for the router's 725.
  if (!res) return std::unexpected(SoapFault{res.error(), 0});
  return soapResult(res->status, res->body);
}

std::expected<IgdService, std::string> upnpFind(const std::string& lanAddress) {
  {
    // The lock covers only the cache check. The search takes seconds and runs unlocked, so two
    // callers may search at once, and the later success is the one kept.
    std::lock_guard lock(cache().mu);
    if (cache().service && cache().lanAddress == lanAddress) return *cache().service;
    if (cache().service) logf("upnp: LAN address changed ({} -> {}), searching the router again", cache().lanAddress,
                              lanAddress);
    // Cleared before the search, so a failed search leaves nothing behind and the next call tries
    // again.
    cache().service.reset();
  }
  auto answers = ssdpDiscover(std::chrono::seconds(3));
  if (answers.empty()) return std::unexpected(std::string("kein UPnP-Router gefunden"));
  // Only a starting value: with at least one answer it is replaced in the first round, and if all
  // fail the caller gets the last router's error.
  std::expected<IgdService, std::string> last = std::unexpected(std::string("kein UPnP-Router gefunden"));
  for (const auto& answer : answers) {
    last = findIGDService(answer);
    if (last) {
      std::lock_guard lock(cache().mu);
      cache().service = *last;
      cache().lanAddress = lanAddress;
      return last;
    }
    logf("upnp: {}: {}", answer.location, last.error());
  }
  return last;
}

// Makes the next upnpFind search again. Services already returned are copies and stay usable.
void upnpForget() {
  std::lock_guard lock(cache().mu);
  cache().service.reset();
  cache().lanAddress.clear();
}

// A refusal and an answer without the address both end as an empty string.
std::string upnpExternalIP(const IgdService& service) {
  auto answer = soap(service, "GetExternalIPAddress", "");
  return answer ? externalIPFromAnswer(*answer) : "";
}

// Asks for 3600 seconds first and repeats the request with lease 0 only on error 725. A returned 0
// is therefore a success that means a permanent mapping, not a failure.
std::expected<int, std::string> upnpMap(const IgdService& service, int port, const std::string& protocol,
                                        const std::string& description) {
  auto mapped = soap(service, "AddPortMapping",
                     addPortMappingArgs(port, protocol, service.LocalIP, description, kUpnpLeaseSeconds));
  if (mapped) return kUpnpLeaseSeconds;
  if (mapped.error().code != kSoapOnlyPermanentLeases) return std::unexpected(mapped.error().message);
  // This router keeps mappings until they are deleted: the host deletes it
  // on every way out.
  mapped = soap(service, "AddPortMapping", addPortMappingArgs(port, protocol, service.LocalIP, description, 0));
  if (mapped) return 0;
  return std::unexpected(mapped.error().message);
}

// A failed deletion is only logged, so the caller's shutdown carries on.
void upnpUnmap(const IgdService& service, int port, const std::string& protocol) {
  auto done = soap(service, "DeletePortMapping", deletePortMappingArgs(port, protocol));
  if (!done) logf("upnp: delete {} {}: {}", protocol, port, done.error().message);
}

std::string localIPv4() {
  // A variable that is set but empty counts as unset, and the built-in probe address is used.
  const std::string probe = platform::environmentValue("VRNX_ROUTE_PROBE").value_or("");
  return platform::localAddressTowards(!probe.empty() ? probe : VRNX_ROUTE_PROBE, 80);
}

// Tries the whitespace-separated services in order and returns the first IPv4 answer. Each may
// take up to six seconds, so the wait grows with the number that don't answer.
std::string publicIPv4() {
  std::istringstream services(outsideServiceAddress("VRNX_IP_ECHO"));
  std::string url;
  while (services >> url) {
    HttpClientRequest req;
    req.url = url;
    req.timeout = kEchoTimeout;
    req.connectTimeout = kEchoTimeout;
    req.httpsOnly = true;
    // Room for any IP address as text with a line break, but not for a web page.
    req.maxBody = 64;
    req.headers = {{"User-Agent", userAgent()}};
    auto res = httpRequest(req);
    if (!res) continue;
    std::string text = trimmed(res->body);
    // An IPv4 address (also in IPv4-mapped form) only; IPv6 answers ask the next.
    auto ip = platform::parseIPAddress(text);
    if (!ip) continue;
    if (!ip->v6) return text;
    if (text.rfind("::ffff:", 0) == 0 && platform::parseIPAddress(text.substr(7)) &&
        !platform::parseIPAddress(text.substr(7))->v6)
      return text.substr(7);
  }
  return "";
}

}  // namespace varnix
