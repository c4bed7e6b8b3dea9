// The mods endpoints of the running launcher: the list and its actions,
// uploads and link installs, and the repository against the stand-in site.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "fake_install/fake_install.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Tests the mods and repository endpoints of a running launcher by comparing its answers with what
// really lies in the mods folder. The fixture generates an installation and copies the repository
// pages; a test then adds its own archives and routes, starts the site if it needs one, and only
// then starts the launcher, which learns the site's address from its environment. The free
// functions turn answers into JSON, build archives and look for remains of broken installs.
// Long-running work, such as the rescan or a download, is observed by polling with an upper limit.
Json jsonOf(const HttpClientResponse& r) {
  auto j = Json::parse(r.header("Content-Encoding") == "gzip" ? test::gunzip(r.body) : r.body);
  EXPECT_TRUE(j) << r.body.substr(0, 200);
  return j ? *j : Json();
}

Json postJson(test::LauncherProcess& l, const std::string& path, const std::string& body) {
  return jsonOf(l.post(path, body, {{"Content-Type", "application/json"}}));
}

// The archive stays on disk at the scratch path as well, which the link test uses to serve the
// very bytes it later compares. A failed read throws from value() and ends the test.
std::string zipBytes(const fs::path& scratch, const test::ZipEntries& entries) {
  test::writeZip(scratch, entries);
  return readFile(scratch).value();
}

// Files in the mods folder that an install must never leave behind.
std::vector<std::string> leftovers(const fs::path& mods) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(mods)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".part") || name.starts_with(".varnix")) out.push_back(name);
  }
  return out;
}

// Each test has its own installation, site folder and data folder below dir_. No process runs
// after SetUp: startSite() comes first where a site is needed, then start().
class ModsApi : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = fake::makeFakeInstall({.root = dir_.path() / "install"});
    ASSERT_TRUE(made) << made.error();
    install_ = *made;
    mods_ = install_.userFolder / "mods";
    fs::create_directories(dir_ / "site");
    for (const auto& e : fs::directory_iterator(fs::path(VARNIX_SOURCE_DIR) / "tests/fixtures/repo_site")) {
      fs::copy_file(e.path(), dir_ / "site" / e.path().filename());
    }
  }
  // Settings are written before the launch because the process reads its data folder itself; an
  // empty string writes no settings file.
  test::LauncherProcess start(const std::string& settings = "", std::map<std::string, std::string> extraEnv = {}) {
    fs::create_directories(dir_ / "data");
    if (!settings.empty()) writeFileDirect(dir_ / "data/settings.json", settings);
    std::map<std::string, std::string> env = {{"VRNX_GAMEPATH", install_.gameFolder.string()},
                                              {"VRNX_USERPATH", install_.userFolder.string()}};
    // merge() leaves keys alone that already exist, so extraEnv can add variables such as PATH but
    // can't replace the two installation folders. The site variables are assigned afterwards and
    // win over entries of the same name.
    env.merge(extraEnv);
    if (web_) {
      env["VRNX_BEAMNG_SITE"] = web_->url();
      env["VRNX_CA_FILE"] = web_->caFile().string();
    }
    return test::LauncherProcess(dir_ / "data",
                                 {.args = {"-nobrowser", "-addr", "127.0.0.1:" + std::to_string(test::freePort())},
                                  .env = env});
  }
  void startSite(const std::string& routes) {
    web_ = std::make_unique<test::WebStandin>(dir_ / "site");
    web_->setRoutes(routes);
  }
  // Counts the requests the site has recorded for exactly this path, skipping lines that don't
  // parse. It needs a running site, since web_ is used without a null test.
  size_t siteRequests(const std::string& path) {
    size_t n = 0;
    for (const auto& line : web_->requests()) {
      if (auto j = Json::parse(line); j && (*j)["path"].asString() == path) ++n;
    }
    return n;
  }

  test::TempDir dir_;
  fake::FakeInstall install_;
  fs::path mods_;
  // Null until startSite() runs, and start() takes that as "no site". It is declared after dir_,
  // so it is gone before the folder it serves.
  std::unique_ptr<test::WebStandin> web_;
};

