/*
 * Checks the text half of opening a port on a router over UPnP, following the order of a real
 * exchange. A search datagram is built, a location is read from the answer, a WAN service is
 * picked from the XML description, SOAP requests are formed and their answers read, and the
 * reported address and URLs are judged. Inputs are literal strings or strings built here, so no
 * router is needed. The tests depend on no running order and share only kLocation and the two XML
 * builders.
 */
#include "multiplayer/upnp_text.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

TEST(UpnpText, SearchDatagramIsExactAndTargetsComeInOrder) {
  // Compared byte for byte because the datagram is an HTTP-style header: each line ends in CRLF,
  // an empty line closes it, and the quotes around ssdp:discover belong to the value. The search
  // target goes into ST unchanged.
  EXPECT_EQ(ssdpSearchText("urn:schemas-upnp-org:service:WANIPConnection:1"),
            "M-SEARCH * HTTP/1.1\r\n"
            "HOST: 239.255.255.250:1900\r\n"
            "MAN: \"ssdp:discover\"\r\n"
            "MX: 2\r\n"
            "ST: urn:schemas-upnp-org:service:WANIPConnection:1\r\n"
            "\r\n");
  // The size is asserted, not merely expected, so that a shorter list ends the test before the
  // indexing below reads past its end.
  ASSERT_EQ(kSsdpSearchTargets.size(), 4u);
  // The position of each target is part of the check: both gateway device versions come before the
  // two connection services, with IP ahead of PPP.
  EXPECT_EQ(kSsdpSearchTargets[0], "urn:schemas-upnp-org:device:InternetGatewayDevice:1");
  EXPECT_EQ(kSsdpSearchTargets[1], "urn:schemas-upnp-org:device:InternetGatewayDevice:2");
  EXPECT_EQ(kSsdpSearchTargets[2], "urn:schemas-upnp-org:service:WANIPConnection:1");
  EXPECT_EQ(kSsdpSearchTargets[3], "urn:schemas-upnp-org:service:WANPPPConnection:1");
}

