#include "multiplayer/server_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

TEST(ServerFiles, ConfigIsWrittenLineByLine) {
  ServerConfig c{.name = "Anna's \"Server\" <&>",
                 .level = "italy",
                 .authKey = "key-1",
                 .resourceFolder = "Resources",
                 .port = 30814,
                 .maxPlayers = 8,
                 .maxCars = 3,
                 .career = false};
  EXPECT_EQ(serverConfigText(c),
            "# written by Varnix.drive\n"
            "[General]\n"
            "Name = \"Anna's \\\"Server\\\" \\u003c\\u0026\\u003e\"\n"
            "Port = 30814\n"
            "AuthKey = \"key-1\"\n"
            "AllowGuests = true\n"
            "LogChat = true\n"
            "Debug = false\n"
            "IP = \"::\"\n"
            "Private = true\n"
            "InformationPacket = true\n"
            "MaxCars = 3\n"
            "MaxPlayers = 8\n"
            "Map = \"/levels/italy/info.json\"\n"
            "Description = \"Hosted with Varnix.drive\"\n"
            "ResourceFolder = \"Resources\"\n"
            "Tags = \"Freeroam\"\n"
            "\n"
            "[Misc]\n"
            "ImScaredOfUpdates = true\n"
            "UpdateReminderTime = \"30d\"\n");
  // `port` is left out and keeps its default. Only lines that depend on the values given here are
  // looked for.
  ServerConfig career{.name = "C", .level = "west_coast_usa", .authKey = "k", .resourceFolder = "ResourcesCareer",
                      .maxPlayers = 32, .maxCars = 100, .career = true};
  const std::string text = serverConfigText(career);
  for (const char* line : {"MaxCars = 100\n", "MaxPlayers = 32\n", "Map = \"/levels/west_coast_usa/info.json\"\n",
                           "ResourceFolder = \"ResourcesCareer\"\n", "Tags = \"Career\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(ServerFiles, ConfigFileIsReadableByTheUserOnly) {
  test::TempDir dir;
  // An older file readable by everyone becomes private too.
  ASSERT_TRUE(writeFileDirect(dir / "ServerConfig.toml", "old", 0644));
  // Replacing the content is not enough: the old file's mode 0644 must not carry over to the one
  // that holds the key.
  ASSERT_TRUE(writeServerConfig(dir.path(), {.name = "S", .level = "italy", .authKey = "secret"}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "ServerConfig.toml").c_str(), &st), 0);
  // st_mode also carries the file type, which the mask 0777 cuts off.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto text = readFile(dir / "ServerConfig.toml");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("AuthKey = \"secret\""), std::string::npos);
}

TEST(ServerFiles, ConfigIsValidTomlWhateverTheName) {
  test::TempDir dir;
  // Quotes, a backslash, letters beyond ASCII and a tab must all survive the way into the file and
  // back through the parser.
  const std::string name = "Anna's \"Server\" <&> \\ ünïcode\ttab";
  ASSERT_TRUE(writeServerConfig(dir.path(), {.name = name, .level = "italy", .authKey = "k"}));
  // The single quotes keep the shell from changing the script, and the path after it arrives as
  // sys.argv[1]. tomllib belongs to Python's standard library from 3.11 on; with an older one the
  // import fails.
  std::string command = "python3 -c 'import sys,tomllib; c=tomllib.load(open(sys.argv[1],\"rb\")); "
                        "sys.stdout.write(c[\"General\"][\"Name\"] + \"|\" + c[\"Misc\"][\"UpdateReminderTime\"])' " +
                        (dir / "ServerConfig.toml").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // A parse error or a missing key ends Python with a non-zero status, which pclose returns.
  ASSERT_EQ(::pclose(pipe), 0) << out;
  // UpdateReminderTime is in the last table, so reading it shows that the name did not upset the
  // lines after it.
  EXPECT_EQ(out, name + "|30d");
}

}  // namespace
}  // namespace varnix

