// The launcher updating itself for real: a copy of this build's launcher
// finds the next release (the same program with version 1.7.0) through the
// stand-in update server, installs it, and the new launcher takes over.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "core/json.hpp"
#include "core/outside_services.hpp"
#include "platform/platform.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// The next release, built beside the tests (tests/CMakeLists.txt).
const fs::path kNextBinary = fs::path(VARNIX_BINARY).parent_path() / "tests" / "varnix-drive-next";

// Read in binary so the bytes can be hashed and compared. A missing file gives an empty string.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sha256Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned i = 0; i < n; ++i) {
    // Two digits with a leading zero keep the text at a fixed length: byte 10 becomes "0a", and
    // the 32 bytes of the digest give 64 characters. The buffer has room for both digits and the
    // terminator.
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    out += buf;
  }
  return out;
}

// Unpacks a gzip body first. Text that does not parse gives an empty Json, so the field checks
// fail instead of the helper throwing.
Json answer(const HttpClientResponse& r) {
  auto text = r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body;
  auto j = Json::parse(text);
  return j ? *j : Json();
}

// No connection and a status other than 200 both give nullopt, so a polling test can treat a
// launcher that is not up yet as "not done".
std::optional<Json> tryGet(const std::string& url) {
  auto r = httpRequest({.url = url, .timeout = std::chrono::seconds(5)});
  if (!r || r->status != 200) return std::nullopt;
  return answer(*r);
}

// A launcher started from a program file of the test's own (the shared
// LauncherProcess always starts this build's), with its output collected.
class InstalledLauncher {
 public:
  InstalledLauncher(const fs::path& program, const fs::path& dataDir, std::vector<std::string> args,
                    std::map<std::string, std::string> env)
      : output_(std::make_shared<Output>()) {
    env["VRNX_DATA"] = dataDir.string();
    // try_emplace leaves the addresses a test passed in as they are and fills in the rest.
    for (std::string_view service : outsideServiceNames()) env.try_emplace(std::string(service), test::kNoService);
    auto child = platform::spawn({.program = program, .args = std::move(args), .extraEnv = env,
                                  .tiedToLauncher = true, .captureOutput = true});
    if (!child) throw std::runtime_error(child.error());
    pid_ = child->pid;
    // The successor inherits the output, so the pipe stays open until both end.
    std::thread([fd = child->outputFd, out = output_] {
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        std::lock_guard lock(out->m);
        out->text.append(buf, static_cast<size_t>(n));
      }
      ::close(fd);
    }).detach();
  }
  // Ends just the process started here. A successor launched by an update has another pid and must
  // be told to quit separately.
  ~InstalledLauncher() {
    if (!exited_) {
      platform::killProcess(pid_);
      platform::waitChild(pid_, std::chrono::seconds(5));
    }
  }
  std::string log() const {
    std::lock_guard lock(output_->m);
    return output_->text;
  }
  bool waitExit(std::chrono::milliseconds limit) {
    // The result is remembered so that a process already waited for is not waited for again, here
    // or in the destructor.
    if (!exited_) exited_ = platform::waitChild(pid_, limit).has_value();
    return exited_;
  }

 private:
  struct Output {
    mutable std::mutex m;
    std::string text;
  };
  // Shared with the detached reader thread, which can still be appending after this object is
  // gone.
  std::shared_ptr<Output> output_;
  platform::Pid pid_ = 0;
  bool exited_ = false;
};

