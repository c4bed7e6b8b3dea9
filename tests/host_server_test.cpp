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
#include "multiplayer/invite_code.hpp"
#include "multiplayer/server_files.hpp"
#include "fake_igd.hpp"
#include "netns_support.hpp"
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
  // The result is exactly one byte over the limit: with a limit of 1000 and a program of 600
  // bytes, 401 zeros are added to make 1001. Zeros after the end of an executable do not keep it
  // from running.
  if (padded.size() <= kServerExeMinBytes) padded.append(kServerExeMinBytes + 1 - padded.size(), '\0');
  ASSERT_TRUE(writeFileDirect(exe, padded, 0755));
  ::chmod(exe.c_str(), 0755);
}

// One recorded call of the join hook. The arguments are stored as copies, so a test can look at
// them after the call has returned.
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
    // A data folder of this process's own: ctest runs the cases side by side,
    // each in its own process, and they must not share the server folder.
    static const test::TempDir data;
    // Both statics are initialised once per process, so when several cases run in one process they
    // share this data folder and whatever earlier cases left in it.
    static const bool dataSet = ::setenv("VRNX_DATA", data.path().c_str(), 1) == 0;
    ASSERT_TRUE(dataSet);
    exe_ = dir_ / "BeamMP-Server";
    installFakeServer(exe_);
    ::setenv("VRNX_SERVER_EXE", exe_.c_str(), 1);
    ::setenv("VRNX_CODE_HOST", test::kNoService, 1);
    ::setenv("FAKE_SERVER_RECORD", (dir_ / "record.txt").c_str(), 1);
    HostHooks& h = hostHooks();
    // Starting from the defaults leaves the hooks that are not replaced below, such as the stop
    // grace time, as they are in the program.
    h = defaultHostHooks();
    // Only two map names exist for these tests. Any other gives nullopt, which a normal start
    // reports as "Karte nicht gefunden."
    h.findLevel = [](const std::string& id) -> std::optional<Level> {
      if (id != "italy" && id != "west_coast_usa") return std::nullopt;
      Level l;
      l.ID = id;
      return l;
    };
    h.join = [this](const std::string& a, int p, const std::string& n, bool f, const MPJoin& j)
        -> std::expected<void, std::string> {
      std::lock_guard lock(mu_);
      // The call is recorded before the error is returned, so a refused join leaves a record as
      // well.
      joins_.push_back({a, p, n, f, j});
      if (!joinError_.empty()) return std::unexpected(joinError_);
      return {};
    };
    h.setupRouter = [this](int port) {
      ++setups_;
      RouterSetup s;
      {
        std::lock_guard lock(mu_);
        s.machineIp = lan_;
        s.lanIp = lan_;
        // The state is captured while the set-up is still under way, before this hook returns its
        // "ok". That lets a test check what the page showed in the meantime.
        const HostState now = getHostState();
        setupSaw_.push_back({now.UPnP, now.LanIP, releases_.load()});
      }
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
      // Emptying the list marks the mappings as gone in the caller's own RouterSetup, which is
      // passed by reference.
      s.mapped.clear();
    };
    // Does nothing, so that a start does not go looking for a router to clear old mappings from.
    h.releaseLeftovers = [] {};
    h.lanAddress = [this] {
      ++lanChecks_;
      std::lock_guard lock(mu_);
      return lan_;
    };
    // Time stands still for the hosting code until a test adds seconds to clockOffset_. Time-outs
    // and renewals can thus be reached at once instead of being waited for.
    h.now = [this] { return base_ + std::chrono::seconds(clockOffset_.load()); };
  }
  void TearDown() override {
    // The server has to be gone before anything else is undone: the hooks capture this fixture,
    // and a server still running would call into it after its destruction. Only then are the
    // variables, the hooks and the shared state reset.
    stopHostServerAndWait();
    waitFor([] { return !hostServerRunning(); }, "no server left");
    for (const char* v : {"VRNX_SERVER_EXE", "VRNX_CODE_HOST", "FAKE_SERVER_RECORD", "FAKE_SERVER_MODE",
                          "FAKE_SERVER_PLAYERS", "FAKE_SERVER_LEAVES", "FAKE_SERVER_EXIT_DELAY_MS"})
      ::unsetenv(v);
    hostHooks() = defaultHostHooks();
    hostReset({});
  }

  // Polls every 20 ms against the real clock, not the one the tests move. The assertion leaves
  // only this helper, so after a time-out the test is marked failed but goes on with its next
  // line.
  static void waitFor(const std::function<bool()>& condition, const std::string& what,
                      std::chrono::seconds limit = 60s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "waited in vain for " << what << "; phase "
                                                       << getHostState().Phase << " " << getHostState().Error;
      std::this_thread::sleep_for(20ms);
    }
  }
  // Returns a second snapshot, read after the phase matched. A phase that lasts less than one 20
  // ms poll may be missed, so wait only for phases that last.
  static HostState waitPhase(const std::string& phase) {
    waitFor([&] { return getHostState().Phase == phase; }, "phase " + phase);
    return getHostState();
  }
  // Looks for the text within single log lines; a phrase split over two lines is not found.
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
  std::string lan_ = "192.168.1.20";
  // What the page showed at each router set-up: upnp, lanIp, releases so far.
  struct SetupSaw {
    std::string upnp, lanIp;
    int releases = 0;
  };
  std::vector<SetupSaw> setupSaw_;
  std::atomic<int> lanChecks_{0};
  std::atomic<int> setups_{0}, renewals_{0}, releases_{0}, mappedPort_{0};
  // Seconds added to base_ by the clock hook. Tests only ever increase it, so the hooked clock
  // never runs backwards.
  std::atomic<long> clockOffset_{0};
  std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
};