// The pointer leads into the given list and is valid only as long as that list lives. With a
// temporary list, use the result within the same expression, as the checks below do. Null means no
// mod has that name.
const Json* modNamed(const Json& list, const std::string& name) {
  for (const auto& m : list["mods"].items()) {
    if (m["name"].asString() == name) return &m;
  }
  return nullptr;
}

// Follows one installation through its changes in order: switch one mod off, switch all off,
// delete one, then wait for the catalogue. The refusals in between must leave the launcher able to
// go on.
TEST_F(ModsApi, ListToggleDeleteAndRefusals) {
  auto l = start();
  Json list = jsonOf(l.get("/api/mods"));
  EXPECT_EQ(list["dir"].asString(), mods_.string());
  EXPECT_FALSE(list["gameRunning"].asBool(true));
  ASSERT_TRUE(modNamed(list, "super_car"));
  EXPECT_TRUE((*modNamed(list, "super_car"))["active"].asBool());

  // The keys are spelled "Action" and "NAME" on purpose of the check: field names are accepted in
  // other letter cases.
  Json off = postJson(l, "/api/mods", R"({"Action":"toggle","NAME":"super_car","active":false})");
  EXPECT_TRUE(off["ok"].asBool()) << off.dump();
  EXPECT_FALSE((*modNamed(jsonOf(l.get("/api/mods")), "super_car"))["active"].asBool(true));
  // The first change to the register has to leave a backup copy beside it.
  EXPECT_TRUE(fs::exists(mods_ / "db.json.launcher-backup"));

  // This mod's archive lies in the folder but has no register entry yet, so there is nothing to
  // switch and the answer must say so.
  Json fresh = postJson(l, "/api/mods", R"({"action":"toggle","name":"new_download","active":false})");
  EXPECT_FALSE(fresh["ok"].asBool(true));
  EXPECT_NE(fresh["error"].asString().find("noch nicht bekannt"), std::string::npos);

  Json all = postJson(l, "/api/mods", R"({"action":"toggleAll","active":false})");
  EXPECT_TRUE(all["ok"].asBool()) << all.dump();
  EXPECT_GT(all["changed"].asInt().value_or(0), 0);
  EXPECT_TRUE((*modNamed(jsonOf(l.get("/api/mods")), "beammp"))["active"].asBool()) << "multiplayer mods stay";
  // A second identical call finds nothing left to switch and reports 0, so "changed" counts real
  // changes and not the mods looked at.
  EXPECT_EQ(postJson(l, "/api/mods", R"({"action":"toggleAll","active":false})")["changed"].asInt(), 0);

  Json removed = postJson(l, "/api/mods", R"({"action":"delete","name":"super_car"})");
  EXPECT_TRUE(removed["ok"].asBool()) << removed.dump();
  EXPECT_FALSE(fs::exists(mods_ / "super_car.zip"));
  EXPECT_FALSE(modNamed(jsonOf(l.get("/api/mods")), "super_car"));

  EXPECT_EQ(postJson(l, "/api/mods", R"({"action":"nope"})")["error"].asString(), "unbekannte Aktion");
  // A body that isn't JSON gets the same answer as an unknown action, not an error of its own.
  EXPECT_EQ(postJson(l, "/api/mods", "not json")["error"].asString(), "unbekannte Aktion");
  // Other methods on this path are answered with status 200 and an empty body.
  auto put = httpRequest({.method = "PUT", .url = l.url() + "api/mods", .body = "{}"});
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_TRUE(put->body.empty());
  // The catalogue follows: the vehicle of the deleted mod is gone after the rescan.
  bool gone = false;
  // Waits at most 300 × 100 ms, about 30 seconds plus the requests themselves, for the rescan that
  // follows the deletion.
  for (int i = 0; i < 300 && !gone; ++i) {
    const std::string vehicles = test::gunzip(l.get("/api/vehicles").body);
    // The test for an empty body is needed because an empty answer wouldn't contain the name
    // either and would pass as "gone".
    gone = !vehicles.empty() && vehicles.find("\"super_car\"") == std::string::npos;
    if (!gone) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(gone);
}

TEST_F(ModsApi, Uploads) {
  // The limit of 300,000 bytes lies below the 350,000 of the "toolarge" case and far above the
  // small archive used for the accepted uploads.
  auto l = start(R"({"modMaxBytes": 300000})");
  const std::string zip = zipBytes(dir_ / "one.zip", {{"vehicles/up_car/info.json", R"({"Name":"Up Car"})"}});
  auto post = [&](const std::string& query, const std::string& body) {
    return jsonOf(l.post("/api/mods/upload" + query, body, {{"Content-Type", "application/octet-stream"}}));
  };
  // "%20" is decoded to a space and the missing extension is added, so the mod is stored as "My
  // Upload.zip".
  Json ok = post("?name=My%20Upload", zip);
  EXPECT_TRUE(ok["ok"].asBool()) << ok.dump();
  EXPECT_EQ(ok["file"].asString(), "My Upload.zip");
  EXPECT_EQ(readFile(mods_ / "My Upload.zip").value_or(""), zip);
  EXPECT_EQ(post("", zip)["file"].asString(), "mod.zip") << "no name: a real file name";
  // Decoded, the name is "../../evil:name.ZIP". The folder part is dropped, the colon becomes an
  // underscore, and the upper-case extension is kept without a second one: "evil_name.ZIP".
  EXPECT_EQ(post("?name=..%2F..%2Fevil%3Aname.ZIP", zip)["file"].asString(), "evil_name.ZIP");
  EXPECT_TRUE(fs::exists(mods_ / "evil_name.ZIP"));

  struct Bad {
    const char* name;
    std::string body;
    const char* error;
  };
  // Each body must be refused with its own message and leave no file. "cut" is the first half of a
  // real archive, so it begins like a valid one but lacks the directory at its end.
  const std::vector<Bad> bad = {
      {"text", "this is not a zip", "Die Datei ist kein gültiges ZIP-Archiv"},
      {"empty", "", "Die Datei ist kein gültiges ZIP-Archiv"},
      {"cut", zip.substr(0, zip.size() / 2), "Die Datei ist kein gültiges ZIP-Archiv"},
      {"toolarge", std::string(350000, 'x'), "Die Datei ist zu groß"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    auto r = l.post(std::string("/api/mods/upload?name=") + b.name + ".zip", b.body);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(jsonOf(r)["error"].asString().find(b.error), std::string::npos) << jsonOf(r).dump();
    EXPECT_FALSE(fs::exists(mods_ / (std::string(b.name) + ".zip")));
  }
  // A sender that breaks off in the middle.
  {
    // A raw socket is used because the request has to be wrong on purpose: it announces the full
    // length but delivers only half of the body.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is what follows the last colon of the launcher's URL; stoi stops at the slash
    // behind it.
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(l.url().substr(l.url().rfind(':') + 1))));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string head = "POST /api/mods/upload?name=broken.zip HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(zip.size()) + "\r\n\r\n";
    const std::string sent = head + zip.substr(0, zip.size() / 2);
    ASSERT_EQ(::send(fd, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
    ::shutdown(fd, SHUT_WR);
    char buf[512];
    // Reading until the launcher closes or the connection fails makes sure it is finished with the
    // request before the folder is checked for remains.
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(fd);
  }
  EXPECT_FALSE(fs::exists(mods_ / "broken.zip"));
  EXPECT_TRUE(leftovers(mods_).empty());
  auto get = l.get("/api/mods/upload");
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.body, "POST only\n");
}

// Shows where the stored name comes from: the Content-Disposition header if there is one,
// otherwise the last part of the link's path, otherwise "mod.zip".
TEST_F(ModsApi, LinkInstalls) {
  const std::string zip = zipBytes(dir_ / "site/files/truck.zip", {{"vehicles/link_car/info.json", "{}"}});
  fs::copy_file(dir_ / "site/files/truck.zip", dir_ / "site/files/folder");
  startSite(R"({
    "/named": {"file": "files/truck.zip", "headers": {"Content-Disposition": "attachment; filename=\"Named:Mod.ZIP\""}},
    "/dir/My_Folder/": {"file": "files/truck.zip"},
    "/": {"file": "files/truck.zip"},
    "/nolength.zip": {"file": "files/truck.zip", "noLength": true},
    "/page.zip": {"body": "<html>login</html>", "contentType": "text/html"},
    "/moved": {"redirect": "/named"}
  })");
  auto l = start();
  auto install = [&](const std::string& link) {
    Json body = Json::object();
    body.set("action", "installUrl");
    body.set("url", link);
    return postJson(l, "/api/mods", body.dump());
  };
  // Spaces around the link are ignored, and the colon in the header's file name becomes an
  // underscore while the ".ZIP" ending stays.
  Json named = install("  " + web_->url() + "named  ");
  EXPECT_EQ(named["file"].asString(), "Named_Mod.ZIP") << named.dump();
  // The redirect is followed and the name taken from the final answer, so this is the same file
  // again; one already present with that name doesn't block the install.
  EXPECT_EQ(install(web_->url() + "moved")["file"].asString(), "Named_Mod.ZIP");
  // The trailing slash is skipped: the last part is "My_Folder", which has no extension and gets
  // ".zip".
  EXPECT_EQ(install(web_->url() + "dir/My_Folder/")["file"].asString(), "My_Folder.zip");
  EXPECT_EQ(install(web_->url())["file"].asString(), "mod.zip");
  EXPECT_EQ(install(web_->url() + "files/truck.zip")["file"].asString(), "truck.zip");
  // This answer comes without a length, so the download must manage without knowing its size; the
  // next check compares every byte.
  EXPECT_EQ(install(web_->url() + "nolength.zip")["file"].asString(), "nolength.zip");
  EXPECT_EQ(readFile(mods_ / "nolength.zip").value_or(""), zip);
  EXPECT_EQ(install(web_->url() + "missing.zip")["error"].asString(), "Download fehlgeschlagen (HTTP 404)");
  // The link ends in ".zip" and is answered successfully, but the content is a web page, so the
  // content decides and not the name.
  EXPECT_EQ(install(web_->url() + "page.zip")["error"].asString(), "Die Datei ist kein gültiges ZIP-Archiv");
  EXPECT_EQ(install("ftp://127.0.0.1/x.zip")["error"].asString(), "Ungültige URL");
  EXPECT_EQ(install("no link")["error"].asString(), "Ungültige URL");
  EXPECT_FALSE(fs::exists(mods_ / "page.zip"));
  EXPECT_TRUE(leftovers(mods_).empty());
}

