// Runs the launcher's router client against Debian's miniupnpd, both inside a
// network namespace of their own, so nothing reaches a real network.
//
//   upnp_namespace_helper WORKDIR
//   upnp_namespace_helper WORKDIR --run PROGRAM [ARGS...]
//
// Makes the namespace (two veth pairs: "lan0" 192.168.77.1/24 with the
// default route, and "ext0" 11.0.0.2/24 as the router's outside), starts
// miniupnpd on lan0, and prints what the client saw as "key=value" lines:
// the discovery, the trust rule, the mappings in miniupnpd's lease file
// before and after releasing them. Exit 77 with "SKIP: why" when the
// namespace or miniupnpd is not available.
//
// With --run it runs PROGRAM inside the namespace instead, once miniupnpd
// listens (VRNX_TEST_NETNS=WORKDIR in its environment; the lease file is
// WORKDIR/leases), and exits with its status. Tests use it to run
// themselves again in there (tests/netns_support.hpp).
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "multiplayer/host_router.hpp"
#include "multiplayer/upnp.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;
using namespace varnix;

namespace {

int skip(const std::string& why) {
  std::cout << "SKIP: " << why << std::endl;
  return 77;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n') c = '|';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const fs::path work = argv[1];
  if (::unshare(CLONE_NEWNET) != 0) return skip("no network namespace (unshare: " + std::string(strerror(errno)) + ")");
  const char* setup =
      "ip link set lo up && "
      "ip link add ext0 type veth peer name ext1 && ip link set ext1 up && "
      "ip addr add 11.0.0.2/24 dev ext0 && ip link set ext0 up && "
      "ip link add lan0 type veth peer name lan1 && ip link set lan1 up && "
      "ip addr add 192.168.77.1/24 dev lan0 && ip link set lan0 up && "
      "ip route add default via 192.168.77.254 dev lan0 onlink";
  if (std::system(setup) != 0) return skip("cannot make the interfaces in the namespace");
  if (std::system("command -v miniupnpd >/dev/null") != 0) return skip("miniupnpd is not installed");

  // The firewall tables miniupnpd puts its forwarding rules into.
  std::ofstream(work / "tables.nft")
      << "table inet filter {\n"
         "  chain miniupnpd { }\n"
         "  chain prerouting_miniupnpd { }\n"
         "  chain postrouting_miniupnpd { }\n"
         "  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }\n"
         "  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }\n"
         "  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }\n"
         "}\n";
  if (std::system(("nft -f '" + (work / "tables.nft").string() + "'").c_str()) != 0)
    return skip("cannot make the firewall tables in the namespace (nft)");

  const fs::path leases = work / "leases";
  std::ofstream(work / "miniupnpd.conf") << "ext_ifname=ext0\n"
                                            "listening_ip=lan0\n"
                                            "http_port=0\n"
                                            "enable_natpmp=no\n"
                                            "enable_upnp=yes\n"
                                            "secure_mode=yes\n"
                                            "system_uptime=yes\n"
                                            "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                                            "upnp_table_name=filter\n"
                                            "upnp_nat_table_name=filter\n"
                                            "upnp_forward_chain=miniupnpd\n"
                                            "upnp_nat_chain=prerouting_miniupnpd\n"
                                            "upnp_nat_postrouting_chain=postrouting_miniupnpd\n"
                                            "lease_file="
                                         << leases.string()
                                         << "\n"
                                            "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                            "deny 0-65535 0.0.0.0/0 0-65535\n";
  platform::SpawnOptions daemon;
  const fs::path daemonLog = work / "miniupnpd.log";
  // Its output goes to a file the helper reads to see it listening. A pid
  // file of its own: with the default one a second daemon (another test at
  // the same time, in its own namespace) believes it is already running.
  daemon.program = "/bin/sh";
  daemon.args = {"-c", "exec miniupnpd -f '" + (work / "miniupnpd.conf").string() + "' -P '" +
                           (work / "miniupnpd.pid").string() + "' -d >'" + daemonLog.string() + "' 2>&1"};
  auto child = platform::spawn(daemon);
  if (!child) return skip("miniupnpd does not start: " + child.error());
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (readText(daemonLog).find("HTTP listening") == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || platform::waitChild(child->pid, std::chrono::milliseconds(0))) {
      std::cout << "daemon=" << oneLine(readText(daemonLog)) << std::endl;
      platform::killProcess(child->pid);
      return skip("miniupnpd did not come up");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  if (argc > 3 && std::string(argv[2]) == "--run") {
    // The daemon joins the multicast group a moment after it says it listens:
    // wait until it answers a search.
    for (int i = 0; i < 10 && ssdpDiscover(std::chrono::seconds(2)).empty(); ++i) {
    }
    std::cout << std::flush;
    ::setenv("VRNX_TEST_NETNS", work.c_str(), 1);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(argv[3], argv + 3);
      std::perror("exec");
      std::_Exit(127);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    platform::killProcess(child->pid);
    platform::waitChild(child->pid);
    if (pid < 0) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The daemon joins the multicast group a moment after it says it listens.
  auto answers = ssdpDiscover(std::chrono::seconds(3));
  for (int i = 0; i < 5 && answers.empty(); ++i) answers = ssdpDiscover(std::chrono::seconds(3));
  std::cout << "answers=" << answers.size() << std::endl;
  for (const auto& a : answers) std::cout << "answer=" << a.location << " from " << a.sender << std::endl;
  if (!answers.empty()) {
    // The same location said to come from another device is not followed.
    auto forged = findIGDService({answers[0].location, "192.168.77.2"});
    std::cout << "forged=" << (forged ? "followed" : "refused: " + forged.error()) << std::endl;
  }

  RouterSetup router = setupRouter(30814);
  std::cout << "upnp=" << router.upnp << std::endl;
  std::cout << "upnpMsg=" << router.upnpMsg << std::endl;
  std::cout << "lanIp=" << router.lanIp << std::endl;
  std::cout << "publicIp=" << router.publicIp << std::endl;
  std::cout << "lease=" << router.lease << std::endl;
  std::cout << "mapped=" << router.mapped.size() << std::endl;
  std::cout << "record=" << fs::exists(fs::path(std::getenv("VRNX_DATA")) / "server" / "upnp-mappings.json")
            << std::endl;
  std::cout << "leasesMapped=" << oneLine(readText(leases)) << std::endl;
  renewRouter(router, 30814);
  std::cout << "leasesRenewed=" << oneLine(readText(leases)) << std::endl;
  releaseRouter(router, 30814);
  std::cout << "leasesReleased=" << oneLine(readText(leases)) << std::endl;
  std::cout << "recordAfter=" << fs::exists(fs::path(std::getenv("VRNX_DATA")) / "server" / "upnp-mappings.json")
            << std::endl;

  // A run that ended without releasing (a crash): the next start deletes them.
  upnpForget();
  RouterSetup again = setupRouter(30814);
  std::cout << "leasesAgain=" << oneLine(readText(leases)) << std::endl;
  releaseLeftoverMappings();
  std::cout << "leasesLeftoversDeleted=" << oneLine(readText(leases)) << std::endl;

  std::cout << "daemon=" << oneLine(readText(daemonLog)) << std::endl;
  platform::killProcess(child->pid);
  platform::waitChild(child->pid);
  return 0;
}