namespace varnix {
namespace {

// Points the server program and the code host at the test's files for one test.
struct ServerExeEnv {
  // The variables hold for the whole process, so the object has to live as long as the calls that
  // read them. Existing values are overwritten.
  ServerExeEnv(const std::string& codeHost, const std::filesystem::path& exe) {
    ::setenv("VRNX_CODE_HOST", codeHost.c_str(), 1);
    ::setenv("VRNX_SERVER_EXE", exe.c_str(), 1);
  }
  // The variables are unset, not put back to earlier values. When two of these objects are nested,
  // the inner one's end already clears both variables for the outer one.
  ~ServerExeEnv() {
    ::unsetenv("VRNX_CODE_HOST");
    ::unsetenv("VRNX_SERVER_EXE");
  }
};

// Gives the URL's path from "/BeamMP/" on. It needs a ServerExeEnv in scope; callers drop the
// leading slash to get a path relative to the site folder.
std::string assetPath() {
  auto source = serverExeDownload();
  return source ? source->url.substr(source->url.find("/BeamMP/")) : "";
}

TEST(ServerFiles, ServerProgramIsDownloadedOnceWithProgressAndMadeExecutable) {
  test::TempDir site, data;
  // 300000 bytes is above the installed minimum of 100000, so the second call below finds the
  // program present.
  const std::string program(300000, 'x');
  const auto exe = data / "BeamMP-Server";
  test::WebStandin web(site.path());
  ServerExeEnv env(web.url(), exe);
  ASSERT_FALSE(assetPath().empty());
  test::touch(site / assetPath().substr(1), program);

  int announced = 0;
  std::vector<double> progress;
  auto done = ensureServerExe([&] { ++announced; }, [&](double p) { progress.push_back(p); });
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(announced, 1);
  ASSERT_FALSE(progress.empty());
  // The last report must be the full 1.0, or a progress bar would stop short of its end.
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_EQ(readFile(exe).value_or(""), program);
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Present and large enough: no second request.
  const size_t requests = web.requests().size();
  // Neither the callback count nor the request count may move. A null `progress` is passed as
  // well.
  ASSERT_TRUE(ensureServerExe([&] { ++announced; }, nullptr));
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(web.requests().size(), requests);
}

TEST(ServerFiles, FailedServerDownloadsKeepTheOldProgram) {
  test::TempDir site, data;
  const auto exe = data / "BeamMP-Server";
  // An older, too small program: it is fetched again, and stays when that fails.
  test::touch(exe, "old");
  test::WebStandin web(site.path());
  ServerExeEnv env(web.url(), exe);
  const std::string asset = assetPath();
  test::touch(site / asset.substr(1), std::string(200000, 'y'));
  struct Case {
    const char* what;
    std::string routes;
    const char* error;  // part of the error text
  };
  const Case cases[] = {
      {"404", "{\"" + asset + "\": {\"status\": 404}}", "404"},
      {"truncated", "{\"" + asset + "\": {\"truncate\": 1000}}", ""},
      {"redirected to http", "{\"" + asset + "\": {\"status\": 302, \"redirect\": \"http://127.0.0.1:9/x\"}}", ""},
      {"endless", "{\"" + asset + "\": {\"bytes\": 400000000, \"noLength\": true}}", "zu groß"},
  };
  for (const auto& c : cases) {
    web.setRoutes(c.routes);
    // The three bytes of "old" are below the minimum size, so every round really tries a download
    // instead of returning early.
    auto done = ensureServerExe(nullptr, nullptr);
    ASSERT_FALSE(done) << c.what;
    EXPECT_NE(done.error().find(c.error), std::string::npos) << c.what << ": " << done.error();
    // A failed download must leave the target as it was, with no partial content in it.
    EXPECT_EQ(readFile(exe).value_or(""), "old") << c.what;
  }
  // A plain-http code host is refused before anything is fetched.
  test::WebStandin plain(site.path(), {.plainHttp = true});
  ServerExeEnv plainEnv(plain.url(), exe);
  EXPECT_FALSE(ensureServerExe(nullptr, nullptr));
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_EQ(readFile(exe).value_or(""), "old");
}

}  // namespace
}  // namespace varnix