TEST_F(ModsApi, RepositoryBrowsing) {
  // These routes are the whole repository for this test. The entries with a query stand for
  // particular pages or orders, and the last four stand for a server error, a page without the
  // expected parts, an oversized page and a redirect to another host.
  startSite(R"({
    "/resources/": {"file": "list.html"},
    "/resources/?page=2": {"file": "list_page2.html"},
    "/resources/?order=download_count": {"file": "list_page2.html"},
    "/resources/categories/terrains-levels-maps.9/": {"file": "category_maps.html"},
    "/search/search": {"redirect": "/search/777/?o=relevance&q=truck"},
    "/search/777/": {"file": "search.html"},
    "/search/777/?o=relevance&page=2&q=truck": {"file": "search_page2.html"},
    "/resources/super-truck.201/": {"file": "mod_201.html"},
    "/resources/x.202/": {"file": "mod_202.html"},
    "/resources/broken.1/": {"status": 500, "body": "oops"},
    "/resources/empty.2/": {"file": "broken.html"},
    "/resources/huge.3/": {"bytes": 100000000},
    "/resources/away.4/": {"redirect": "https://127.0.0.2:1/elsewhere"}
  })");
  auto l = start();
  Json list = jsonOf(l.get("/api/repo?a=list"));
  ASSERT_EQ(list["mods"].size(), 2u) << list.dump();
  EXPECT_EQ(list["pages"].asInt(), 3);
  EXPECT_EQ(list["mods"].items()[0]["downloads"].asInt(), 1200);
  EXPECT_EQ(list["mods"].items()[0]["icon"].asString(), web_->url() + "data/resource_icons/0/201.jpg?1700000000");
  // A page that isn't a number counts as the first page and so shares the cache entry of the plain
  // list.
  jsonOf(l.get("/api/repo?a=list&page=abc"));
  EXPECT_EQ(siteRequests("/resources/"), 1u) << "the second request within five minutes comes from the cache";
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=list&page=2"))["mods"].items()[0]["title"].asString(), "Page Two Car");
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=list&order=download_count"))["mods"].size(), 1u);
  // An unknown order falls back to the default list with two mods; the download_count page would
  // have just one.
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=list&order=bogus"))["mods"].size(), 2u);
  Json maps = jsonOf(l.get("/api/repo?a=list&cat=terrains-levels-maps.9"));
  EXPECT_EQ(maps["mods"].items()[0]["title"].asString(), "Canyon Map");
  // This category fails the launcher's own check, yet the status is 502, as with failures of the
  // site itself.
  auto badCat = l.get("/api/repo?a=list&cat=../x");
  EXPECT_EQ(badCat.status, 502);
  EXPECT_EQ(jsonOf(badCat)["error"].asString(), "ungültige Kategorie");

  Json search = jsonOf(l.get("/api/repo?a=list&q=truck"));
  EXPECT_EQ(search["mods"].items()[0]["title"].asString(), "Super Truck");
  EXPECT_EQ(search["pages"].asInt(), 2);
  // The site answers a search with a redirect to a numbered result address. Page 2 exists only
  // below that address, so finding "Mini Truck" shows that paging continues from the redirect
  // target.
  Json page2 = jsonOf(l.get("/api/repo?a=list&q=truck&page=2"));
  ASSERT_EQ(page2["mods"].size(), 1u) << page2.dump();
  EXPECT_EQ(page2["mods"].items()[0]["title"].asString(), "Mini Truck");

  Json detail = jsonOf(l.get("/api/repo?a=mod&id=super-truck.201"));
  EXPECT_EQ(detail["title"].asString(), "Super Truck");
  EXPECT_EQ(detail["url"].asString(), web_->url() + "resources/super-truck.201/");
  EXPECT_EQ(detail["download"].asString(), web_->url() + "resources/super-truck.201/download?version=7");
  // Image addresses have to come out complete, since the client shows them without knowing which
  // page they were relative to.
  for (const auto& image : detail["images"].items()) EXPECT_TRUE(image.asString().starts_with("http")) << image.dump();
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=mod&id=x.202"))["title"].asString(), "Plain Mod");

  struct Failure {
    const char* id;
    const char* error;
  };
  const std::string domain = "127.0.0.1:" + web_->url().substr(web_->url().rfind(':') + 1, 5);
  // The first three ids reach the site and fail on its answer; the last two fail on their form,
  // one with a path step and one with a capital letter. All are reported as 502 and told apart by
  // the message.
  for (const Failure& f : {Failure{"broken.1", "antwortet mit HTTP 500"}, Failure{"huge.3", "zu große Seite"},
                           Failure{"away.4", "fremde Adresse"}, Failure{"../etc.5", "ungültige Mod-ID"},
                           Failure{"Upper.6", "ungültige Mod-ID"}}) {
    SCOPED_TRACE(f.id);
    auto r = l.get(std::string("/api/repo?a=mod&id=") + f.id);
    EXPECT_EQ(r.status, 502);
    EXPECT_NE(jsonOf(r)["error"].asString().find(f.error), std::string::npos) << jsonOf(r).dump();
  }
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=mod&id=empty.2"))["title"].asString(), "") << "a page without the parts";
  EXPECT_EQ(siteRequests("/elsewhere"), 0u);

  Json cats = jsonOf(l.get("/api/repo?a=categories"));
  ASSERT_EQ(cats.size(), 13u);
  EXPECT_EQ(cats.items()[2]["id"].asString(), "terrains-levels-maps.9");
  EXPECT_EQ(jsonOf(l.get("/api/repo?a=zzz"))["error"].asString(), "unbekannt");
  // With no install running, the progress answer is an object without members, not an error.
  EXPECT_TRUE(jsonOf(l.get("/api/repo?a=progress")).members().empty());
  // An install changes the mods folder, so a plain GET is refused.
  auto getInstall = l.get("/api/repo?a=install&id=super-truck.201");
  EXPECT_EQ(getInstall.status, 405);
  EXPECT_EQ(jsonOf(getInstall)["error"].asString(), "POST");
}

