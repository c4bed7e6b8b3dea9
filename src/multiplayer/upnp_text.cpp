/*
 * Writes and reads the texts of the router conversation without touching the network. A search
 * text goes out, the answers yield locations, and the description behind a location is walked with
 * expat to pick one service and make its control URL absolute. The SOAP functions then build
 * requests for that service and turn the replies into a body or a fault. The expat handlers share
 * one DescriptionWalk that lives for a single parse, so no conversation state is kept between
 * calls. Both URL resolution and the check on router URLs rest on parseHttpUrl.
 */
#include "multiplayer/upnp_text.hpp"

#include <expat.h>
#include <fmt/format.h>
#include <re2/re2.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/platform.hpp"

namespace varnix {

namespace {

// Returns a view into the caller's text, which must outlive it. The casts matter because isspace
// is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Comparing the lengths first keeps the index valid for both views.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The description walk: a stack of local element names and the service
// being read.
struct DescriptionWalk {
  // Outermost element first; the last entry is the one that pending text belongs to.
  std::vector<std::string> open;
  std::string text;  // character data of the innermost element so far
  // Read wherever it appears in the document, so it is applied only once the walk is over.
  std::string urlBase;
  std::string serviceType;
  std::string controlURL;
  // Kept in document order, which is what makes "first" meaningful when one is chosen.
  std::vector<std::pair<std::string, std::string>> candidates;  // type, control URL
  // Lets onStart stop the parse, as expat hands a handler only the user data.
  XML_Parser parser = nullptr;
  size_t depthLimit = 256;
};

// A tag such as "u:controlURL" becomes "controlURL", so descriptions match with or without
// prefixes.
std::string localName(const XML_Char* name) {
  std::string_view n(name);
  // expat without namespace processing hands "prefix:name".
  auto colon = n.rfind(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// Credits the collected text to the innermost open element. It has to run before the stack changes
// at a start or end tag, or the text would go to the wrong element.
void flushText(DescriptionWalk& w) {
  if (w.open.empty()) return;
  std::string value(trim(w.text));
  w.text.clear();
  // Line breaks and indentation between tags end here, so they can't overwrite a value already
  // read.
  if (value.empty()) return;
  const std::string& inner = w.open.back();
  if (inner == "URLBase") w.urlBase = value;
  else if (inner == "controlURL") w.controlURL = value;
  else if (inner == "serviceType") w.serviceType = value;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
  auto& w = *static_cast<DescriptionWalk*>(data);
  flushText(w);
  // With 256 elements open, the next start tag ends the parse for good; XML_FALSE means it can't
  // be resumed. This bounds the stack whatever the document contains.
  if (w.open.size() >= w.depthLimit) {
    XML_StopParser(w.parser, XML_FALSE);
    return;
  }
  w.open.push_back(localName(name));
  // Starts each service empty, so one without a control URL can't inherit the URL of the service
  // before it.
  if (w.open.back() == "service") {
    w.serviceType.clear();
    w.controlURL.clear();
  }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& w = *static_cast<DescriptionWalk*>(data);
  flushText(w);
  if (w.open.empty()) return;
  // Decided at the end tag because type and URL may come in either order inside the service.
  if (w.open.back() == "service" && !w.controlURL.empty() &&
      (w.serviceType.find("WANIPConnection") != std::string::npos ||
       w.serviceType.find("WANPPPConnection") != std::string::npos)) {
    w.candidates.emplace_back(w.serviceType, w.controlURL);
  }
  w.open.pop_back();
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto& w = *static_cast<DescriptionWalk*>(data);
  // expat may deliver one text in several pieces without a terminator, hence appending by length.
  // The limit is tested before the append, so the text can pass 8192 by at most one piece.
  if (w.text.size() < 8192) w.text.append(s, static_cast<size_t>(len));
}

std::optional<uint32_t> ipv4Number(std::string_view text) {
  auto ip = platform::parseIPAddress(std::string(text));
  if (!ip) return std::nullopt;
  const unsigned char* b = ip->bytes;
  if (ip->v6) {
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(b, kMapped, 12) != 0) return std::nullopt;
    b += 12;
  }
  // Widened before shifting, since a first byte of 128 or more shifted by 24 would not fit a
  // signed int.
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

}  // namespace

const std::vector<std::string> kSsdpSearchTargets = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};

// MX: 2 lets devices spread their answers over two seconds, which fits the three seconds upnpFind
// listens. The empty line at the end closes the request.
std::string ssdpSearchText(std::string_view target) {
  return fmt::format(
      "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: {}\r\n\r\n", target);
}

std::vector<std::string> ssdpLocations(std::string_view answer) {
  std::vector<std::string> out;
  while (!answer.empty()) {
    // A last line without a line break is read too: the remainder then becomes empty and the loop
    // ends.
    auto end = answer.find("\r\n");
    std::string_view line = answer.substr(0, end);
    answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    if (!equalsNoCase(trim(line.substr(0, colon)), "location")) continue;
    std::string value(trim(line.substr(colon + 1)));
    if (!value.empty()) out.push_back(std::move(value));
  }
  return out;
}

std::expected<IgdService, std::string> igdServiceFromDescription(std::string_view xml, const std::string& location) {
  DescriptionWalk walk;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return std::unexpected(std::string("kein WAN-Dienst"));
  walk.parser = parser;
  // The handlers get a pointer to the local walk, which stays valid because parsing ends and the
  // parser is freed before this function returns.
  XML_SetUserData(parser, &walk);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  // A syntax error just ends the walk: what was read so far still counts.
  XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  XML_ParserFree(parser);

  if (walk.candidates.empty()) return std::unexpected(std::string("kein WAN-Dienst"));
  // Starts with the first candidate and lets the first WANIPConnection replace it. A PPP service
  // listed before an IP one loses; a PPP service alone is kept.
  auto chosen = walk.candidates.front();
  for (const auto& c : walk.candidates) {
    if (c.first.find("WANIPConnection") != std::string::npos) {
      chosen = c;
      break;
    }
  }
  auto control = resolveHttpUrl(walk.urlBase.empty() ? location : walk.urlBase, chosen.second);
  if (!control) return std::unexpected(control.error());
  // The local address stays empty here because finding it needs the network; findIGDService fills
  // it in.
  return IgdService{chosen.first, *control, ""};
}

// argumentXml goes in as markup, so it must be finished elements or empty. The action names both
// the opening and the closing tag, and the type becomes its namespace.
std::string soapEnvelope(std::string_view action, std::string_view serviceType, std::string_view argumentXml) {
  std::string body = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"";
  body += " s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:";
  body += action;
  body += " xmlns:u=\"";
  body += serviceType;
  body += "\">";
  body += argumentXml;
  body += "</u:";
  body += action;
  body += "></s:Body></s:Envelope>";
  return body;
}

std::string soapActionHeader(std::string_view serviceType, std::string_view action) {
  return fmt::format("\"{}#{}\"", serviceType, action);
}

// {0} appears twice, so the external and internal ports are equal. The empty remote host accepts
// connections from any address, and a lease of 0 asks for a permanent mapping.
std::string addPortMappingArgs(int port, std::string_view protocol, std::string_view internalClient,
                               std::string_view description, int leaseSeconds) {
  return fmt::format(
      "<NewRemoteHost></NewRemoteHost><NewExternalPort>{0}</NewExternalPort><NewProtocol>{1}</NewProtocol>"
      "<NewInternalPort>{0}</NewInternalPort><NewInternalClient>{2}</NewInternalClient><NewEnabled>1</NewEnabled>"
      "<NewPortMappingDescription>{3}</NewPortMappingDescription><NewLeaseDuration>{4}</NewLeaseDuration>",
      port, protocol, internalClient, description, leaseSeconds);
}

// Remote host, external port and protocol together identify a mapping, so they must match what
// addPortMappingArgs sent.
std::string deletePortMappingArgs(int port, std::string_view protocol) {
  return fmt::format(
      "<NewRemoteHost></NewRemoteHost><NewExternalPort>{}</NewExternalPort><NewProtocol>{}</NewProtocol>", port,
      protocol);
}

std::expected<std::string, SoapFault> soapResult(long status, std::string_view body) {
  if (status == 200) return std::string(body);
  // The patterns are static, so each is compiled once on first use.
  static const RE2 description("<errorDescription>([^<]*)<");
  // Six digits at most, so the number fits an int.
  static const RE2 code("<errorCode>\\s*([0-9]{1,6})\\s*<");
  SoapFault fault;
  std::string text;
  if (RE2::PartialMatch(body, description, &text)) fault.message = text;
  else fault.message = fmt::format("Router antwortet mit {}", status);
  // Stays 0 when no code is found, so such a fault doesn't trigger the retry for permanent leases.
  int number = 0;
  if (RE2::PartialMatch(body, code, &number)) fault.code = number;
  return std::unexpected(std::move(fault));
}

// A missing element and one holding only blanks both give an empty string.
std::string externalIPFromAnswer(std::string_view body) {
  static const RE2 pattern("<NewExternalIPAddress>([^<]*)<");
  std::string address;
  if (!RE2::PartialMatch(body, pattern, &address)) return "";
  return std::string(trim(address));
}

bool isPrivateIPv4(std::string_view address) {
  auto n = ipv4Number(trim(address));
  // Text that isn't an IPv4 address counts as private, so an empty answer from the router is not
  // taken for a reachable address.
  if (!n) return true;
  // The base must have zeros below its first `bits` bits, because it is compared with the masked
  // address.
  struct Block {
    uint32_t base;
    int bits;
  };
  // The special-purpose blocks that are not reachable from the whole internet.
  static constexpr Block kBlocks[] = {
      {0x00000000, 8},   // 0.0.0.0/8 "this network"
      {0x0A000000, 8},   // 10.0.0.0/8
      {0x64400000, 10},  // 100.64.0.0/10 carrier-grade NAT
      {0x7F000000, 8},   // 127.0.0.0/8 loopback
      {0xA9FE0000, 16},  // 169.254.0.0/16 link-local
      {0xAC100000, 12},  // 172.16.0.0/12
      {0xC0000000, 24},  // 192.0.0.0/24 protocol assignments
      {0xC0000200, 24},  // 192.0.2.0/24 documentation
      {0xC0A80000, 16},  // 192.168.0.0/16
      {0xC6120000, 15},  // 198.18.0.0/15 benchmarking
      {0xC6336400, 24},  // 198.51.100.0/24 documentation
      {0xCB007100, 24},  // 203.0.113.0/24 documentation
      {0xE0000000, 4},   // 224.0.0.0/4 multicast
      {0xF0000000, 4},   // 240.0.0.0/4 reserved and broadcast
  };
  for (const auto& b : kBlocks) {
    uint32_t mask = b.bits == 0 ? 0 : ~uint32_t(0) << (32 - b.bits);
    if ((*n & mask) == b.base) return true;
  }
  return false;
}

std::optional<HttpUrl> parseHttpUrl(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (url.size() < kScheme.size() || !equalsNoCase(url.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  auto slash = url.find_first_of("/?#");
  std::string_view authority = url.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no user info
  HttpUrl out;
  std::string_view portText;
  // An IPv6 host contains colons, so only brackets separate it from the port: "[fe80::1]:5000"
  // gives "fe80::1" and "5000".
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    // Splits at the first colon, so an IPv6 host without brackets leaves a port text such as ":1",
    // which the digit check refuses.
    auto colon = authority.find(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::nullopt;
  for (char c : out.host)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\\' || c == '%') return std::nullopt;
  if (!portText.empty()) {
    int port = 0;
    for (char c : portText) {
      // Tested before multiplying, so the value can't overflow however many digits follow. "99999"
      // passes the loop and fails the range check after it; a sixth digit fails here.
      if (c < '0' || c > '9' || port > 65535) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    out.port = port;
  }
  // A fragment isn't part of an HTTP request, so it is dropped and only the query stays in the
  // path.
  auto hash = rest.find('#');
  rest = rest.substr(0, hash);
  out.path = rest.empty() ? "/" : (rest.front() == '?' ? "/" + std::string(rest) : std::string(rest));
  return out;
}

std::expected<std::string, std::string> resolveHttpUrl(std::string_view base, std::string_view ref) {
  ref = trim(ref);
  // Anything starting with "http:" has to be a complete URL; "http:ctl" is an error, not a
  // relative path. A valid one is returned as written apart from outer blanks.
  if (ref.size() >= 5 && equalsNoCase(ref.substr(0, 5), "http:")) {
    if (!parseHttpUrl(ref)) return std::unexpected(fmt::format("ungültige Adresse: {}", ref));
    return std::string(ref);
  }
  if (ref.find("://") != std::string_view::npos)
    return std::unexpected(fmt::format("ungültige Adresse: {}", ref));
  auto b = parseHttpUrl(base);
  if (!b) return std::unexpected(fmt::format("ungültige Adresse: {}", base));
  // parseHttpUrl removed the brackets of an IPv6 host, and without them the port couldn't be told
  // apart.
  std::string host = b->host.find(':') != std::string::npos ? "[" + b->host + "]" : b->host;
  std::string origin = fmt::format("http://{}:{}", host, b->port);
  // Has to precede the single-slash test, which would otherwise take "//host/x" for a path on the
  // base host.
  if (ref.starts_with("//")) return std::unexpected(fmt::format("ungültige Adresse: {}", ref));
  if (ref.starts_with("/")) return origin + std::string(ref);
  // The query is cut first because it may contain slashes: "/a/d.xml?p=/x" becomes "/a/d.xml" and
  // then the directory "/a/".
  std::string dir = b->path.substr(0, b->path.find('?'));
  dir = dir.substr(0, dir.rfind('/') + 1);
  return origin + dir + std::string(ref);
}

std::expected<void, std::string> upnpUrlTrusted(std::string_view url, std::string_view sender, int ownPort) {
  auto u = parseHttpUrl(url);
  if (!u) return std::unexpected(fmt::format("keine http-Adresse: {}", url));
  // Only literal addresses pass; a host name is refused without being looked up.
  auto host = platform::parseIPAddress(u->host);
  auto from = platform::parseIPAddress(std::string(sender));
  if (!host || !from) return std::unexpected(fmt::format("{} ist keine IP-Adresse des Routers", u->host));
  // Compares bytes, so different spellings of one IPv6 address are equal. The family is compared
  // first, as it decides whether 4 or 16 bytes count.
  if (host->v6 != from->v6 || std::memcmp(host->bytes, from->bytes, host->v6 ? 16 : 4) != 0)
    return std::unexpected(fmt::format("{} ist nicht der Absender {}", u->host, sender));
  // Still needed after the sender comparison, since an answer that came from loopback would match
  // its own loopback URL.
  if (host->loopback()) return std::unexpected(fmt::format("{} ist eine Loopback-Adresse", u->host));
  if (u->port == ownPort) return std::unexpected(fmt::format("Port {} ist der des Launchers", u->port));
  return {};
}

}  // namespace varnix
