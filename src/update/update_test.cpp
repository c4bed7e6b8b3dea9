/*
 * Exercises the launcher's self-update, from version comparison to the install endpoint, against a
 * local web server that serves files out of temporary folders. The fixture hands installUpdate a
 * substitute program file, keeps its first bytes and compares them after each refused or failed
 * install. Outcomes arrive both as return values and through process-wide state, so that state is
 * read right after the install it belongs to. The endpoint test depends on its order of calls: a
 * failed check, a refused install, then checks that succeed.
 */
#include "update/update.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

#include "core/settings.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Two lowercase hex digits per digest byte, so 64 characters for SHA-256; buf holds both digits
// and the terminating zero.
std::string sha256Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    out += buf;
  }
  return out;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UpdateVersions, NewerComparesNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"v1.6.10", "1.6.9", true}, {"v1.6.3", "1.6.3", false}, {"1.6.3", "v1.6.3", false}, {"1.7", "1.6.3", true},
      {"1.6.3.1", "1.6.3", true}, {"1.6.3", "1.6.3.0", false}, {"1.6.x", "1.6.0", false}, {"1.6.x", "1.6.1", false},
      {" 2.0 ", "1.99.99", true}, {"1.6.2", "1.6.3", false}, {"", "1.6.3", false}, {"1.6.3", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(versionNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateVersions, RestartKeepsTheLauncherFlagsAndNamesTheOldProcess) {
  EXPECT_EQ(restartArguments({"-nobrowser", "-addr", "127.0.0.1:5000"}, 42),
            (std::vector<std::string>{"-nobrowser", "-addr", "127.0.0.1:5000", "-after-update", "42"}));
  // An earlier restart's flag is dropped in either spelling, with its value as the next argument
  // or after "=". Here 7 and 8 go and only 9 remains, so flags do not pile up over several
  // updates.
  EXPECT_EQ(restartArguments({"--after-update", "7", "-after-update=8", "-devui", "ui"}, 9),
            (std::vector<std::string>{"-devui", "ui", "-after-update", "9"}));
}

TEST(UpdateManifestFetch, ReadsResolvesAndReportsFaults) {
  test::TempDir site;
  // A url without a leading slash resolves against the manifest's folder, giving rel/Varnix.bin;
  // one with a slash starts at the server root, giving files/x.bin.
  test::touch(site / "rel" / "update.json", R"({"version": "1.7.0", "url": "Varnix.bin", "notes": "Neu"})");
  test::touch(site / "abs" / "update.json", R"({"version": "1.7.0", "url": "/files/x.bin"})");
  test::touch(site / "noversion.json", R"({"url": "x"})");
  test::touch(site / "broken.json", "{nope");
  test::WebStandin web(site.path());
  web.setRoutes(R"({"/down.json": {"status": 500, "body": "kaputt"}})");

  auto rel = fetchManifest(web.url() + "rel/update.json");
  ASSERT_TRUE(rel) << rel.error();
  EXPECT_EQ(rel->URL, web.url() + "rel/Varnix.bin");
  EXPECT_EQ(rel->Notes, "Neu");
  EXPECT_EQ(fetchManifest(web.url() + "abs/update.json")->URL, web.url() + "files/x.bin");
  EXPECT_EQ(fetchManifest(web.url() + "noversion.json").error(), "update.json braucht \"version\" und \"url\"");
  EXPECT_TRUE(fetchManifest(web.url() + "broken.json").error().starts_with("update.json ist ungültig: "));
  EXPECT_EQ(fetchManifest(web.url() + "down.json").error(), "Update-Server antwortet mit 500");
  auto requests = web.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests[0].find("Varnix-Launcher/1.6.3"), std::string::npos);
  EXPECT_NE(requests[0].find("no-cache"), std::string::npos);
}

// Installs into a stand-in "program" file of a temporary folder; every refused
// or failed install must leave it byte-identical and no download behind.
class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_ / "install" / "varnix-drive";
    // The literal is split after \x7f because a hex escape swallows every hex digit that follows,
    // and the E of ELF is one.
    test::touch(program_, "\x7f" "ELF the running launcher");
    original_ = fileBytes(program_);
    web_ = std::make_unique<test::WebStandin>(site_.path());
  }
  std::string serve(const std::string& name, const std::string& data) {
    test::touch(site_ / name, data);
    return web_->url() + name;
  }
  // An empty manifestAddress becomes one on the test server, so a case sets it only to test that
  // address itself. quit just counts its calls, which lets expectUntouched prove that none was
  // made.
  std::expected<void, std::string> install(const UpdateManifest& m, std::string manifestAddress = "") {
    if (manifestAddress.empty()) manifestAddress = web_->url() + "update.json";
    return installUpdate(manifestAddress, m,
                         {.program = program_, .restartArgs = {"-after-update", "1"}, .startWait = std::chrono::seconds(20),
                          .quit = [this] { ++quits_; }});
  }
  // Call it straight after a failed install, because the phase is that of the latest one. The quit
  // count is not reset between the cases of a loop, so one stray quit also fails the cases after
  // it.
  void expectUntouched() {
    EXPECT_EQ(fileBytes(program_), original_);
    EXPECT_FALSE(fs::exists(program_.string() + ".update"));
    EXPECT_FALSE(fs::exists(program_.string() + ".update.part"));
    EXPECT_FALSE(fs::exists(program_.string() + ".old"));
    EXPECT_EQ(getUpdateState().Phase, "error");
    EXPECT_EQ(quits_, 0);
  }

  // Members are destroyed in reverse order, so the server in web_ goes before the folder it serves
  // from.
  test::TempDir dir_, site_;
  fs::path program_;
  std::string original_;
  std::unique_ptr<test::WebStandin> web_;
  int quits_ = 0;
};