TEST_F(ModsApi, RepositoryInstall) {
  // The padding entry holds 3 << 20 = 3,145,728 bytes, and the route's stallMs slows the delivery,
  // so the download can be caught while it is still running.
  test::writeZip(dir_ / "site/files/truck.zip", {{"vehicles/repo_super/info.json", R"({"Name":"Repo Super"})"},
                                                 {"pad.bin", std::string(3 << 20, 'p')}},
                 true);
  startSite(R"({
    "/resources/super-truck.201/": {"file": "mod_201.html"},
    "/resources/super-truck.201/download": {"file": "files/truck.zip", "stallMs": 100,
      "headers": {"Content-Disposition": "attachment; filename=\"Super_Truck.ZIP\""}},
    "/resources/x.202/": {"body": "<h1>Locked</h1><a href=\"/resources/x.202/download\">Download</a>", "contentType": "text/html"},
    "/resources/x.202/download": {"body": "<html>please log in</html>", "contentType": "text/html; charset=utf-8"}
  })");
  auto l = start();
  std::atomic<bool> done{false};
  Json answer;
  // The install request is answered only when the install ends, so it runs in its own thread while
  // this one polls. The answer is read after join(), which makes the access free of a race.
  std::thread installer([&] {
    answer = jsonOf(l.post("/api/repo?a=install&id=super-truck.201", ""));
    done = true;
  });
  bool sawProgress = false;
  // Polls for at most 400 × 20 ms, about 8 seconds plus the requests, and stops early once
  // progress is seen or the install is done.
  for (int i = 0; i < 400 && !done && !sawProgress; ++i) {
    Json p = jsonOf(l.get("/api/repo?a=progress"));
    // Progress is kept under the mod's id. An entry with n still at 0 doesn't count, as it would
    // only show that the install was announced.
    if (const Json* e = p.find("super-truck.201"); e && (*e)["n"].asInt().value_or(0) > 0) {
      sawProgress = true;
      EXPECT_EQ((*e)["total"].asInt(), static_cast<int64_t>(fs::file_size(dir_ / "site/files/truck.zip")));
    }
    std::this_thread::sleep_for(20ms);
  }
  installer.join();
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(answer["ok"].asBool()) << answer.dump();
  EXPECT_EQ(answer["file"].asString(), "Super_Truck.ZIP");
  EXPECT_TRUE(fs::exists(mods_ / "Super_Truck.ZIP"));
  // The entry has to disappear with the finished install, or a client would go on showing a
  // running download.
  EXPECT_TRUE(jsonOf(l.get("/api/repo?a=progress")).members().empty());
  for (const auto& line : web_->requests()) {
    auto j = Json::parse(line);
    // The download must name the mod's own page as its referer.
    if ((*j)["path"].asString() == "/resources/super-truck.201/download") {
      EXPECT_EQ((*j)["headers"]["Referer"].asString(), web_->url() + "resources/super-truck.201/");
    }
  }
  // The list now marks it as installed (by title; the mod's title comes from its file name).
  Json locked = jsonOf(l.post("/api/repo?a=install&id=x.202", ""));
  // This mod's download link answers with a page instead of an archive. The message must say that,
  // unlike the general ZIP error that a link install gives.
  EXPECT_NE(locked["error"].asString().find("hat statt der Datei eine Webseite geliefert"), std::string::npos)
      << locked.dump();
  EXPECT_TRUE(leftovers(mods_).empty());
}

