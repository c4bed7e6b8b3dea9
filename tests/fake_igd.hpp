/*
 * Two threads play the router: one answers UDP searches with the address of the description, the
 * other serves that description and the SOAP calls its control URL leads to. A client thus goes
 * from search to description to port mapping, as with a real device. Mappings and the call log are
 * written by the HTTP side and read by the test, so both sit behind one mutex, while the search
 * count and the stop flag are atomic. Sockets and threads start in the constructor and end in the
 * destructor; check ok() before using the object.
 */
#pragma once
// A small UPnP router for what miniupnpd cannot be made to do (refusing
// leases with error 725): answers SSDP searches sent to it, serves a device
// description with one WANIPConnection service, and answers AddPortMapping,
// DeletePortMapping and GetExternalIPAddress. It keeps its mappings and a
// line per call. Runs on an address of a test's network namespace (the
// launcher follows no router on loopback).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnix::test {

class FakeIgd {
 public:
  // A lease of 0 stands for a mapping without an end, the kind still accepted when leases are
  // refused.
  struct Mapping {
    std::string client;
    int lease = 0;
  };

  FakeIgd(const std::string& address, bool refuseLeases) : address_(address), refuseLeases_(refuseLeases) {
    server_.Get("/desc.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
          "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
          "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
          "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
          "<controlURL>/ctl/IPConn</controlURL></service></serviceList></device></deviceList></device></root>",
          "text/xml");
    });
    server_.Post("/ctl/IPConn", [this](const httplib::Request& req, httplib::Response& res) { soap(req, res); });
    // Binding is separate from listening so that the port is known here, before either thread
    // runs; the search answers contain it.
    httpPort_ = server_.bind_to_any_port(address_);
    httpThread_ = std::thread([this] { server_.listen_after_bind(); });

    udp_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so the system picks a free one, and getsockname reads it back for
    // ssdpTarget().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
    ::bind(udp_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(udp_, reinterpret_cast<sockaddr*>(&a), &len);
    ssdpPort_ = ntohs(a.sin_port);
    // Started last, because the thread reads the socket and the HTTP port without a lock.
    ssdpThread_ = std::thread([this] { answerSearches(); });
  }
  // The order matters: the flag and stop() end both loops, the joins wait for them, and only then
  // is the socket closed, so the search thread never polls a closed descriptor. The wait for that
  // thread is about 100 ms at most, its poll timeout.
  ~FakeIgd() {
    stop_ = true;
    server_.stop();
    if (httpThread_.joinable()) httpThread_.join();
    if (ssdpThread_.joinable()) ssdpThread_.join();
    ::close(udp_);
  }

  bool ok() const { return httpPort_ > 0 && ssdpPort_ > 0; }
  // The value for VRNX_SSDP.
  std::string ssdpTarget() const { return address_ + ":" + std::to_string(ssdpPort_); }
  int searches() const { return searches_; }
  // Returns a copy made under the lock, so the test can look through it while calls still come in.
  std::map<std::string, Mapping> mappings() {
    std::lock_guard lock(mu_);
    return mappings_;
  }
  // "add TCP 30814 192.168.77.1 3600 refused", "add … ok", "delete UDP 30814", …
  std::vector<std::string> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  // Finds the text between a tag and the next "<". In "<NewProtocol>TCP</NewProtocol>" the tag is
  // at 0, adding 11 + 2 gives 13, the next "<" is at 16, and the result is "TCP". The tag must
  // carry no attributes; a missing one gives "".
  static std::string arg(const std::string& body, const std::string& name) {
    auto b = body.find("<" + name + ">");
    if (b == std::string::npos) return "";
    b += name.size() + 2;
    return body.substr(b, body.find('<', b) - b);
  }

  void soap(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("SOAPAction");
    // The header looks like "urn:…:WANIPConnection:1#AddPortMapping" in quotes; the action is what
    // lies between the "#" and the last quote.
    const std::string action = header.substr(header.find('#') + 1, header.rfind('"') - header.find('#') - 1);
    // Protocol and external port together, as in "TCP 30814", name a mapping, so the same port can
    // be mapped for TCP and UDP side by side.
    const std::string key = arg(req.body, "NewProtocol") + " " + arg(req.body, "NewExternalPort");
    auto fault = [&](int code, const char* text) {
      res.status = 500;
      res.set_content(std::string("<s:Envelope><s:Body><s:Fault><detail><UPnPError><errorCode>") +
                          std::to_string(code) + "</errorCode><errorDescription>" + text +
                          "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>",
                      "text/xml");
    };
    // Held until the answer is built, since httplib may handle requests on several threads.
    std::lock_guard lock(mu_);
    if (action == "AddPortMapping") {
      const std::string client = arg(req.body, "NewInternalClient");
      const int lease = std::atoi(arg(req.body, "NewLeaseDuration").c_str());
      // With refusal switched on, a lease of 3600 gets error 725 and a repeated request with 0 is
      // accepted. A missing duration also reads as 0.
      const bool refused = refuseLeases_ && lease != 0;
      // Logged before the refusal returns, so the test sees the refused attempts too.
      calls_.push_back("add " + key + " " + client + " " + std::to_string(lease) + (refused ? " refused" : " ok"));
      if (refused) return fault(725, "OnlyPermanentLeasesSupported");
      // Adding the same key again replaces the earlier client and lease.
      mappings_[key] = {client, lease};
      res.set_content("<s:Envelope><s:Body><u:AddPortMappingResponse/></s:Body></s:Envelope>", "text/xml");
    } else if (action == "DeletePortMapping") {
      calls_.push_back("delete " + key);
      // erase returns the number of entries removed, so 0 means there was no such mapping; the
      // attempt is in the log already.
      if (!mappings_.erase(key)) return fault(714, "NoSuchEntryInArray");
      res.set_content("<s:Envelope><s:Body><u:DeletePortMappingResponse/></s:Body></s:Envelope>", "text/xml");
    } else if (action == "GetExternalIPAddress") {
      res.set_content("<s:Envelope><s:Body><u:GetExternalIPAddressResponse><NewExternalIPAddress>11.0.0.2"
                      "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>",
                      "text/xml");
    } else {
      fault(401, "Invalid Action");
    }
  }

  void answerSearches() {
    char buf[4096];
    while (!stop_) {
      pollfd p{udp_, POLLIN, 0};
      // The 100 ms timeout lets the loop look at stop_ regularly even when no search arrives.
      if (::poll(&p, 1, 100) <= 0) continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      long n = ::recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // rfind with position 0 tests just the start of the text. Other datagrams are dropped
      // without being counted.
      if (n <= 0 || std::string(buf, static_cast<size_t>(n)).rfind("M-SEARCH", 0) != 0) continue;
      ++searches_;
      // The answer names the gateway device whatever the search asked for, and goes straight back
      // to the sender.
      const std::string answer = "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                                 "LOCATION: http://" + address_ + ":" + std::to_string(httpPort_) +
                                 "/desc.xml\r\n\r\n";
      ::sendto(udp_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }

  std::string address_;
  bool refuseLeases_;
  httplib::Server server_;
  int httpPort_ = -1;
  int ssdpPort_ = 0;
  int udp_ = -1;
  std::thread httpThread_, ssdpThread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> searches_{0};
  std::mutex mu_;
  std::map<std::string, Mapping> mappings_;
  std::vector<std::string> calls_;
};

}  // namespace varnix::test