TEST_F(HostServer, StartsRunsCountsPlayersAndStopsCleanly) {
  ::setenv("FAKE_SERVER_PLAYERS", "5", 1);
  ::setenv("FAKE_SERVER_LEAVES", "2", 1);
  ::setenv("FAKE_SERVER_EXIT_DELAY_MS", "300", 1);
  // The inputs are chosen to be corrected: the blank name becomes "Varnix.drive Server" and 50
  // players become 8, as the recorded configuration shows further down.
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
  // Code is made from the router's public address and LanCode from the machine's LAN address, both
  // with port 30814.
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
  // 1801 s is just past half of the 3600 s lease that the router hook handed out, so the renewal
  // comes well before the mappings would expire.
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

TEST_F(HostServer, ANewLanAddressMovesTheMappingsAndTheCodes) {
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  EXPECT_EQ(waitPhase("running").LanCode, "BMP-60N00-H8Y2Y");
  // The same address at a check: the mappings stay.
  clockOffset_ += 31;
  waitFor([&] { return lanChecks_.load() >= 1; }, "a LAN check");
  // With the address unchanged, the check must neither release nor set up: the one set-up is that
  // of the start.
  EXPECT_EQ(setups_.load(), 1);
  EXPECT_EQ(releases_.load(), 0);

  {
    std::lock_guard lock(mu_);
    lan_ = "192.168.1.77";
  }
  clockOffset_ += 31;
  // The counter rises at the beginning of the hook, before its result is published. Waiting for
  // the count alone could read the old state, hence the second condition.
  waitFor([&] { return setups_.load() == 2 && getHostState().UPnP == "ok"; }, "the router set up again");
  auto moved = getHostState();
  EXPECT_EQ(moved.Phase, "running");
  EXPECT_EQ(moved.Msg, "Server läuft");
  EXPECT_EQ(moved.LanIP, "192.168.1.77");
  EXPECT_EQ(moved.LanCode, encodeInvite("192.168.1.77", 30814));
  {
    std::lock_guard lock(mu_);
    ASSERT_EQ(setupSaw_.size(), 2u);
    // The old mappings were deleted first, and meanwhile the page did not say "ok".
    EXPECT_EQ(setupSaw_[1].releases, 1);
    EXPECT_EQ(setupSaw_[1].upnp, "");
  }
  stopHostServer();
  waitPhase("idle");
  // One release belongs to the move to the new address, the other to the stop.
  EXPECT_EQ(releases_.load(), 2);
}

// The router's part with the real client (search, description, SOAP) against
// a router in a network namespace: the server process and its hooks as in the
// program, only the map and the own join stand in.
class HostServerRouter : public HostServer {
 protected:
  void useTheRealRouter(const test::FakeIgd& router) {
    ::setenv("VRNX_SSDP", router.ssdpTarget().c_str(), 1);
    // An outside address: its route is the default one (nothing is sent).
    ::setenv("VRNX_ROUTE_PROBE", "203.0.113.1", 1);
    ::setenv("VRNX_IP_ECHO", test::kNoService, 1);
    // Forgets a router found by an earlier run, so that the search really takes place against this
    // test's router.
    upnpForget();
    HostHooks& h = hostHooks();
    h.setupRouter = setupRouter;
    h.renewRouter = renewRouter;
    h.releaseRouter = releaseRouter;
    h.releaseLeftovers = releaseLeftoverMappings;
    h.lanAddress = localIPv4;
  }
  // Returns the calls made from position "from" on. The start is clamped to the size, so from = 9
  // with 4 calls gives an empty list and not an invalid iterator.
  static std::vector<std::string> since(const std::vector<std::string>& all, size_t from) {
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  // This file notes the mappings that are open on the router. It has to vanish with them, and to
  // survive a run that could not delete them, so that the next start knows what to remove.
  static bool recordExists() { return fs::exists(serverDir() / "upnp-mappings.json"); }
};

TEST_F(HostServerRouter, ARouterRefusingLeasesGetsLeaseZeroAndTheMappingIsDeletedOnEveryWayOut) {
  VARNIX_RUN_IN_NAMESPACE();
  test::FakeIgd router("192.168.77.1", /*refuseLeases=*/true);
  ASSERT_TRUE(router.ok());
  useTheRealRouter(router);
  // The full sequence of one start: for each protocol a 3600 s lease is tried first, and after the
  // refusal the same mapping is asked for again with lease 0.
  const std::vector<std::string> mapping = {
      "add TCP 30814 192.168.77.1 3600 refused", "add TCP 30814 192.168.77.1 0 ok",
      "add UDP 30814 192.168.77.1 3600 refused", "add UDP 30814 192.168.77.1 0 ok"};
  const std::vector<std::string> deleting = {"delete TCP 30814", "delete UDP 30814"};

  // Stop.
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  auto running = waitPhase("running");
  EXPECT_EQ(running.UPnP, "ok") << running.UPnPMsg;
  EXPECT_EQ(running.LanIP, "192.168.77.1");
  EXPECT_EQ(running.PublicIP, "11.0.0.2");
  EXPECT_EQ(router.calls(), mapping);
  for (const auto& [key, m] : router.mappings()) EXPECT_EQ(m.lease, 0) << key;
  EXPECT_TRUE(recordExists());
  stopHostServer();
  waitPhase("idle");
  // The router is polled even though the phase is already "idle", so the test does not depend on
  // the deletion being finished at the moment the phase changes.
  waitFor([&] { return router.mappings().empty(); }, "the mappings deleted after the stop");
  EXPECT_EQ(since(router.calls(), mapping.size()), deleting);
  EXPECT_FALSE(recordExists());

  // Quit: the launcher's end waits for the deletion.
  size_t mark = router.calls().size();
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitPhase("running");
  stopHostServerAndWait();
  // No polling here, on purpose: stopHostServerAndWait must not return before the mappings are
  // deleted.
  EXPECT_TRUE(router.mappings().empty());
  // Skips the calls made before this run and its own four add calls; what remains must be just the
  // two deletions.
  EXPECT_EQ(since(router.calls(), mark + mapping.size()), deleting);

  // A run that ends without deleting them, as when the launcher is killed:
  // the record stays, and the next start deletes them before mapping again.
  hostHooks().releaseRouter = [](RouterSetup&, int) {};
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitPhase("running");
  stopHostServerAndWait();
  EXPECT_EQ(router.mappings().size(), 2u);
  EXPECT_TRUE(recordExists());
  hostHooks().releaseRouter = releaseRouter;
  upnpForget();  // a new launcher knows no router yet
  mark = router.calls().size();
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitPhase("running");
  auto next = since(router.calls(), mark);
  // The comparisons below split the list after its second call, which needs at least two entries
  // to form valid iterators.
  ASSERT_GE(next.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(next.begin(), next.begin() + 2), deleting);
  EXPECT_EQ(std::vector<std::string>(next.begin() + 2, next.end()), mapping);
  stopHostServerAndWait();
  EXPECT_TRUE(router.mappings().empty());
  EXPECT_FALSE(recordExists());
}

TEST_F(HostServerRouter, ANewLanAddressSearchesTheRouterAgainAndMapsAnew) {
  VARNIX_RUN_IN_NAMESPACE();
  test::FakeIgd router("192.168.77.1", /*refuseLeases=*/false);
  ASSERT_TRUE(router.ok());
  useTheRealRouter(router);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  EXPECT_EQ(waitPhase("running").UPnP, "ok");
  const int searches = router.searches();
  const size_t mark = router.calls().size();
  // The machine moves to another address on its default route.
  ASSERT_EQ(std::system("ip addr add 192.168.77.50/24 dev lan0 && "
                        "ip route replace default via 192.168.77.254 dev lan0 onlink src 192.168.77.50"),
            0);
  // Makes sure the system already reports the new address before the clock moves; otherwise the
  // LAN check could run and see no change.
  ASSERT_EQ(localIPv4(), "192.168.77.50");
  clockOffset_ += 31;
  // Four more calls are expected: two deletions and two additions. The "ok" shows that the new
  // set-up has also reached the state.
  waitFor([&] { return router.calls().size() >= mark + 4 && getHostState().UPnP == "ok"; }, "the new mappings");
  // A higher search count proves that the router was looked for again from the new address and not
  // taken from memory.
  EXPECT_GT(router.searches(), searches);
  auto calls = since(router.calls(), mark);
  EXPECT_EQ(calls[0], "delete TCP 30814");
  EXPECT_EQ(calls[1], "delete UDP 30814");
  // rfind with position 0 is a prefix test. Only the protocol and port are compared here, not the
  // address and lease that follow.
  EXPECT_EQ(calls[2].rfind("add TCP 30814 ", 0), 0u);
  EXPECT_EQ(calls[3].rfind("add UDP 30814 ", 0), 0u);
  EXPECT_EQ(router.mappings().size(), 2u);
  stopHostServerAndWait();
  EXPECT_TRUE(router.mappings().empty());
}

TEST_F(HostServer, CareerAutoPlayJoinsTheOwnServer) {
  // With this file in place CareerMP counts as present, so the start does not try to download it.
  test::touch(serverDir() / "ResourcesCareer" / "Server" / "CareerMP" / "careerMP.lua", "-- CareerMP");
  // The map hook does not know "ignored", yet the start succeeds, because a career server always
  // uses west_coast_usa.
  ASSERT_TRUE(startHostServer({.level = "ignored", .name = "Anna", .key = "k", .maxPlayers = 1, .career = true,
                               .autoPlay = true, .model = "pickup", .config = "base"}));
  waitPhase("running");
  // The own join follows the start, so it may not have happened yet when the phase turns
  // "running".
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
  // The data folder is shared within a process, so a copy left by another career case would make
  // the download unnecessary and the test pointless.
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

  // Adding the archive now turns the 404 into a success. The files below CareerMP-main/Resources
  // end up in ResourcesCareer, without those leading folders.
  test::writeZip(site / archive, {{"CareerMP-main/Resources/Server/CareerMP/careerMP.lua", "-- CareerMP"},
                                  {"CareerMP-main/Resources/Client/CareerMP.zip", "client"}});
  // A new start is accepted straight from the "error" phase; no stop is needed in between.
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k", .career = true}));
  waitPhase("running");
  EXPECT_EQ(readFile(serverDir() / "ResourcesCareer" / "Client" / "CareerMP.zip").value_or(""), "client");
  EXPECT_FALSE(fs::exists(serverDir() / "careermp.zip"));
}

TEST_F(HostServer, FailedOwnJoinKeepsTheServerRunning) {
  // Set before the start, while no server is running that could call the join hook at the same
  // time.
  joinError_ = "Spiel nicht gefunden.";
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k", .autoPlay = true}));
  waitFor([] { return !getHostState().PlayErr.empty(); }, "the play error");
  EXPECT_EQ(getHostState().PlayErr, "Spiel nicht gefunden.");
  EXPECT_TRUE(logHas("Spielstart: Spiel nicht gefunden."));
  EXPECT_EQ(getHostState().Phase, "running");
}

TEST_F(HostServer, RefusesUnknownMapsAndMakesAKeyWhenThereIsNone) {
  // An unknown map is refused in the call itself, so the phase never leaves "idle".
  EXPECT_EQ(startHostServer({.level = "nowhere", .key = "k"}).error(), "Karte nicht gefunden.");
  EXPECT_EQ(getHostState().Phase, "idle");
  // Settings outlive a case within the process, so a key made earlier is cleared to force a new
  // one. The blank key below counts as none.
  updateSettings([](Settings& s) { s.BeamMPAutoKey.clear(); });
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "   "}));
  waitPhase("running");
  const std::string made = getSettings().BeamMPAutoKey;
  // The made key has the form of a version 4 UUID: 36 characters, with the version digit first in
  // the third group, at index 8 + 1 + 4 + 1 = 14.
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
  // In the first two modes the server's own error line becomes the message. In the third the
  // program cannot load a library, and the message names that library.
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
    // Checked without waiting: with no process left to end, the stop must clear the error before
    // it returns.
    EXPECT_EQ(getHostState().Phase, "idle") << c.mode;
  }
}

