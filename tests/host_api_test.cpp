// /api/hostserver in the running launcher: the status answer, the stored key
// (never shown), and the answers to actions that cannot be carried out.
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

Json body(const HttpClientResponse& r) {
  const std::string text = r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body;
  return Json::parse(text).value_or(Json());
}

TEST(HostApi, StatusKeysAndRefusedActions) {
  test::TempDir dir;
  test::LauncherProcess launcher(
      dir / "data", {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                     .env = {{"VRNX_SERVER_EXE", (dir / "missing-server").string()}}});
  auto first = launcher.get("/api/hostserver");
  ASSERT_EQ(first.status, 200) << first.body;
  Json status = body(first);
  EXPECT_EQ(status["state"]["phase"].asString(), "idle") << first.body;
  EXPECT_TRUE(status["state"]["log"].isNull());
  EXPECT_FALSE(status["state"].contains("playError"));
  EXPECT_FALSE(status["hasKey"].asBool());
  EXPECT_FALSE(status["serverInstalled"].asBool());
  EXPECT_TRUE(status.contains("beammpFound"));

  struct Case {
    std::string request;
    std::string error;
  };
  const Case cases[] = {
      {R"({"action":"dance"})", "unbekannte Aktion"},
      {R"({"action":"play"})", "Der Server läuft nicht."},
      {R"({"action":"join","code":"BMP-123"})", "Der Code ist unvollständig (Format: BMP-XXXXX-XXXXX)."},
      {R"({"action":"join","code":"1.2.3.4:0"})", "Ungültiger Code. Erwartet: BMP-XXXXX-XXXXX oder IP:Port."},
      {R"({"action":"start","level":"nowhere","authKey":"  my-own-key  "})", "Karte nicht gefunden."},
  };
  for (const auto& c : cases) {
    auto r = launcher.post("/api/hostserver", c.request);
    EXPECT_EQ(r.status, 400) << c.request;
    EXPECT_EQ(body(r)["error"].asString(), c.error) << c.request << " " << r.body;
  }
  // The refused start still stored the key, trimmed; the pages learn only that there is one.
  auto stored = launcher.post("/api/hostserver", R"({"action":"stop"})");
  EXPECT_EQ(stored.status, 200);
  EXPECT_TRUE(body(stored)["hasKey"].asBool());
  EXPECT_EQ(test::gunzip(stored.body).find("my-own-key"), std::string::npos);
  auto settings = readFile(dir / "data" / "settings.json").value_or("");
  EXPECT_NE(settings.find("\"my-own-key\""), std::string::npos);
  // "-" forgets it.
  launcher.post("/api/hostserver", R"({"action":"start","level":"nowhere","authKey":"-"})");
  EXPECT_FALSE(body(launcher.get("/api/hostserver"))["hasKey"].asBool());
  // A member of the wrong type is refused before anything happens.
  EXPECT_EQ(launcher.post("/api/hostserver", R"({"action":"start","maxPlayers":"viele"})").status, 400);
}

}  // namespace
}  // namespace varnix
