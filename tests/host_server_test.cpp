// The hosted server against the stand-in BeamMP server program: start, the
// console rules, the codes, stop, the failures, the start time-out with a
// clock the test moves. The router is a stand-in here (no router search on
// the test machine's network); the real one is in upnp_namespace_test.cpp.
#include "multiplayer/host_server.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/files.hpp"
#include "core/settings.hpp"
#include "multiplayer/career_mp.hpp"
#include "multiplayer/host_state.hpp"
#include "multiplayer/server_files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path fakeServerBinary() { return fs::path(VARNIX_BINARY).parent_path() / "tests/standins/fake_beammp_server"; }

// A copy of the stand-in large enough to count as an installed server program.
void installFakeServer(const fs::path& exe) {
  auto program = readFile(fakeServerBinary());
  ASSERT_TRUE(program);
  std::string padded = *program;
  if (padded.size() <= kServerExeMinBytes) padded.append(kServerExeMinBytes + 1 - padded.size(), '\0');
  ASSERT_TRUE(writeFileDirect(exe, padded, 0755));
  ::chmod(exe.c_str(), 0755);
}

struct JoinCall {
  std::string address;
  int port = 0;
  std::string name;
  bool forced = false;
  MPJoin join;
};

class HostServer : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = dir_ / "BeamMP-Server";
    installFakeServer(exe_);
    ::setenv("VRNX_SERVER_EXE", exe_.c_str(), 1);
    ::setenv("VRNX_CODE_HOST", test::kNoService, 1);
    ::setenv("FAKE_SERVER_RECORD", (dir_ / "record.txt").c_str(), 1);
    HostHooks& h = hostHooks();
    h = defaultHostHooks();
    h.findLevel = [](const std::string& id) -> std::optional<Level> {
      if (id != "italy" && id != "west_coast_usa") return std::nullopt;
      Level l;
      l.ID = id;
      return l;
    };
    h.join = [this](const std::string& a, int p, const std::string& n, bool f, const MPJoin& j)
        -> std::expected<void, std::string> {
      std::lock_guard lock(mu_);
      joins_.push_back({a, p, n, f, j});
      if (!joinError_.empty()) return std::unexpected(joinError_);
      return {};
    };
    h.setupRouter = [this](int port) {
      ++setups_;
      RouterSetup s;
      s.lanIp = "192.168.1.20";
      s.publicIp = "84.12.3.4";
      s.upnp = "ok";
      s.mapped = {"TCP", "UDP"};
      s.lease = 3600;
      mappedPort_ = port;
      return s;
    };
    h.renewRouter = [this](const RouterSetup&, int) { ++renewals_; };
    h.releaseRouter = [this](RouterSetup& s, int) {
      ++releases_;
      s.mapped.clear();
    };
    h.releaseLeftovers = [] {};
    h.now = [this] { return base_ + std::chrono::seconds(clockOffset_.load()); };
  }
  void TearDown() override {
    stopHostServerAndWait();
    waitFor([] { return !hostServerRunning(); }, "no server left");
    for (const char* v : {"VRNX_SERVER_EXE", "VRNX_CODE_HOST", "FAKE_SERVER_RECORD", "FAKE_SERVER_MODE",
                          "FAKE_SERVER_PLAYERS", "FAKE_SERVER_LEAVES", "FAKE_SERVER_EXIT_DELAY_MS"})
      ::unsetenv(v);
    hostHooks() = defaultHostHooks();
    hostReset({});
  }

  static void waitFor(const std::function<bool()>& condition, const std::string& what,
                      std::chrono::seconds limit = 60s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "waited in vain for " << what << "; phase "
                                                       << getHostState().Phase << " " << getHostState().Error;
      std::this_thread::sleep_for(20ms);
    }
  }
  static HostState waitPhase(const std::string& phase) {
    waitFor([&] { return getHostState().Phase == phase; }, "phase " + phase);
    return getHostState();
  }
  static bool logHas(const std::string& text) {
    for (const auto& l : getHostState().Log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  test::TempDir dir_;
  fs::path exe_;
  std::mutex mu_;
  std::vector<JoinCall> joins_;
  std::string joinError_;
  std::atomic<int> setups_{0}, renewals_{0}, releases_{0}, mappedPort_{0};
  std::atomic<long> clockOffset_{0};
  std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
};

TEST_F(HostServer, StartsRunsCountsPlayersAndStopsCleanly) {
  ::setenv("FAKE_SERVER_PLAYERS", "5", 1);
  ::setenv("FAKE_SERVER_LEAVES", "2", 1);
  ::setenv("FAKE_SERVER_EXIT_DELAY_MS", "300", 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .name = "  ", .key = "my-secret-key", .maxPlayers = 50}));
  auto starting = getHostState();
  EXPECT_EQ(starting.Level, "italy");
  EXPECT_EQ(starting.Title, "Italy");
  EXPECT_EQ(starting.Port, 30814);
  EXPECT_GT(starting.Started, 0);
  // A second start while this one is on its way is refused.
  EXPECT_EQ(startHostServer({.level = "italy"}).error(), "Der Server läuft bereits.");

  auto running = waitPhase("running");
  EXPECT_EQ(running.Msg, "Server läuft");
  EXPECT_EQ(running.PublicIP, "84.12.3.4");
  EXPECT_EQ(running.LanIP, "192.168.1.20");
  EXPECT_EQ(running.Code, "BMP-2M1G1-G8Y2Y");
  EXPECT_EQ(running.LanCode, "BMP-60N00-H8Y2Y");
  EXPECT_EQ(running.UPnP, "ok");
  EXPECT_EQ(mappedPort_.load(), 30814);
  EXPECT_TRUE(hostServerRunning());
  waitFor([] { return getHostState().Players == 3; }, "3 players");
  EXPECT_TRUE(logHas("ALL SYSTEMS STARTED SUCCESSFULLY"));
  EXPECT_FALSE(logHas("\x1b["));  // colours gone

  auto record = readFile(dir_ / "record.txt");
  ASSERT_TRUE(record);
  EXPECT_NE(record->find("cwd=" + serverDir().string()), std::string::npos) << *record;
  EXPECT_NE(record->find("Name = \"Varnix.drive Server\""), std::string::npos);
  EXPECT_NE(record->find("MaxPlayers = 8"), std::string::npos);
  EXPECT_NE(record->find("AuthKey = \"my-secret-key\""), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((serverDir() / "ServerConfig.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The lease is renewed while the server runs.
  clockOffset_ += 1801;
  waitFor([&] { return renewals_.load() >= 1; }, "a lease renewal");

  const auto stopAt = std::chrono::steady_clock::now();
  stopHostServer();
  auto idle = waitPhase("idle");
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 3s + 2s);
  EXPECT_EQ(idle.Msg, "Server gestoppt");
  EXPECT_EQ(idle.Code, "");
  EXPECT_EQ(idle.LanCode, "");
  EXPECT_TRUE(logHas("Shutting down"));  // it obeyed "exit", it was not killed
  EXPECT_EQ(releases_.load(), 1);
  EXPECT_FALSE(hostServerRunning());
  for (const auto& line : getHostState().Log) EXPECT_EQ(line.find("my-secret-key"), std::string::npos) << line;
}

TEST_F(HostServer, CareerAutoPlayJoinsTheOwnServer) {
  test::touch(serverDir() / "ResourcesCareer" / "Server" / "CareerMP" / "careerMP.lua", "-- CareerMP");
  ASSERT_TRUE(startHostServer({.level = "ignored", .name = "Anna", .key = "k", .maxPlayers = 1, .career = true,
                               .autoPlay = true, .model = "pickup", .config = "base"}));
  waitPhase("running");
  waitFor([&] {
    std::lock_guard lock(mu_);
    return !joins_.empty();
  }, "the own join");
  {
    std::lock_guard lock(mu_);
    EXPECT_EQ(joins_[0].address, "127.0.0.1");
    EXPECT_EQ(joins_[0].port, 30814);
    EXPECT_EQ(joins_[0].name, "Anna");
    EXPECT_TRUE(joins_[0].forced);
    EXPECT_EQ(joins_[0].join.Model, "pickup");
    EXPECT_EQ(joins_[0].join.Config, "base");
    EXPECT_TRUE(joins_[0].join.Career);
    EXPECT_EQ(joins_[0].join.Player, "");
  }
  auto config = readFile(serverDir() / "ServerConfig.toml").value_or("");
  for (const char* line : {"Map = \"/levels/west_coast_usa/info.json\"", "Tags = \"Career\"", "MaxCars = 100",
                           "ResourceFolder = \"ResourcesCareer\"", "MaxPlayers = 8", "Name = \"Anna\""})
    EXPECT_NE(config.find(line), std::string::npos) << line;
  EXPECT_TRUE(fs::is_directory(serverDir() / "ResourcesCareer" / "Server"));
  EXPECT_EQ(readFile(serverDir() / "ResourcesCareer" / "launcher-copied.json").value_or(""), "null");
  EXPECT_TRUE(getHostState().Career);
}

TEST_F(HostServer, CareerFetchesCareerMPFirst) {
  fs::remove_all(serverDir() / "ResourcesCareer");
  test::TempDir site;
  test::WebStandin web(site.path());
  ::setenv("VRNX_CODE_HOST", web.url().c_str(), 1);
  const std::string url = careerMPDownload().value().url;
  const std::string archive = url.substr(url.find('/', url.find("://") + 3) + 1);

  // Not there: the start ends in an error naming CareerMP, and nothing runs.
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k", .career = true}));
  auto failed = waitPhase("error");
  EXPECT_EQ(failed.Error, "CareerMP konnte nicht geladen werden: Download fehlgeschlagen (HTTP 404)");
  EXPECT_FALSE(hostServerRunning());

  test::writeZip(site / archive, {{"CareerMP-main/Resources/Server/CareerMP/careerMP.lua", "-- CareerMP"},
                                  {"CareerMP-main/Resources/Client/CareerMP.zip", "client"}});
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k", .career = true}));
  waitPhase("running");
  EXPECT_EQ(readFile(serverDir() / "ResourcesCareer" / "Client" / "CareerMP.zip").value_or(""), "client");
  EXPECT_FALSE(fs::exists(serverDir() / "careermp.zip"));
}

TEST_F(HostServer, FailedOwnJoinKeepsTheServerRunning) {
  joinError_ = "Spiel nicht gefunden.";
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k", .autoPlay = true}));
  waitFor([] { return !getHostState().PlayErr.empty(); }, "the play error");
  EXPECT_EQ(getHostState().PlayErr, "Spiel nicht gefunden.");
  EXPECT_TRUE(logHas("Spielstart: Spiel nicht gefunden."));
  EXPECT_EQ(getHostState().Phase, "running");
}

TEST_F(HostServer, RefusesUnknownMapsAndMakesAKeyWhenThereIsNone) {
  EXPECT_EQ(startHostServer({.level = "nowhere", .key = "k"}).error(), "Karte nicht gefunden.");
  EXPECT_EQ(getHostState().Phase, "idle");
  updateSettings([](Settings& s) { s.BeamMPAutoKey.clear(); });
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "   "}));
  waitPhase("running");
  const std::string made = getSettings().BeamMPAutoKey;
  EXPECT_EQ(made.size(), 36u);
  EXPECT_EQ(made[14], '4');
  auto config = readFile(serverDir() / "ServerConfig.toml").value_or("");
  EXPECT_NE(config.find("AuthKey = \"" + made + "\""), std::string::npos);
}

