// Hosting end to end in the running launcher: the stand-in BeamMP server is
// downloaded from the HTTPS stand-in, configured, started and opened on
// miniupnpd; the own "play" goes through the stand-in BeamMP launcher into the
// stand-in game; "stop" ends it all. Runs in a network namespace (with the
// router) on the virtual desktop of tests/with-desktop.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fake_game_lua.hpp"
#include "launch_fixture.hpp"
#include "multiplayer/invite_code.hpp"
#include "multiplayer/server_files.hpp"
#include "netns_support.hpp"
#include "platform/beammp_program.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Json hostStatus(test::LauncherProcess& launcher) { return test::jsonBody(launcher.get("/api/hostserver")); }

std::string hostPost(test::LauncherProcess& launcher, const Json& request, int* status = nullptr) {
  auto r = launcher.post("/api/hostserver", request.dump());
  if (status) *status = r.status;
  return test::jsonBody(r).dump();
}

// ServerConfig.toml as Python's TOML reader sees it, as JSON.
Json readTomlWithPython(const fs::path& file) {
  platform::SpawnOptions o;
  o.program = "python3";
  o.args = {"-c", "import json,sys,tomllib; print(json.dumps(tomllib.load(open(sys.argv[1],'rb'))))", file.string()};
  o.captureOutput = true;
  auto child = platform::spawn(o);
  if (!child) return Json();
  const std::string out = platform::readAllAndClose(child->outputFd);
  platform::waitChild(child->pid);
  return Json::parse(out).value_or(Json(out));
}