// Tries done every 100 ms and once more after the limit, so a condition met during the last pause
// still counts. done may run many times and must allow that.
template <class F>
bool waitFor(F&& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

TEST(SelfUpdate, InstallsTheNextReleaseAndTheNewLauncherCleansUp) {
  test::TempDir dir;
  const fs::path program = dir / "install" / "varnix-drive";
  fs::create_directories(program.parent_path());
  // The update replaces the program file, so the test works on a copy and leaves the build's own
  // launcher as it is.
  fs::copy_file(VARNIX_BINARY, program);
  const std::string before = fileBytes(program);

  test::TempDir site;
  const std::string next = fileBytes(kNextBinary);
  test::touch(site / "Varnix-next.bin", next);
  Json manifest = Json::object();
  manifest.set("version", "1.7.0");
  // A relative name, which the launcher has to resolve against the address of update.json.
  manifest.set("url", "Varnix-next.bin");
  manifest.set("sha256", sha256Hex(next));
  manifest.set("notes", "Schneller Start");
  test::touch(site / "update.json", manifest.dump());
  test::WebStandin web(site.path());

  // The port is chosen in advance because old and new launcher must use the same address, and the
  // test goes on polling it across the change.
  const std::string addr = "127.0.0.1:" + std::to_string(test::freePort());
  InstalledLauncher old(program, dir / "data", {"-nobrowser", "-addr", addr},
                        {{"VRNX_UPDATE_URL", web.url() + "update.json"},
                         {"VRNX_CA_FILE", web.caFile().string()},
                         {"HOME", (dir / "home").string()}});
  const std::string url = "http://" + addr + "/";
  // The constructor returns right after the spawn, so the first answer is awaited here.
  ASSERT_TRUE(waitFor([&] { return tryGet(url + "api/update?a=status").has_value(); }, std::chrono::seconds(30)))
      << old.log();
  // Sends the quit request when the test ends, also when an ASSERT returns early. Declared after
  // old, it is destroyed first, so whichever launcher is serving then gets the request before
  // old's destructor runs.
  struct QuitAtEnd {
    std::string url;
    ~QuitAtEnd() { httpRequest({.url = url + "api/quit", .timeout = std::chrono::seconds(3)}); }
  } quitNew{url};

  auto check = tryGet(url + "api/update").value_or(Json());
  EXPECT_EQ(check["current"].asString(), "1.6.3");
  EXPECT_EQ(check["latest"].asString(), "1.7.0");
  EXPECT_EQ(check["notes"].asString(), "Schneller Start");
  EXPECT_TRUE(check["available"].asBool());
  EXPECT_FALSE(check.contains("installNote"));

  EXPECT_TRUE(tryGet(url + "api/update?a=install").value_or(Json())["ok"].asBool());
  EXPECT_TRUE(tryGet(url + "api/update?a=install").value_or(Json())["ok"].asBool());  // the same install, not a second
  // The phase may be visible only briefly before the old launcher goes away, so seeing it once is
  // recorded. An "error" phase ends the wait early, and failed requests are simply tried again.
  bool sawRestarting = false;
  waitFor([&] {
    auto st = tryGet(url + "api/update?a=status");
    if (st && (*st)["phase"].asString() == "restarting" && (*st)["progress"].asDouble() == 1) sawRestarting = true;
    return sawRestarting || (st && (*st)["phase"].asString() == "error");
  }, std::chrono::seconds(120));
  EXPECT_TRUE(sawRestarting) << old.log();

  ASSERT_TRUE(old.waitExit(std::chrono::seconds(60))) << old.log();
  // The new launcher serves on the same address and reports the new version.
  Json status;
  ASSERT_TRUE(waitFor([&] {
    auto st = tryGet(url + "api/status");
    // Keeps the latest answer for the failure message.
    if (st) status = *st;
    return st && (*st)["appVersion"].asString() == "1.7.0";
  }, std::chrono::seconds(60))) << old.log() << status.dump();
  // The old program file is removed some time after the new launcher starts serving, so this is
  // polled too.
  EXPECT_TRUE(waitFor([&] { return !fs::exists(program.string() + ".old"); }, std::chrono::seconds(30))) << old.log();
  EXPECT_EQ(sha256Hex(fileBytes(program)), sha256Hex(next));
  // If both builds were identical, the hash check above would also pass without an update.
  EXPECT_NE(before, next);
  EXPECT_FALSE(fs::exists(program.string() + ".update"));
}

TEST(AuxiliaryEndpoints, SetupDebugAndOnlineThroughTheRealRouter) {
  test::TempDir dir;
  fs::create_directories(dir / "home");
  // This constructor waits until the launcher listens, so the requests can follow at once.
  test::LauncherProcess l(dir / "data", {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                         .env = {{"HOME", (dir / "home").string()}}});
  auto setup = answer(l.get("/api/setup"));
  EXPECT_EQ(setup["appVersion"].asString(), "1.6.3");
  EXPECT_EQ(setup["configDir"].asString(), (dir / "data").string());
  EXPECT_EQ(setup["os"].asString().substr(0, 6), "linux/");
  // Whether a game is found depends on the machine, so these defaults are checked only when there
  // is none.
  if (!setup["gameFound"].asBool()) {
    EXPECT_EQ(setup["gamePath"].asString(), "");
    EXPECT_EQ(setup["gameExe"].asString(), "BeamNG.drive.exe");
  }

  // Without the switch the debug endpoints do not exist; the switch counts at once.
  for (const char* path : {"/api/dbg/ls?p=", "/api/dbg/read?p=x", "/api/dbg/grep?dir=&q=a"}) {
    auto r = l.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "404 page not found\n") << path;
  }
  test::touch(dir / "data" / "debug.flag", "on\n");
  // A 400 instead of the earlier 404 shows that the endpoint now exists, without a restart, and
  // that it refuses a path leading upwards.
  EXPECT_EQ(l.get("/api/dbg/ls?p=user:../..").status, 400);

  EXPECT_EQ(answer(l.get("/api/openurl?k=nothing"))["error"].asString(), "unbekannter Link");
  EXPECT_EQ(l.get("/api/open?what=nothing").body, "ok\n");
  // The counter service is unreachable here: no number.
  EXPECT_EQ(answer(l.get("/api/online")).dump(), "{\"online\":null}");

  auto diag = answer(l.get("/api/diagnostics"));
  ASSERT_TRUE(diag["ok"].asBool()) << diag.dump();
  // The report has to lie directly in the data folder, not in a folder below it.
  EXPECT_EQ(fs::path(diag["file"].asString()).parent_path(), dir / "data");
  EXPECT_TRUE(fs::exists(diag["file"].asString()));
}

}  // namespace
}  // namespace varnix
