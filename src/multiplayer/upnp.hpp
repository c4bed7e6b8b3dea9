#pragma once
// Asking the home router to forward the game port (UPnP IGD over SSDP, XML
// and SOAP) and finding the addresses friends use: the LAN address, the
// router's external address and the public address the internet sees.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "multiplayer/upnp_text.hpp"

namespace varnix {

// One SSDP answer's LOCATION and the address the answer came from.
struct SsdpAnswer {
  std::string location;
  std::string sender;
};

// Searches for routers for `listen`; distinct locations in arrival order.
std::vector<SsdpAnswer> ssdpDiscover(std::chrono::milliseconds listen);

// Fetches and walks one router's description. The location and the control
// URL are followed only when they point at the answer's sender (see
// upnpUrlTrusted); the error says why otherwise.
std::expected<IgdService, std::string> findIGDService(const SsdpAnswer& answer);

// One SOAP request to the service; the answer body or the router's refusal.
std::expected<std::string, SoapFault> soap(const IgdService& service, const std::string& action,
                                           const std::string& argumentXml);

// The cached service, or a new search. A cached service found while the
// machine had another LAN address is forgotten and searched again, so a
// mapping never points at an old address.
std::expected<IgdService, std::string> upnpFind(const std::string& lanAddress);
void upnpForget();

std::string upnpExternalIP(const IgdService& service);

// The lease each mapping asks for; the host renews it while the server runs.
inline constexpr int kUpnpLeaseSeconds = 3600;
// Maps the port to this machine for a lease; a router that takes permanent
// mappings only (error 725) gets lease 0. The lease granted, or the error.
std::expected<int, std::string> upnpMap(const IgdService& service, int port, const std::string& protocol,
                                        const std::string& description);
void upnpUnmap(const IgdService& service, int port, const std::string& protocol);

// This machine's IPv4 address on its default route; empty when none. Nothing
// is sent: a UDP socket is only connected so the system picks the route.
std::string localIPv4();
// The public address as the address-echo services see it; empty when none answers.
std::string publicIPv4();

}  // namespace varnix
