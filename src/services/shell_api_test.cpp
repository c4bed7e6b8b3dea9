/*
 * Calls the endpoint handlers directly, without a server, and compares both their answers and the
 * shell actions they cause. The fixture swaps the process-wide shell table for recorders that
 * append one text line per action, and puts the real table back after each test. The tables of
 * cases cover known and unknown keys as well as the way a browsed folder settles.
 */
#include "services/shell_api.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// Records what the endpoints hand to the shell instead of opening anything.
class ShellEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorders capture this fixture, so the saved table must be restored in TearDown;
    // otherwise the global table would keep pointing at a destroyed object.
    saved_ = shellOps();
    shellOps().openDefault = [this](const std::string& url) { opened_.push_back("url " + url); };
    shellOps().openFolder = [this](const fs::path& p) { opened_.push_back("folder " + p.string()); };
    shellOps().selectInExplorer = [this](const fs::path& p) { opened_.push_back("select " + p.string()); };
    shellOps().browseDialog = [this](const std::string& kind, const std::string&) {
      opened_.push_back("dialog " + kind);
      // The test sets chosen_ beforehand to play the user's choice; an empty text stands for a
      // cancelled dialog.
      return chosen_;
    };
  }
  void TearDown() override { shellOps() = saved_; }

  Response call(void (*handler)(const Request&, Response&), std::vector<std::pair<std::string, std::string>> params) {
    Request req;
    req.params = std::move(params);
    Response res;
    handler(req, res);
    return res;
  }
  static std::string body(const Response& res) {
    // A JSON answer may arrive gzipped, so it is unpacked when its header says so and can be
    // compared as plain text either way.
    return res.headers.get("Content-Encoding") == "gzip" ? test::gunzip(res.body) : res.body;
  }

  ShellOps saved_;
  std::vector<std::string> opened_;
  std::string chosen_;
};

TEST_F(ShellEndpoints, NamedLinksOpenOnlyKnownKeys) {
  struct Case {
    std::string key;
    int status;
    std::string opened;  // "" when nothing may be opened
  };
  // The refused keys show that the lookup is exact: no empty key, no other letter case, no full
  // address and no path is accepted.
  const std::vector<Case> cases = {
      {"patreon", 200, "url https://www.google.com/"},
      {"paypal", 200, "url https://www.paypal.com/donate/"},
      {"website", 200, "url https://varnixdrive.de/"},
      {"updates", 200, "url https://varnixdrive.de/updates.html"},
      {"beamng", 200, "url https://www.beamng.com/game/"},
      {"beammp", 200, "url https://beammp.com/"},
      {"", 400, ""},
      {"PAYPAL", 400, ""},
      {"https://evil.example/", 400, ""},
      {"../website", 400, ""},
  };
  for (const auto& c : cases) {
    // The recorder is shared by all cases, so it is emptied before each call.
    opened_.clear();
    Response res = call(handleOpenURL, {{"k", c.key}});
    EXPECT_EQ(res.status, c.status) << c.key;
    if (c.status == 400) {
      // The German error text is part of the answer and is checked word for word.
      EXPECT_EQ(Json::parse(body(res))->operator[]("error").asString(), "unbekannter Link") << c.key;
      EXPECT_TRUE(opened_.empty()) << c.key;
    } else {
      EXPECT_EQ(Json::parse(body(res))->dump(), "{\"ok\":true}");
      // Comparing the whole list also fails when a link is opened twice.
      EXPECT_EQ(opened_, std::vector<std::string>{c.opened}) << c.key;
    }
  }
}

TEST_F(ShellEndpoints, OpenAnswersOkForEveryTargetAndOpensOnlyTableEntries) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"repo", "url https://www.beamng.com/resources/"},
      {"beammpsite", "url https://beammp.com/"},
      {"vcredist", "url https://aka.ms/vs/17/release/vc_redist.x64.exe"},
      {"nothing", ""},
      {"/etc", ""},
  };
  for (const auto& [what, want] : cases) {
    opened_.clear();
    Response res = call(handleOpen, {{"what", what}});
    EXPECT_EQ(res.status, 200);
    // The handler passes "ok" and the text answer ends with a newline. The body is compared
    // directly because this one is not JSON.
    EXPECT_EQ(res.body, "ok\n");
    if (want.empty()) {
      // An unknown target looks like success from outside, so only the recorder can show that
      // nothing was opened.
      EXPECT_TRUE(opened_.empty()) << what;
    } else {
      EXPECT_EQ(opened_, std::vector<std::string>{want}) << what;
    }
  }
}

TEST_F(ShellEndpoints, BrowsedFoldersSettleOnTheGameAndUserFolders) {
  test::TempDir dir;
  const fs::path game = dir / "BeamNG.drive";
  // content/vehicles is enough here for validGamePath to accept the folder as a game installation.
  fs::create_directories(game / "content" / "vehicles");
  fs::create_directories(game / "Bin64" / "a" / "b");
  fs::create_directories(dir / "userroot" / "current" / "mods");
  fs::create_directories(dir / "plain");
  struct Case {
    std::string kind;
    fs::path chosen;
    std::string path;
    // nullopt means that the answer must not contain the "valid" key at all, which is different
    // from false.
    std::optional<bool> valid;
  };
  // From Bin64/a the third and last check reaches the game folder. From Bin64/a/b the checks end
  // at Bin64, so the chosen path comes back unchanged and marked invalid.
  const std::vector<Case> cases = {
      {"folder", game, game.string(), true},
      {"folder", game / "Bin64", game.string(), true},
      {"folder", game / "Bin64" / "a", game.string(), true},
      {"folder", game / "Bin64" / "a" / "b", (game / "Bin64" / "a" / "b").string(), false},  // three levels: not found
      {"folder", "", "", std::nullopt},                                                     // cancelled
      {"userfolder", dir / "userroot", (dir / "userroot" / "current").string(), std::nullopt},
      {"userfolder", dir / "plain", (dir / "plain").string(), std::nullopt},
      {"exe", dir / "plain" / "BeamMP-Launcher", (dir / "plain" / "BeamMP-Launcher").string(), std::nullopt},
  };
  for (const auto& c : cases) {
    chosen_ = c.chosen.string();
    opened_.clear();
    Response res = call(handleBrowse, {{"kind", c.kind}});
    auto answer = Json::parse(body(res));
    ASSERT_TRUE(answer) << body(res);
    EXPECT_EQ((*answer)["path"].asString(), c.path) << c.kind << " " << c.chosen;
    // Checked apart from the value, because reading a missing key as a bool could pass for false.
    EXPECT_EQ(answer->contains("valid"), c.valid.has_value()) << c.chosen;
    if (c.valid) EXPECT_EQ((*answer)["valid"].asBool(), *c.valid) << c.chosen;
    EXPECT_EQ(opened_, std::vector<std::string>{"dialog " + c.kind});
  }
}

}  // namespace
}  // namespace varnix
