// The router client against the real miniupnpd, both in a network namespace
// the helper makes (nothing reaches the test machine's network).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Starts the helper as a child process, takes its whole output as key=value lines and checks them
// one by one. The data folder lies in the temporary directory, which must outlive the child.
TEST(UpnpNamespace, MapsRenewsAndDeletesOnTheRealDaemon) {
  test::TempDir work;
  platform::SpawnOptions o;
  o.program = fs::path(VARNIX_BINARY).parent_path() / "tests/standins/upnp_namespace_helper";
  o.args = {work.path().string()};
  o.captureOutput = true;
  o.extraEnv = {{"VRNX_DATA", (work / "data").string()},
                {"VRNX_IP_ECHO", test::kNoService},
                {"VRNX_ROUTE_PROBE", "192.168.77.254"}};
  auto child = platform::spawn(o);
  ASSERT_TRUE(child) << child.error();
  // Reads to the end before waiting: a child that fills the pipe would block, and waiting first
  // would then hang both sides.
  const std::string out = platform::readAllAndClose(child->outputFd);
  auto status = platform::waitChild(child->pid);
  // 77 is the customary exit status for a skipped test; the helper's output becomes the reason
  // shown.
  if (status == 77) GTEST_SKIP() << out;
  ASSERT_EQ(status, 0) << out;

  std::map<std::string, std::string> seen;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    // Splits at the first '=' so values may contain more of them; the first line for a key wins.
    if (eq != std::string::npos && !seen.count(line.substr(0, eq))) seen[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_NE(seen["answers"], "0") << out;
  EXPECT_NE(seen["answer"].find(" from 192.168.77.1"), std::string::npos) << out;
  EXPECT_EQ(seen["forged"].rfind("refused: ", 0), 0u) << out;
  // A key that was not printed reads as empty text, which fails these equality checks.
  EXPECT_EQ(seen["upnp"], "ok") << out;
  EXPECT_EQ(seen["lanIp"], "192.168.77.1") << out;
  EXPECT_EQ(seen["publicIp"], "11.0.0.2") << out;
  EXPECT_EQ(seen["lease"], "3600") << out;
  EXPECT_EQ(seen["mapped"], "2") << out;
  EXPECT_EQ(seen["record"], "1") << out;
  // miniupnpd's lease file: "PROTO:port:client:port:expiry:description".
  for (const char* key : {"leasesMapped", "leasesRenewed", "leasesAgain"}) {
    // The pattern stops before the expiry field, whose value changes from run to run.
    EXPECT_NE(seen[key].find("TCP:30814:192.168.77.1:30814:"), std::string::npos) << key << "\n" << out;
    EXPECT_NE(seen[key].find("UDP:30814:192.168.77.1:30814:"), std::string::npos) << key << "\n" << out;
    EXPECT_NE(seen[key].find("Varnix.drive"), std::string::npos) << key << "\n" << out;
  }
  EXPECT_EQ(seen["leasesReleased"].find("30814"), std::string::npos) << out;
  EXPECT_EQ(seen["recordAfter"], "0") << out;
  EXPECT_EQ(seen["leasesLeftoversDeleted"].find("30814"), std::string::npos) << out;
}

}  // namespace
}  // namespace varnix