TEST_F(UpdateInstall, RefusedAndBadDownloadsLeaveTheProgramAsItWas) {
  const std::string program = "\x7f" "ELF" + std::string(2 << 20, 'p');
  const std::string notProgram = "MZ" + std::string(2 << 20, 'w');
  // Right first bytes but only 500,004 bytes long, while notProgram is over 2 MiB with wrong first
  // bytes; both get the same message.
  const std::string small = "\x7f" "ELF" + std::string(500000, 's');
  const std::string good = serve("next.bin", program);
  const std::string wrong = serve("wrong.bin", notProgram);
  const std::string tiny = serve("tiny.bin", small);
  web_->setRoutes(R"({"/cut.bin": {"bytes": 3000000, "truncate": 100000}})");
  const std::string zeros(64, '0');
  struct Case {
    std::string name;
    UpdateManifest m;
    std::string manifestAddress;
    std::string error;
  };
  // Cases about an address, the size or the first bytes carry the file's true hash, so the
  // checksum cannot be what refuses them. The two download cases need no true hash, because their
  // transfer fails first.
  const std::vector<Case> cases = {
      {"wrong hash", {"1.7.0", good, zeros, ""}, "", "Prüfsumme stimmt nicht – Update verworfen"},
      {"no hash", {"1.7.0", good, "", ""}, "", "Das Update hat keine Prüfsumme – bitte die neue Version von der Website laden."},
      {"http program", {"1.7.0", "http://127.0.0.1:9/next.bin", sha256Hex(program), ""}, "",
       "Update-Adresse muss https verwenden – bitte die neue Version von der Website laden."},
      {"http manifest", {"1.7.0", good, sha256Hex(program), ""}, "http://127.0.0.1:9/update.json",
       "Update-Adresse muss https verwenden – bitte die neue Version von der Website laden."},
      {"not a program", {"1.7.0", wrong, sha256Hex(notProgram), ""}, "", "heruntergeladene Datei ist zu klein – keine gültige Exe"},
      {"too small", {"1.7.0", tiny, sha256Hex(small), ""}, "", "heruntergeladene Datei ist zu klein – keine gültige Exe"},
      {"truncated", {"1.7.0", web_->url() + "cut.bin", zeros, ""}, "", "Download fehlgeschlagen"},
      {"missing", {"1.7.0", web_->url() + "nothing.bin", zeros, ""}, "", "Download fehlgeschlagen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = install(c.m, c.manifestAddress);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    EXPECT_EQ(getUpdateState().Error, r.error());
    expectUntouched();
  }
}

TEST_F(UpdateInstall, ANewProgramThatDoesNotComeUpIsSwappedBack) {
  // A real program of this system that ends at once instead of starting a launcher.
  const std::string quitter = fileBytes(WEB_STANDIN_BINARY);
  // A file that is too small would be refused before the swap, and the test would never reach the
  // restart.
  ASSERT_GT(quitter.size(), size_t(1) << 20);
  auto r = install({"1.7.0", serve("quitter.bin", quitter), sha256Hex(quitter), ""});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Neustart fehlgeschlagen")) << r.error();
  expectUntouched();
}

TEST(UpdateEndpoint, InstallNeedsANewerCheckedVersionAndSkipIsPerCheck) {
  test::TempDir site;
  test::touch(site / "update.json", R"({"version": "1.7.0", "url": "http://127.0.0.1:9/x", "notes": "Hinweise"})");
  test::WebStandin web(site.path());
  // Calls the handler directly, without a server. When gunzip yields nothing, the body is taken as
  // plain JSON.
  auto call = [](std::vector<std::pair<std::string, std::string>> params) {
    Request req;
    req.params = std::move(params);
    Response res;
    handleUpdate(req, res);
    return std::make_pair(res.status, *Json::parse(test::gunzip(res.body).empty() ? res.body : test::gunzip(res.body)));
  };
  ::setenv("VRNX_UPDATE_URL", "http://127.0.0.1:9/none.json", 1);
  auto [failedStatus, failed] = call({});
  EXPECT_TRUE(failed.contains("error"));
  EXPECT_FALSE(failed.contains("latest"));
  // Refused because the check just before it found no version, so these two calls must stay in
  // this order.
  auto [status, refused] = call({{"a", "install"}});
  EXPECT_EQ(status, 400);
  EXPECT_EQ(refused["error"].asString(), "Kein Update gefunden – bitte erneut prüfen.");

  ::setenv("VRNX_UPDATE_URL", (web.url() + "update.json").c_str(), 1);
  updateSettings([](Settings& s) { s.SkipVersion = "1.7.0"; });
  auto [s1, check] = call({});
  EXPECT_EQ(check["current"].asString(), "1.6.3");
  EXPECT_TRUE(check["configured"].asBool());
  EXPECT_EQ(check["latest"].asString(), "1.7.0");
  EXPECT_EQ(check["notes"].asString(), "Hinweise");
  EXPECT_TRUE(check["available"].asBool());
  EXPECT_TRUE(check["skipped"].asBool());
  // Shown, but with why it cannot be installed by itself.
  EXPECT_TRUE(check["installNote"].asString().starts_with("Update-Adresse muss https verwenden"));
  // A manual check reports skipped as false although SkipVersion still holds 1.7.0.
  auto [s2, manual] = call({{"manual", "1"}});
  EXPECT_FALSE(manual["skipped"].asBool());
  ::unsetenv("VRNX_UPDATE_URL");
  // Settings outlive this test within the process, so the skipped version is cleared for whatever
  // runs next.
  updateSettings([](Settings& s) { s.SkipVersion = ""; });
}

}  // namespace
}  // namespace varnix
