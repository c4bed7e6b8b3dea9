/*
 * Opens the server's port on the router over UPnP for TCP and UDP and works out which address
 * friends can use. The RouterSetup filled by setupRouter is handed to renewRouter while the server
 * runs and to releaseRouter at the end, with the same port each time. A record on disk repeats the
 * service, port and protocols, so that releaseLeftoverMappings can delete them in a later run that
 * has no RouterSetup. Releasing removes the record.
 */
#include "multiplayer/host_router.hpp"

#include <system_error>

#include "core/files.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "multiplayer/server_files.hpp"

namespace varnix {

namespace {

constexpr const char* kDescription = "Varnix.drive";

// What is mapped right now, on disk, so a start after a crash can delete it.
struct MappingRecord {
  std::string ServiceType;
  std::string ControlURL;
  int Port = 0;
  std::vector<std::string> Protocols;
  // Ties the JSON names to the members for writing and reading alike; a later run looks for these
  // names in the file.
  template <class F>
  static void fields(F&& f) {
    f("serviceType", &MappingRecord::ServiceType);
    f("controlURL", &MappingRecord::ControlURL);
    f("port", &MappingRecord::Port);
    f("protocols", &MappingRecord::Protocols);
  }
};

std::filesystem::path recordFile() { return serverDir() / "upnp-mappings.json"; }

// The service must be set, as it is dereferenced here; setupRouter assigns it just before the
// call.
void writeRecord(const RouterSetup& s, int port) {
  MappingRecord r{s.service->ServiceType, s.service->ControlURL, port, s.mapped};
  if (auto w = writeFileSafe(recordFile(), toJson(r).dump(), 0600); !w) logf("upnp: {}", w.error());
}

void removeRecord() {
  std::error_code ec;
  std::filesystem::remove(recordFile(), ec);
}

}  // namespace

RouterSetup setupRouter(int port) {
  RouterSetup s;
  s.machineIp = localIPv4();
  // A first value, replaced below when the router search reports its own local address.
  s.lanIp = s.machineIp;
  std::string external;
  auto found = upnpFind(s.lanIp);
  if (!found) {
    s.upnp = "failed";
    s.upnpMsg = found.error();
  } else {
    std::string firstError;
    for (const char* protocol : {"TCP", "UDP"}) {
      auto mapped = upnpMap(*found, port, protocol, kDescription);
      if (mapped) {
        s.mapped.push_back(protocol);
        s.lease = *mapped;
      } else if (firstError.empty()) {
        firstError = mapped.error();
      }
    }
    // One protocol is enough: if TCP is mapped and UDP fails, the result is "failed", yet the
    // service and record are kept so that TCP can be released.
    if (!s.mapped.empty()) {
      s.service = *found;
      writeRecord(s, port);
    }
    if (!firstError.empty()) {
      s.upnp = "failed";
      s.upnpMsg = firstError;
      upnpForget();
    } else {
      s.upnp = "ok";
    }
    external = upnpExternalIP(*found);
    if (!found->LocalIP.empty()) s.lanIp = found->LocalIP;
  }
  // A private address from the router cannot be reached from the internet, so an outside view is
  // asked for.
  if (external.empty() || isPrivateIPv4(external)) {
    std::string publicIp = publicIPv4();
    if (!publicIp.empty()) {
      // The router named a private address but the internet sees another, so a second translation
      // lies between them. This turns even an "ok" mapping into "failed". If the router gave no
      // address, the earlier result stands.
      if (!external.empty() && external != publicIp) {
        s.upnp = "failed";
        s.upnpMsg =
            "Dein Router hat keine öffentliche IP (Doppel-NAT / CGNAT) – Freunde über das Internet kommen evtl. "
            "nicht rein.";
      }
      external = publicIp;
    }
  }
  // An address that is not public never goes into the code friends get.
  s.publicIp = isPrivateIPv4(external) ? "" : external;
  return s;
}

void renewRouter(const RouterSetup& s, int port) {
  // A lease of 0 is taken as one without an end and needs no renewal.
  if (!s.service || s.lease == 0) return;
  for (const auto& protocol : s.mapped) {
    if (auto mapped = upnpMap(*s.service, port, protocol, kDescription); !mapped)
      logf("upnp: renewing {} {}: {}", protocol, port, mapped.error());
  }
}

void releaseRouter(RouterSetup& s, int port) {
  if (s.service) {
    for (const auto& protocol : s.mapped) upnpUnmap(*s.service, port, protocol);
  }
  // Clearing the setup makes a second call, or a later renewal, do nothing at the router.
  s.mapped.clear();
  s.service.reset();
  removeRecord();
}

void releaseLeftoverMappings() {
  auto text = readFile(recordFile());
  if (!text) return;
  MappingRecord r;
  auto json = Json::parse(*text);
  // The record may be damaged or half filled, so it is used only if it parses and holds a valid
  // URL.
  if (json && fromJson(*json, r) && !r.ControlURL.empty() && parseHttpUrl(r.ControlURL)) {
    logf("upnp: deleting the mappings of port {} left from an earlier run", r.Port);
    IgdService service{r.ServiceType, r.ControlURL, ""};
    for (const auto& protocol : r.Protocols) {
      if (protocol == "TCP" || protocol == "UDP") upnpUnmap(service, r.Port, protocol);
    }
  }
  // Also reached for an unusable record, so it is not tried again at every start.
  removeRecord();
}

}  // namespace varnix