TEST_F(HostServer, BadKeyShowsTheHint) {
  ::setenv("FAKE_SERVER_MODE", "badkey", 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  // The server keeps running with a rejected key; only the hint flag tells the page about it.
  EXPECT_TRUE(waitPhase("running").KeyHint);
}

TEST_F(HostServer, AServerThatNeverReportsItsStartIsKilledAfter90Seconds) {
  ::setenv("FAKE_SERVER_MODE", "silent", 1);
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  // The clock may move only once the process is up. Moved earlier, the start could be timed from
  // the later clock reading, and the steps below would no longer straddle the limit.
  waitFor([] { return logHas("BeamMP Server"); }, "the server's first line");
  clockOffset_ += 89;
  // Real time for the hosting code to notice the moved clock. If it gave up too early, at 89 s,
  // the phase would have changed by the end of this pause.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(getHostState().Phase, "starting");
  clockOffset_ += 2;
  auto failed = waitPhase("error");
  EXPECT_EQ(failed.Error, "Der Server meldet sich nicht (Zeitüberschreitung).");
  EXPECT_FALSE(hostServerRunning());
  // The router is not touched until the server has reported its start, so a failed start leaves no
  // mappings to remove.
  EXPECT_EQ(setups_.load(), 0);
}

TEST_F(HostServer, AServerIgnoringExitIsKilledAfterTheGraceTime) {
  ::setenv("FAKE_SERVER_MODE", "ignore-exit", 1);
  // Shortens the wait before the kill so the test stays quick; TearDown restores the default.
  hostHooks().stopGrace = 500ms;
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitPhase("running");
  stopHostServer();
  auto idle = waitPhase("idle");
  EXPECT_EQ(idle.Msg, "Server gestoppt");
  EXPECT_TRUE(logHas("exit ignored"));
  // A killed server must release its mappings just as one that obeyed "exit" does.
  EXPECT_EQ(releases_.load(), 1);
}

TEST_F(HostServer, StopDuringTheDownloadNeverStartsTheProgram) {
  test::TempDir site;
  // The padded program is read before it is removed: it becomes the download, and its absence is
  // what makes the start download at all.
  auto program = readFile(exe_);
  ASSERT_TRUE(program);
  fs::remove(exe_);
  test::WebStandin web(site.path());
  ::setenv("VRNX_CODE_HOST", web.url().c_str(), 1);
  auto source = serverExeDownload();
  ASSERT_TRUE(source);
  // Keeps the leading slash, as the route table needs it; substr(1) drops it below to get a path
  // inside the served folder.
  const std::string asset = source->url.substr(source->url.find("/BeamMP/"));
  test::touch(site / asset.substr(1), *program);
  // The stall keeps the download going long enough for the poll to see the phase and for the stop
  // to arrive in the middle of it.
  web.setRoutes("{\"" + asset + "\": {\"stallMs\": 1500}}");
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  waitFor([] { return getHostState().Phase == "download"; }, "the download");
  EXPECT_EQ(getHostState().Msg, "BeamMP-Server wird heruntergeladen …");
  stopHostServer();
  // Stopping does not cut the transfer short. The program is still installed in full, and only the
  // launch that would have followed is dropped.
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
  // The served folder is empty, so the request for the program is answered with 404, which must
  // show up in the message.
  ASSERT_TRUE(startHostServer({.level = "italy", .key = "k"}));
  auto failed = waitPhase("error");
  EXPECT_EQ(failed.Error.rfind("BeamMP-Server konnte nicht geladen werden: ", 0), 0u) << failed.Error;
  EXPECT_NE(failed.Error.find("404"), std::string::npos) << failed.Error;
}

}  // namespace
}  // namespace varnix