TEST(UpnpText, LocationHeaderIsFoundWithoutRegardToCase) {
  struct Case {
    const char* answer;
    // The complete expected result in order. An empty list means the answer offers no usable
    // location, which is not an error.
    std::vector<std::string> locations;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nLOCATION: http://10.0.0.1:5000/rootDesc.xml\r\n\r\n",
       {"http://10.0.0.1:5000/rootDesc.xml"}},
      {"HTTP/1.1 200 OK\r\nlocation:   http://10.0.0.1/d.xml  \r\n", {"http://10.0.0.1/d.xml"}},
      {"HTTP/1.1 200 OK\r\n Location : http://a/b\r\n", {"http://a/b"}},
      {"HTTP/1.1 200 OK\r\n:LOCATION: http://x/\r\nLOCATIONS: http://y/\r\n", {}},
      {"HTTP/1.1 200 OK\r\nLOCATION:\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ssdpLocations(c.answer), c.locations) << c.answer;
}

// The address the description is taken to come from. Its port 5000 differs from the 6000 in the
// URLBase case below, so the result shows which of the two served as the base.
constexpr const char* kLocation = "http://10.0.0.1:5000/rootDesc.xml";

// `urlBase` is a complete element or "", and "" leaves the element out altogether. The services
// sit in a device nested inside another device, so the walk has to look below the outermost one.
std::string description(const std::string& urlBase, const std::string& services) {
  return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + urlBase +
         "<device><deviceList><device><serviceList>" + services +
         "</serviceList></device></deviceList></device></root>";
}
// Values are inserted without XML escaping, so they must not contain markup. An empty `control`
// still writes the controlURL element, which differs from a service that has none.
std::string service(const std::string& type, const std::string& control) {
  return "<service><serviceType>" + type + "</serviceType><controlURL>" + control + "</controlURL></service>";
}

TEST(UpnpText, DescriptionWalkPrefersIPConnectionAndResolvesTheControlURL) {
  const std::string ip = "urn:schemas-upnp-org:service:WANIPConnection:1";
  const std::string ppp = "urn:schemas-upnp-org:service:WANPPPConnection:1";
  struct Case {
    const char* what;
    std::string xml;
    std::string type;
    std::string control;
  };
  // Taken together the cases give the selection rule: an IP service wins over a PPP one wherever
  // it is listed, and only a service with its own non-empty control URL competes. A relative URL
  // replaces what follows the last slash of the base, so "ctl" against /rootDesc.xml gives /ctl,
  // while "ctl/IPConn" against /base/ gives /base/ctl/IPConn. The prefixed case shows that element
  // names match without their namespace prefix and that blanks and newlines around values are
  // dropped.
  const Case cases[] = {
      {"PPP listed first, IP second", description("", service(ppp, "/ctl/PPP") + service(ip, "/ctl/IPConn")), ip,
       "http://10.0.0.1:5000/ctl/IPConn"},
      {"only PPP", description("", service(ppp, "/ctl/PPP")), ppp, "http://10.0.0.1:5000/ctl/PPP"},
      {"URLBase wins over the location",
       description("<URLBase>http://10.0.0.1:6000/base/</URLBase>", service(ip, "ctl/IPConn")), ip,
       "http://10.0.0.1:6000/base/ctl/IPConn"},
      {"relative to the location's folder", description("", service(ip, "ctl")), ip, "http://10.0.0.1:5000/ctl"},
      {"absolute control URL", description("", service(ip, "http://10.0.0.1:5001/c")), ip, "http://10.0.0.1:5001/c"},
      {"namespace prefixes and blanks",
       "<r:root xmlns:r=\"urn:x\"><r:service><r:serviceType> " + ip +
           " </r:serviceType>\n<r:controlURL>\n /c </r:controlURL></r:service></r:root>",
       ip, "http://10.0.0.1:5000/c"},
      {"a service without control URL is no candidate",
       description("", service(ip, "") + service(ppp, "/ppp")), ppp, "http://10.0.0.1:5000/ppp"},
      {"the control URL of an earlier service does not carry over",
       description("", service("urn:other", "/other") +
                           "<service><serviceType>" + ip + "</serviceType></service>" + service(ppp, "/p")),
       ppp, "http://10.0.0.1:5000/p"},
      {"broken after the service: what was read counts",
       description("", service(ip, "/ok")).substr(0, 300) + "<<<", ip, "http://10.0.0.1:5000/ok"},
  };
  for (const auto& c : cases) {
    auto found = igdServiceFromDescription(c.xml, kLocation);
    // Stops here on failure, since the lines below dereference `found`.
    ASSERT_TRUE(found) << c.what << ": " << found.error();
    EXPECT_EQ(found->ServiceType, c.type) << c.what;
    EXPECT_EQ(found->ControlURL, c.control) << c.what;
    // The description and its location say nothing about this machine's own address, so the parser
    // has to leave the field empty.
    EXPECT_EQ(found->LocalIP, "") << c.what;
  }
}

TEST(UpnpText, DescriptionWithoutWanServiceOrWithBadURLsFails) {
  const std::string ip = "urn:schemas-upnp-org:service:WANIPConnection:1";
  EXPECT_EQ(igdServiceFromDescription("", kLocation).error(), "kein WAN-Dienst");
  // Malformed XML has no message of its own. It reports the same text as a well-formed description
  // without a WAN service, because only the services read up to that point matter.
  EXPECT_EQ(igdServiceFromDescription("<root><<", kLocation).error(), "kein WAN-Dienst");
  EXPECT_EQ(igdServiceFromDescription(description("", service("urn:x:Layer3Forwarding:1", "/l3")), kLocation).error(),
            "kein WAN-Dienst");
  // Deeply nested elements end the walk instead of growing without bound.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(igdServiceFromDescription(deep, kLocation).error(), "kein WAN-Dienst");
  // Only http: a router cannot send the launcher to another scheme.
  EXPECT_FALSE(igdServiceFromDescription(description("", service(ip, "file:///etc/passwd")), kLocation));
  // A reference starting with two slashes names a new host while inheriting the scheme. It is
  // refused instead of being read as a path on the router.
  EXPECT_FALSE(igdServiceFromDescription(description("", service(ip, "//elsewhere/c")), kLocation));
  // The control URL alone would be acceptable here. An unusable URLBase fails the whole lookup,
  // with no fallback to the location.
  EXPECT_FALSE(igdServiceFromDescription(description("<URLBase>ftp://x/</URLBase>", service(ip, "/c")), kLocation));
}

TEST(UpnpText, SoapRequestsAreExact) {
  const std::string type = "urn:schemas-upnp-org:service:WANIPConnection:1";
  // The action name appears in both the opening and the closing tag, and the service type becomes
  // the namespace of the u prefix. Empty arguments still give a tag pair, not a self-closing
  // element.
  EXPECT_EQ(soapEnvelope("GetExternalIPAddress", type, ""),
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:GetExternalIPAddress "
            "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"></u:GetExternalIPAddress></s:Body>"
            "</s:Envelope>");
  // The double quotes are part of the header value, with # between service type and action.
  EXPECT_EQ(soapActionHeader(type, "AddPortMapping"),
            "\"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"");
  // The single port argument fills both the external and the internal port. The empty
  // NewRemoteHost accepts any remote host, and the lease is in seconds, so 3600 is one hour.
  EXPECT_EQ(addPortMappingArgs(30814, "TCP", "192.168.1.20", "Varnix.drive", 3600),
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>30814</NewExternalPort><NewProtocol>TCP</NewProtocol>"
            "<NewInternalPort>30814</NewInternalPort><NewInternalClient>192.168.1.20</NewInternalClient>"
            "<NewEnabled>1</NewEnabled><NewPortMappingDescription>Varnix.drive</NewPortMappingDescription>"
            "<NewLeaseDuration>3600</NewLeaseDuration>");
  // Remote host, external port and protocol together identify a mapping, so deletion sends just
  // these three.
  EXPECT_EQ(deletePortMappingArgs(30814, "UDP"),
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>30814</NewExternalPort><NewProtocol>UDP</NewProtocol>");
}

TEST(UpnpText, SoapAnswersAndFaults) {
  // The useful text lies deep inside the detail element. The outer faultstring only says UPnPError
  // and must not end up as the message.
  const std::string fault =
      "<s:Envelope><s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
      "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>725</errorCode>"
      "<errorDescription>OnlyPermanentLeasesSupported</errorDescription></UPnPError></detail></s:Fault></s:Body>"
      "</s:Envelope>";
  struct Case {
    long status;
    std::string body;
    bool ok;
    // On success this is the expected body, on failure the expected error text.
    std::string message;
    int code;
  };
  // The fallback text with the status number depends on whether an errorDescription element
  // exists, not on whether it holds text. The 401 case has an empty one and keeps the empty
  // message, while the 404 page has none and gives "Router antwortet mit 404". A code of 0 means
  // that no errorCode was found.
  const Case cases[] = {
      {200, "<ok/>", true, "<ok/>", 0},
      {500, fault, false, "OnlyPermanentLeasesSupported", 725},
      {500, "<errorCode>718</errorCode><errorDescription>ConflictInMappingEntry</errorDescription>", false,
       "ConflictInMappingEntry", 718},
      {500, "", false, "Router antwortet mit 500", 0},
      {401, "<errorDescription></errorDescription>", false, "", 0},
      {404, "<html>not here</html>", false, "Router antwortet mit 404", 0},
  };
  for (const auto& c : cases) {
    auto r = soapResult(c.status, c.body);
    // Asserted because reading the value of a failed result, or the error of a successful one,
    // would be undefined.
    ASSERT_EQ(r.has_value(), c.ok) << c.status << " " << c.body;
    if (c.ok) {
      EXPECT_EQ(*r, c.message);
    } else {
      EXPECT_EQ(r.error().message, c.message) << c.body;
      EXPECT_EQ(r.error().code, c.code) << c.body;
    }
  }
  EXPECT_EQ(externalIPFromAnswer("<u:R><NewExternalIPAddress> 84.12.3.4 </NewExternalIPAddress></u:R>"), "84.12.3.4");
  // An empty element and a missing one both give "", so a caller cannot tell the two apart.
  EXPECT_EQ(externalIPFromAnswer("<u:R><NewExternalIPAddress></NewExternalIPAddress></u:R>"), "");
  EXPECT_EQ(externalIPFromAnswer("<u:R/>"), "");
}

TEST(UpnpText, OnlyGloballyReachableIPv4CountsAsPublic) {
  const char* privateOnes[] = {"10.1.2.3",    "172.16.0.1",     "172.31.255.255", "192.168.0.1", "127.0.0.1",
                               "100.64.0.1",  "100.127.255.255", "0.0.0.0",       "0.1.2.3",     "169.254.1.1",
                               "192.0.0.9",   "192.0.2.1",      "198.18.0.1",     "198.19.255.1", "198.51.100.7",
                               "203.0.113.5", "224.0.0.1",      "239.255.255.250", "240.0.0.1",  "255.255.255.255",
                               "::1",         "2001:db8::1",    "",               "  ",          "not an address",
                               "1.2.3",       "::ffff:10.0.0.1"};
  for (const char* a : privateOnes) EXPECT_TRUE(isPrivateIPv4(a)) << a;
  const char* publicOnes[] = {"172.32.0.1", "100.63.0.1", "100.128.0.1", "84.12.3.4", "8.8.8.8",
                              "169.255.0.1", "192.0.3.1",  "223.255.255.254", "::ffff:84.12.3.4", " 84.12.3.4 "};
  for (const char* a : publicOnes) EXPECT_FALSE(isPrivateIPv4(a)) << a;
}

TEST(UpnpText, UrlsSplitAndResolve) {
  // The query stays in the path because it is sent to the server, while the fragment is dropped.
  auto u = parseHttpUrl("http://10.0.0.1:5000/rootDesc.xml?x=1#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host, "10.0.0.1");
  EXPECT_EQ(u->port, 5000);
  EXPECT_EQ(u->path, "/rootDesc.xml?x=1");
  // The scheme matches in any case, the brackets are not part of the host, and a missing port and
  // path become 80 and "/".
  auto v6 = parseHttpUrl("HTTP://[fe80::1]");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "fe80::1");
  EXPECT_EQ(v6->port, 80);
  EXPECT_EQ(v6->path, "/");
  // Ports must be whole numbers from 1 to 65535, so 0, 70000 and 8x all fail. User info before an
  // @ is refused too, as are an empty host, an unclosed bracket and a blank in the host.
  for (const char* bad : {"https://10.0.0.1/", "http://", "http://:80/", "http://a:0/", "http://a:70000/",
                          "http://a:8x/", "http://user@10.0.0.1/", "http://[::1/", "file:///x", "http://a b/"})
    EXPECT_FALSE(parseHttpUrl(bad)) << bad;

  struct Case {
    const char* base;
    const char* ref;
    const char* result;
  };
  const Case cases[] = {
      {"http://10.0.0.1:5000/rootDesc.xml", "/ctl/IPConn", "http://10.0.0.1:5000/ctl/IPConn"},
      {"http://10.0.0.1:5000/dev/rootDesc.xml", "ctl", "http://10.0.0.1:5000/dev/ctl"},
      {"http://10.0.0.1", "ctl", "http://10.0.0.1:80/ctl"},
      {"http://10.0.0.1/", "http://10.0.0.2:9/c", "http://10.0.0.2:9/c"},
      {"http://[fe80::1]:49000/d.xml", "/c", "http://[fe80::1]:49000/c"},
  };
  for (const auto& c : cases) {
    auto r = resolveHttpUrl(c.base, c.ref);
    ASSERT_TRUE(r) << c.base << " + " << c.ref;
    EXPECT_EQ(*r, c.result);
  }
}

TEST(UpnpText, RouterUrlsAreFollowedOnlyToTheAnsweringRouter) {
  struct Case {
    const char* url;
    // The address the answer came from, which the URL's host has to equal.
    const char* sender;
    bool trusted;
  };
  const Case cases[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", "192.168.1.1", true},
      {"http://192.168.1.1/ctl", "192.168.1.1", true},
      {"http://192.168.1.2:5000/rootDesc.xml", "192.168.1.1", false},  // another host
      {"http://router.local:5000/d.xml", "192.168.1.1", false},        // a name could resolve anywhere
      {"http://127.0.0.1:5000/d.xml", "127.0.0.1", false},             // loopback, even from loopback
      {"http://[::1]:5000/d.xml", "::1", false},
      {"http://192.168.1.1:8083/api/shutdown", "192.168.1.1", false},  // the launcher's own port
      {"https://192.168.1.1/d.xml", "192.168.1.1", false},
      {"http://192.168.1.1@10.0.0.9/d.xml", "192.168.1.1", false},
  };
  for (const auto& c : cases) {
    // 8083 stands for the launcher's own port. The sender's host passes with port 5000 and with
    // the default port, so in the 8083 case the port alone causes the refusal.
    auto r = upnpUrlTrusted(c.url, c.sender, 8083);
    EXPECT_EQ(r.has_value(), c.trusted) << c.url;
    if (!c.trusted) {
      EXPECT_FALSE(r.error().empty()) << c.url;
    }
  }
}

}  // namespace
}  // namespace varnix