std::string leases() {
  std::ifstream in(test::namespaceDir() / "leases");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Seconds since the test began, for the log of its stages.
struct Stages {
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  void operator()(const char* what) const {
    std::cout << "[" << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() << " s] " << what
              << std::endl;
  }
};

TEST(DesktopHostEndToEnd, DownloadConfigureStartMapPlayAndStop) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs a desktop (tests/with-desktop.sh)";
  VARNIX_RUN_IN_NAMESPACE();
  Stages stage;

  test::LaunchInstall install;
  ASSERT_TRUE(install.error().empty()) << install.error();
  // The stand-in BeamMP launcher as this system's BeamMP launcher.
  const fs::path beammp = install.dir() / "BeamMP-Launcher";
  fs::create_directories(beammp);
  fs::copy_file(FAKE_BEAMMP_BINARY, beammp / "BeamMP-Launcher", fs::copy_options::overwrite_existing);
  Json settings = Json::object();
  settings.set("beammpPath", beammp.string());
  settings.set("autoJoin", true);
  settings.set("afterLaunch", "keep");
  test::touch(install.data() / "settings.json", settings.dump());

  // The server program on the code-hosting stand-in: the stand-in server
  // (past the size check), its second half sent slowly (a pause before each
  // 64-KiB piece) so the progress can be seen.
  test::TempDir site;
  test::WebStandin web(site.path());
  ::setenv("VRNX_CODE_HOST", web.url().c_str(), 1);
  auto source = serverExeDownload();
  ASSERT_TRUE(source) << source.error();
  const std::string asset = source->url.substr(web.url().size() - 1);
  auto program = readFile(fs::path(VARNIX_BINARY).parent_path() / "tests/standins/fake_beammp_server");
  ASSERT_TRUE(program);
  std::string padded = *program;
  if (padded.size() <= kServerExeMinBytes) padded.append(kServerExeMinBytes + 1 - padded.size(), '\0');
  test::touch(site / asset.substr(1), padded);
  web.setRoutes("{\"" + asset + "\": {\"stallMs\": 700}}");

  auto launcher = install.start({{"VRNX_CODE_HOST", web.url()},
                                 {"VRNX_CA_FILE", web.caFile().string()},
                                 {"VRNX_SSDP", "239.255.255.250:1900"},
                                 {"VRNX_ROUTE_PROBE", "192.168.77.254"},
                                 {"VRNX_IP_ECHO", test::kNoService},
                                 {"FAKE_GAME_MP", "ok"},
                                 {"FAKE_BEAMMP_READY_MS", "500"},
                                 {"FAKE_SERVER_PLAYERS", "1"}});
  launcher.get("/api/levels");
  stage("launcher up");

  Json start = Json::object();
  start.set("action", "start");
  start.set("level", "gridmap_v2");
  start.set("name", "Freunde \"&\" <Co>");
  start.set("authKey", "e2e-key-123");
  start.set("maxPlayers", 4);
  int status = 0;
  const std::string started = hostPost(launcher, start, &status);
  ASSERT_EQ(status, 200) << started << launcher.log();
  stage("start accepted");

  // The download, with progress between the two halves.
  double progress = 0;
  EXPECT_TRUE(test::eventually([&] {
    Json s = hostStatus(launcher)["state"];
    progress = s["progress"].asDouble();
    return s["phase"].asString() == "download" && progress > 0 && progress < 1;
  }, 60s)) << hostStatus(launcher).dump() << launcher.log();
  EXPECT_EQ(hostStatus(launcher)["state"]["msg"].asString(), "BeamMP-Server wird heruntergeladen …");

  Json state;
  ASSERT_TRUE(test::eventually([&] {
    state = hostStatus(launcher)["state"];
    return state["phase"].asString() == "running" || state["phase"].asString() == "error";
  }, 120s)) << state.dump() << launcher.log();
  ASSERT_EQ(state["phase"].asString(), "running") << state.dump() << launcher.log();
  std::cout << "download progress seen: " << progress << "\n";
  stage("running");

  // Installed, executable, and the server said it started.
  const fs::path exe = install.data() / "server" / platform::beamMPServerProgram().file;
  EXPECT_EQ(readFile(exe).value_or(""), padded);
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  bool sawStart = false;
  for (const auto& line : state["log"].items()) sawStart = sawStart || line.asString().find("ALL SYSTEMS STARTED") != std::string::npos;
  EXPECT_TRUE(sawStart) << state.dump();

  // ServerConfig.toml, read by Python's TOML reader; private to the user.
  const fs::path config = install.data() / "server" / "ServerConfig.toml";
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Json toml = readTomlWithPython(config);
  Json general = toml["General"];
  EXPECT_EQ(general["Name"].asString(), "Freunde \"&\" <Co>") << toml.dump();
  EXPECT_EQ(general["Port"].asInt().value_or(0), 30814);
  EXPECT_EQ(general["AuthKey"].asString(), "e2e-key-123");
  EXPECT_EQ(general["MaxPlayers"].asInt().value_or(0), 4);
  EXPECT_EQ(general["MaxCars"].asInt().value_or(0), 3);
  EXPECT_EQ(general["Map"].asString(), "/levels/gridmap_v2/info.json");
  EXPECT_EQ(general["ResourceFolder"].asString(), "Resources");
  EXPECT_EQ(general["Tags"].asString(), "Freeroam");
  EXPECT_TRUE(toml["Misc"]["ImScaredOfUpdates"].asBool());

  // The router: both ports mapped to this machine on miniupnpd, its outside
  // address shown with the codes.
  EXPECT_EQ(state["upnp"].asString(), "ok") << state["upnpMsg"].asString();
  EXPECT_EQ(state["lanIp"].asString(), "192.168.77.1");
  EXPECT_EQ(state["publicIp"].asString(), "11.0.0.2");
  EXPECT_EQ(state["code"].asString(), encodeInvite("11.0.0.2", 30814));
  EXPECT_EQ(state["lanCode"].asString(), encodeInvite("192.168.77.1", 30814));
  EXPECT_EQ(state["code"].asString().rfind("BMP-", 0), 0u);
  const std::string mapped = leases();
  EXPECT_NE(mapped.find("TCP:30814:192.168.77.1:30814:"), std::string::npos) << mapped;
  EXPECT_NE(mapped.find("UDP:30814:192.168.77.1:30814:"), std::string::npos) << mapped;
  // The key reaches neither the log nor the page.
  EXPECT_EQ(hostStatus(launcher).dump().find("e2e-key-123"), std::string::npos);
  EXPECT_EQ(launcher.log().find("e2e-key-123"), std::string::npos);

  // "play": the own game joins 127.0.0.1:30814 through the BeamMP launcher.
  Json play = Json::object();
  play.set("action", "play");
  play.set("model", "pickup");
  play.set("config", "race");
  const std::string played = hostPost(launcher, play, &status);
  ASSERT_EQ(status, 200) << played << launcher.log();
  install.startRecord();
  stage("game started");
  const fs::path calls = install.dir() / "fake_game_lua.jsonl";
  std::vector<Json> connects;
  EXPECT_TRUE(test::eventually([&] {
    connects = test::readFakeGameRecord(calls).of("MPCoreNetwork.connectToServer");
    return !connects.empty();
  }, 90s)) << readFile(calls).value_or("no Lua record") << launcher.log();
  if (!connects.empty()) {
    EXPECT_EQ(connects[0]["args"].dump(), R"(["127.0.0.1",30814,"Mein Server",true])");
  }

  // "stop": the server obeys "exit", both mappings go, the phase is idle.
  Json stop = Json::object();
  stop.set("action", "stop");
  const auto stopAt = std::chrono::steady_clock::now();
  hostPost(launcher, stop, &status);
  EXPECT_EQ(status, 200);
  ASSERT_TRUE(test::eventually([&] {
    state = hostStatus(launcher)["state"];
    return state["phase"].asString() == "idle";
  }, 30s)) << state.dump() << launcher.log();
  const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt);
  std::cout << "stop to idle: " << stopMs.count() << " ms\n";
  stage("idle");
  EXPECT_EQ(state["msg"].asString(), "Server gestoppt");
  EXPECT_EQ(state["code"].asString(), "");
  bool obeyed = false, killed = false;
  for (const auto& line : state["log"].items()) obeyed = obeyed || line.asString().find("Shutting down") != std::string::npos;
  killed = launcher.log().find("killing it") != std::string::npos;
  EXPECT_TRUE(obeyed) << state.dump();
  EXPECT_FALSE(killed) << "the server ended by itself on \"exit\", within the 3-s grace time\n" << launcher.log();
  EXPECT_EQ(leases().find("30814"), std::string::npos) << leases();
  install.killGames();
}

}  // namespace
}  // namespace varnix
