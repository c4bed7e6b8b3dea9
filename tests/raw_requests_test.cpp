// Requests written byte by byte against the real program: bodies with and
// without a length, cut-off bodies, slow and oversized heads.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "raw_http.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

using namespace std::chrono_literals;
using test::LauncherProcess;
using test::RawAnswer;
using test::RawConnection;
using test::TempDir;

int portOf(const LauncherProcess& l) {
  const std::string& url = l.url();  // http://127.0.0.1:PORT/
  return std::stoi(url.substr(url.rfind(':') + 1));
}

bool pingAnswers(const LauncherProcess& l) {
  auto r = httpRequest({.url = l.url() + "api/ping", .timeout = 5s});
  return r && r->status == 200 && r->body == "ok";
}

// Requests that announce no body are answered at once, those that do have
// their body read, and a cut-off body ends with the read time-out without
// holding up anybody else.
TEST(RawRequests, BodiesWithAndWithoutLength) {
  TempDir dir;
  LauncherProcess launcher(dir / "data", {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())}});
  const int port = portOf(launcher);

  struct Case {
    const char* name;
    std::string request;
    int status;  // 0: the server times the request out and closes
  };
  const std::string host = "Host: 127.0.0.1\r\n";
  std::vector<Case> cases;
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    const std::string m = method;
    cases.push_back({"no length", m + " /api/ping HTTP/1.1\r\n" + host + "\r\n", 200});
    cases.push_back({"length 0", m + " /api/ping HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 200});
    cases.push_back({"body", m + " /api/ping HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 200});
    cases.push_back({"cut off", m + " /api/ping HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\nonly ten b", 0});
    if (m == "DELETE") {
      // Chunks need a length here: they would otherwise be taken for the next request.
      cases.push_back({"chunked",
                       m + " /api/ping HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                       411});
      continue;
    }
    cases.push_back({"chunked",
                     m + " /api/ping HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                     200});
    cases.push_back({"cut off chunked",
                     m + " /api/ping HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n64\r\nonly ten b", 0});
  }
  cases.push_back({"http/1.0 no length", "POST /api/rescan HTTP/1.0\r\n\r\n", 200});

  std::vector<RawConnection> conns;
  for (const auto& c : cases) {
    conns.emplace_back(port);
    ASSERT_TRUE(conns.back().connected());
    ASSERT_TRUE(conns.back().send(c.request)) << c.name;
  }
  // Complete requests are answered without waiting for anything.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].status == 0) continue;
    RawAnswer a = conns[i].readAnswer(5s);
    EXPECT_EQ(a.status, cases[i].status) << cases[i].request;
    if (cases[i].request.starts_with("POST /api/ping")) EXPECT_EQ(a.body, "ok") << cases[i].name;
  }
  // The connection stays usable after a read body: the next request on it is answered.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].status != 200 || cases[i].request.find("HTTP/1.0") != std::string::npos) continue;
    ASSERT_TRUE(conns[i].send("GET /api/ping HTTP/1.1\r\n" + host + "\r\n"));
    EXPECT_EQ(conns[i].readAnswer(5s).body, "ok") << cases[i].request;
  }
  // The cut-off ones wait for their body while pings elsewhere keep answering.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(pingAnswers(launcher));
    std::this_thread::sleep_for(500ms);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].status != 0) continue;
    EXPECT_TRUE(conns[i].waitClosed(30s)) << cases[i].name << ": the read time-out closes the connection";
    EXPECT_EQ(conns[i].received().find(" 200 "), std::string::npos) << cases[i].request << ": no action on half a body " << conns[i].received();
  }

  // The command of the report: a POST without any length quits the launcher.
  RawConnection quit(port);
  ASSERT_TRUE(quit.send("POST /api/quit HTTP/1.1\r\n" + host + "\r\n"));
  EXPECT_EQ(quit.readAnswer(5s).body, "ok");
  EXPECT_EQ(launcher.waitExit(10s), 0);
}

}  // namespace
}  // namespace varnix
