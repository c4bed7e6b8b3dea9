#pragma once
// The texts of the router conversation (UPnP Internet Gateway Device): the
// SSDP search, the device description, the SOAP requests and their answers,
// and which addresses and URLs the launcher accepts from a router. No network
// here: the client in upnp.cpp sends and receives.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnix {

// The router's usable connection service.
struct IgdService {
  std::string ServiceType;  // contains "WANIPConnection" or "WANPPPConnection"
  std::string ControlURL;   // absolute URL the SOAP requests go to
  std::string LocalIP;      // this machine's IPv4 address towards the router; empty if unknown
};

// The four search targets, in the order they are asked for.
extern const std::vector<std::string> kSsdpSearchTargets;

// One M-SEARCH datagram for a search target.
std::string ssdpSearchText(std::string_view target);

// The LOCATION values of one SSDP answer (header name without regard to case).
std::vector<std::string> ssdpLocations(std::string_view answer);

// Walks a device description: the first WANIPConnection service with a
// control URL, else the first WANPPPConnection one, its control URL resolved
// against URLBase (when present) or the location. A syntax error ends the
// walk with what was read so far. The error is "kein WAN-Dienst" or a URL fault.
std::expected<IgdService, std::string> igdServiceFromDescription(std::string_view xml, const std::string& location);

// The SOAP 1.1 envelope and the SOAPAction header value (quotes included).
std::string soapEnvelope(std::string_view action, std::string_view serviceType, std::string_view argumentXml);
std::string soapActionHeader(std::string_view serviceType, std::string_view action);

// Arguments of AddPortMapping and DeletePortMapping. Values the router sends
// back or the user types never reach these: port, protocol, address and the
// launcher's own description only.
std::string addPortMappingArgs(int port, std::string_view protocol, std::string_view internalClient,
                               std::string_view description, int leaseSeconds);
std::string deletePortMappingArgs(int port, std::string_view protocol);

// A router's refusal: its errorDescription (or "Router antwortet mit %d") and
// its UPnP errorCode (0 when it gave none).
struct SoapFault {
  std::string message;
  int code = 0;
};
// The answer body for status 200, else the fault.
std::expected<std::string, SoapFault> soapResult(long status, std::string_view body);

// Error 725 (OnlyPermanentLeasesSupported): the router takes lease 0 only.
inline constexpr int kSoapOnlyPermanentLeases = 725;

// NewExternalIPAddress of a GetExternalIPAddress answer, trimmed; empty when missing.
std::string externalIPFromAnswer(std::string_view body);

// True unless the text is an IPv4 address that is reachable from the whole
// internet: IPv6 text, empty text, and every special-purpose range (private,
// loopback, link-local, carrier-grade NAT, "this network", documentation,
// benchmarking, multicast, reserved) are all private here.
bool isPrivateIPv4(std::string_view address);

// An http URL split into its parts; port 80 when it names none.
struct HttpUrl {
  std::string host;  // without brackets
  int port = 80;
  std::string path;  // from the first "/" on, "/" when empty (query kept)
};
std::optional<HttpUrl> parseHttpUrl(std::string_view url);

// `ref` made absolute against `base` (both http).
std::expected<std::string, std::string> resolveHttpUrl(std::string_view base, std::string_view ref);

// Whether a URL a router named may be fetched: plain http to the very
// address the SSDP answer came from, not a loopback address and not the
// launcher's own port. Anything else lets any device on the network steer
// the launcher's requests elsewhere. The error says why, for the log.
std::expected<void, std::string> upnpUrlTrusted(std::string_view url, std::string_view sender, int ownPort);

}  // namespace varnix