TEST_F(HostServer, ServersThatEndByThemselvesSayWhy) {
  struct Case {
    const char* mode;
    std::string error;
  };
  const Case cases[] = {
      {"fail", "[ERROR] Failed to bind to port 30814: address in use"},
      {"crash", "[ERROR] Something went terribly wrong"},
      {"loader",
       "Dem BeamMP-Server fehlt die Bibliothek „liblua5.3.so.0“. Bitte das Paket installieren, das sie enthält, und "
       "erneut versuchen."},
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_SERVER_MODE", c.mode, 1);
    ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"})) << c.mode;
    auto failed = waitPhase("error");
    EXPECT_EQ(failed.Error, c.error) << c.mode;
    EXPECT_FALSE(hostServerRunning());
    // The stop button dismisses the error.
    stopHostServer();
    EXPECT_EQ(getHostState().Phase, "idle") << c.mode;
  }
}

TEST_F(HostServer, BadKeyShowsTheHint) {
  ::setenv("FAKE_SERVER_MODE", "badkey", 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  EXPECT_TRUE(waitPhase("running").KeyHint);
}

TEST_F(HostServer, AServerThatNeverReportsItsStartIsKilledAfter90Seconds) {
  ::setenv("FAKE_SERVER_MODE", "silent", 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitFor([] { return logHas("BeamMP Server"); }, "the server's first line");
  clockOffset_ += 89;
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(getHostState().Phase, "starting");
  clockOffset_ += 2;
  auto failed = waitPhase("error");
  EXPECT_EQ(failed.Error, "Der Server meldet sich nicht (Zeitüberschreitung).");
  EXPECT_FALSE(hostServerRunning());
  EXPECT_EQ(setups_.load(), 0);
}

TEST_F(HostServer, AServerIgnoringExitIsKilledAfterTheGraceTime) {
  ::setenv("FAKE_SERVER_MODE", "ignore-exit", 1);
  hostHooks().stopGrace = 500ms;
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitPhase("running");
  stopHostServer();
  auto idle = waitPhase("idle");
  EXPECT_EQ(idle.Msg, "Server gestoppt");
  EXPECT_TRUE(logHas("exit ignored"));
  EXPECT_EQ(releases_.load(), 1);
}

TEST_F(HostServer, StopDuringTheDownloadNeverStartsTheProgram) {
  test::TempDir site;
  auto program = readFile(exe_);
  ASSERT_TRUE(program);
  fs::remove(exe_);
  test::WebStandin web(site.path());
  ::setenv("VRNX_CODE_HOST", web.url().c_str(), 1);
  auto source = serverExeDownload();
  ASSERT_TRUE(source);
  const std::string asset = source->url.substr(source->url.find("/BeamMP/"));
  test::touch(site / asset.substr(1), *program);
  web.setRoutes("{\"" + asset + "\": {\"stallMs\": 1500}}");
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitFor([] { return getHostState().Phase == "download"; }, "the download");
  EXPECT_EQ(getHostState().Msg, "BeamMP-Server wird heruntergeladen …");
  stopHostServer();
  auto idle = waitPhase("idle");
  EXPECT_EQ(idle.Msg, "Server gestoppt");
  EXPECT_FALSE(logHas("BeamMP Server"));  // never started
  EXPECT_TRUE(serverExeInstalled(exe_));   // the download completed
  struct stat st {};
  ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(HostServer, AFailedDownloadEndsTheStart) {
  fs::remove(exe_);
  test::TempDir site;
  test::WebStandin web(site.path());
  ::setenv("VRNX_CODE_HOST", web.url().c_str(), 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  auto failed = waitPhase("error");
  EXPECT_EQ(failed.Error.rfind("BeamMP-Server konnte nicht geladen werden: ", 0), 0u) << failed.Error;
  EXPECT_NE(failed.Error.find("404"), std::string::npos) << failed.Error;
}

}  // namespace
}  // namespace varnix
