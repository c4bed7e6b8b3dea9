#pragma once
// Tests that need a router run themselves again inside a network namespace
// with Debian's miniupnpd (tests/standins/upnp_namespace_helper.cpp): inside,
// 192.168.77.1 on "lan0" is this machine and miniupnpd's LAN side, 11.0.0.2
// the router's outside; nothing reaches the test machine's network.
//
//   TEST(Foo, Bar) {
//     VARNIX_RUN_IN_NAMESPACE();
//     ... the test, inside the namespace ...
//   }
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>

#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix::test {

// The helper's work folder inside the namespace (miniupnpd's lease file is
// "leases" in it); empty outside.
inline std::filesystem::path namespaceDir() {
  const char* dir = std::getenv("VRNX_TEST_NETNS");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path();
}

struct NamespaceRun {
  int status = -1;
  std::string output;
};

// Runs the current test in a fresh process inside the namespace.
inline NamespaceRun runThisTestInNamespace(const std::filesystem::path& work) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  platform::SpawnOptions o;
  o.program = std::filesystem::path(VARNIX_BINARY).parent_path() / "tests/standins/upnp_namespace_helper";
  o.args = {work.string(), "--run", std::filesystem::read_symlink("/proc/self/exe").string(),
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
  o.captureOutput = true;
  NamespaceRun run;
  auto child = platform::spawn(o);
  if (!child) {
    run.output = child.error();
    return run;
  }
  run.output = platform::readAllAndClose(child->outputFd);
  run.status = platform::waitChild(child->pid).value_or(-1);
  return run;
}

// The end of a long output.
inline std::string tail(const std::string& text, size_t n = 4000) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

}  // namespace varnix::test

// Outside the namespace: runs the test inside it and reports its result
// (skipped with the helper's reason where no namespace can be made).
#define VARNIX_RUN_IN_NAMESPACE()                                            \
  if (::varnix::test::namespaceDir().empty()) {                             \
    ::varnix::test::TempDir netnsWork;                                       \
    auto netnsRun = ::varnix::test::runThisTestInNamespace(netnsWork.path()); \
    if (netnsRun.status == 77) GTEST_SKIP() << netnsRun.output;              \
    EXPECT_EQ(netnsRun.status, 0) << netnsRun.output;                        \
    if (netnsRun.status == 0) std::cout << ::varnix::test::tail(netnsRun.output); \
    return;                                                                  \
  }