TEST_F(ModsApi, OpenOnlyBelowTheSiteOrSubscribeLinks) {
  // A stand-in opener records what would be handed to the desktop.
  fs::create_directories(dir_ / "bin");
  const fs::path record = dir_ / "opened.txt";
  // The script appends its first argument as one line to the record, and mode 0755 lets it be run
  // as a program.
  writeFileDirect(dir_ / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n", 0755);
  startSite("{}");
  const char* path = std::getenv("PATH");
  auto l = start("", {{"PATH", (dir_ / "bin").string() + ":" + (path ? path : "")}});
  const std::string base = web_->url();
  // Drops the closing slash and adds a suffix, so the address starts with the same characters as
  // the site but names another host. A comparison without the slash would let it through.
  const std::string evilHost = base.substr(0, base.size() - 1) + ".evil.test/";
  for (const std::string& url : {base + "resources/x.1/", std::string("beamng:v1/subscriptionMod/ABC"),
                                 std::string("https://elsewhere.test/"), evilHost, std::string("beamng:v1/a b"),
                                 std::string("file:///etc/passwd")}) {
    // Everything but letters and digits becomes %XX, so "a b" turns into "a%20b" and the whole
    // link stays one query value. The unsigned char matters because isalnum must not be given a
    // negative value.
    Json r = jsonOf(l.get("/api/repo?a=open&url=" + [&] {
      std::string e;
      for (unsigned char c : url) e += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
      return e;
    }()));
    // The answer is ok for refused links too, so only the record file tells which ones were
    // opened.
    EXPECT_TRUE(r["ok"].asBool());
  }
  std::string opened;
  for (int i = 0; i < 100; ++i) {
    // The opener runs on its own, so its lines may arrive after the answers; two are awaited for
    // up to 100 × 100 ms, about 10 seconds.
    opened = readFile(record).value_or("");
    if (std::count(opened.begin(), opened.end(), '\n') >= 2) break;
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(500ms);  // a wrong third opening would have arrived by now
  EXPECT_EQ(readFile(record).value_or(""), base + "resources/x.1/\nbeamng:v1/subscriptionMod/ABC\n");
}

// Kills the launcher while toggles keep arriving and then reads the register from disk: it has to
// be a complete document, from before or after a change, never half of one.
TEST_F(ModsApi, KilledDuringTogglesTheRegisterStaysWhole) {
  // A register of 5,000 mods (the zips are the game's business: the toggles need entries only).
  std::string db = "{\"header\":{\"version\":1.1},\"mods\":{";
  for (int i = 0; i < 5000; ++i) {
    const std::string name = fmt::format("bulk_{:04}", i);
    // Only the first entry goes without a leading comma. For i = 7 the name is bulk_0007 and the
    // title "Bulk 7".
    db += fmt::format("{}\"{}\":{{\"fullpath\":\"/mods/{}.zip\",\"active\":true,\"dateAdded\":1700000000.50,"
                      "\"modData\":{{\"title\":\"Bulk {}\"}}}}",
                      i ? "," : "", name, name, i);
  }
  db += "}}";
  writeFileDirect(mods_ / "db.json", db);
  auto l = start();
  std::atomic<int> toggles{0};
  std::thread clicker([&] {
    for (int i = 0; i < 200; ++i) {
      // The requests cycle through the first 50 mods: i = 51 addresses bulk_0001 and sends true,
      // because 51 is odd.
      auto r = httpRequest({.method = "POST",
                            .url = l.url() + "api/mods",
                            .body = fmt::format(R"({{"action":"toggle","name":"bulk_{:04}","active":{}}})", i % 50,
                                                i % 2 ? "true" : "false"),
                            .timeout = 5s});
      // A failed request is the expected end here, since the launcher is killed during the loop;
      // it isn't counted.
      if (!r) return;
      ++toggles;
    }
  });
  while (toggles < 60) std::this_thread::sleep_for(5ms);
  // At least 60 toggles are answered by now and up to 140 are still to come, so the kill falls
  // into ongoing work.
  l.kill();
  clicker.join();
  // Read after the clicker has ended, so no request is under way any more and the file is in its
  // final state.
  auto text = readFile(mods_ / "db.json");
  ASSERT_TRUE(text);
  auto parsed = Json::parse(*text);
  ASSERT_TRUE(parsed) << "db.json must always parse";
  EXPECT_EQ((*parsed)["mods"].size(), 5000u);
  // Entry 4999 is never toggled, and its number must keep its exact text: rewriting it as
  // 1700000000.5 would have the same value but change the file's content.
  EXPECT_EQ((*parsed)["mods"]["bulk_4999"]["dateAdded"].numberText(), "1700000000.50");
}

}  // namespace
}  // namespace varnix
