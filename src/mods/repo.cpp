/*
 * Reads the mod site's pages, turns them into JSON for the launcher and installs mods from there.
 * handleRepo picks the case by the "a" parameter; lists and details go through fetchPage, which
 * keeps pages for a while and follows redirects only within the site, then through the page
 * parsers, and are marked with what is already installed. An install reads the detail page for its
 * download link, streams the file into a staged mod and places it only once the response has
 * passed its checks. The page cache and the progress table are shared between requests, each
 * behind its own mutex.
 */
#include "mods/repo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>

#include "catalogue/detect.hpp"
#include "core/http_client.hpp"
#include "core/log.hpp"
#include "core/outside_services.hpp"
#include "core/settings_api.hpp"
#include "mods/link_parts.hpp"
#include "mods/mod_actions.hpp"
#include "mods/repo_installs.hpp"
#include "mods/mod_install.hpp"
#include "mods/moddb.hpp"
#include "mods/repo_text.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

constexpr auto kPageLifetime = std::chrono::minutes(5);
// Going past this empties the whole cache, see fetchPage.
constexpr size_t kMaxCachedPages = 200;
// 8 << 20 is 8,388,608 bytes, 8 MiB.
constexpr int64_t kMaxPageBytes = int64_t(8) << 20;

std::string browserAgent() {
  return std::string("Mozilla/5.0 (Windows NT 10.0; Win64; x64) Varnix-Launcher/") + kAppVersion;
}

// Stored under the address that was asked for; finalURL is where the redirects ended, which
// repoList needs to build later search pages.
struct RepoCacheEntry {
  std::chrono::steady_clock::time_point fetched;
  std::string body;
  std::string finalURL;
};

std::mutex cacheLock;
// The caller must hold cacheLock for as long as it uses the reference.
std::map<std::string, RepoCacheEntry>& pageCache() {
  static std::map<std::string, RepoCacheEntry> cache;
  return cache;
}

struct RepoProgress {
  // -1 means that the size is not known.
  int64_t total = -1;
  int64_t n = 0;
};
std::mutex progressLock;
// Holds an entry only while that mod's install runs. The caller must hold progressLock.
std::map<std::string, RepoProgress>& progressMap() {
  static std::map<std::string, RepoProgress> map;
  return map;
}

// Query text the way the site's forms send it: spaces as "+".
std::string queryEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give a valid index into `hex`. "a b&c" becomes "a+b%26c",
  // and "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Scheme and host together make a site, so http and https of the same host count as different
// ones.
std::string sameSiteKey(const LinkParts& p) { return p.scheme + "://" + p.host; }

// A redirect target made absolute against the address that sent it.
std::string resolveLocation(const std::string& from, const std::string& location) {
  if (parseLink(location)) return location;
  auto base = parseLink(from);
  // The target goes back as it came; it did not parse above, so fetchPage refuses it.
  if (!base) return location;
  // Must come before the test for a single slash, which would match these targets too.
  if (location.starts_with("//")) return base->scheme + ":" + location;
  if (location.starts_with("/")) return sameSiteKey(*base) + location;
  // Keeps the path up to its last slash: from "/a/b", the target "c" gives "/a/c". Without any
  // slash rfind gives npos, npos + 1 is 0, and the empty result becomes "/".
  std::string dir = base->path.substr(0, base->path.rfind('/') + 1);
  if (dir.empty()) dir = "/";
  return sameSiteKey(*base) + dir + location;
}

// Sets the page number in an address, replacing one already there. For page 3,
// "?q=car&page=2&o=date" becomes "?o=date&page=3&q=car".
std::string withPage(const std::string& address, int page) {
  auto parts = parseLink(address);
  if (!parts) return address;
  std::vector<std::string> pairs;
  size_t start = 0;
  while (start <= parts->query.size() && !parts->query.empty()) {
    size_t amp = parts->query.find('&', start);
    if (amp == std::string::npos) amp = parts->query.size();
    std::string pair = parts->query.substr(start, amp - start);
    if (!pair.empty() && !pair.starts_with("page=") && pair != "page") pairs.push_back(pair);
    // After the last pair this is one past the end of the query, which ends the loop.
    start = amp + 1;
  }
  pairs.push_back("page=" + std::to_string(page));
  // Sorting gives the same pairs the same text whatever their order was, and so the same key in
  // the page cache.
  std::sort(pairs.begin(), pairs.end());
  std::string query;
  for (const auto& p : pairs) query += (query.empty() ? "" : "&") + p;
  return sameSiteKey(*parts) + (parts->path.empty() ? "/" : parts->path) + "?" + query;
}

}  // namespace

std::string siteBase() {
  std::string base = outsideServiceAddress("VRNX_BEAMNG_SITE");
  // Callers append paths such as "resources/" directly, so a set address must end in a slash. An
  // unset one stays empty.
  if (!base.empty() && !base.ends_with('/')) base += '/';
  return base;
}

std::string siteDomain() {
  auto parts = parseLink(siteBase());
  // A neutral name for the error texts when no usable address is set.
  if (!parts) return "Mod-Seite";
  std::string host = parts->host;
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

std::string absURL(std::string_view link) {
  if (link.empty()) return {};
  if (link.starts_with("http")) return std::string(link);
  // Tested before the single slash, or "//host/x" would lose one slash and be appended to the
  // site's address.
  if (link.starts_with("//")) return "https:" + std::string(link);
  // The base already ends in a slash, so "/data/x" and "data/x" give the same address.
  if (link.starts_with("/")) link.remove_prefix(1);
  return siteBase() + std::string(link);
}

bool isWebAddress(std::string_view link) {
  auto parts = parseLink(link);
  return parts && (parts->scheme == "http" || parts->scheme == "https");
}

bool isSubscribeLink(std::string_view link) {
  static const RE2 shape(R"(beamng:[A-Za-z0-9_./\-]{1,200})");
  // The whole link must fit the shape. Dots and slashes are allowed singly, so ".." needs its own
  // test.
  return RE2::FullMatch(re2::StringPiece(link.data(), link.size()), shape) && link.find("..") == std::string_view::npos;
}

Json repoDetailJson(const RepoDetail& d) {
  Json out = toJson(d.mod);
  out.set("description", d.Description);
  // Without pictures this is a default Json value and not an empty array, so a reader of the
  // answer must not count on an array.
  if (d.Images.empty()) {
    out.set("images", Json());
  } else {
    Json images = Json::array();
    for (const auto& i : d.Images) images.push(i);
    out.set("images", std::move(images));
  }
  out.set("download", d.Download);
  out.set("size", d.Size);
  out.set("subscribe", d.Subscribe);
  out.set("url", d.URL);
  return out;
}

// A fetch already under way still stores its page afterwards.
void clearPageCache() {
  std::lock_guard lock(cacheLock);
  pageCache().clear();
}

// The lock is held for the lookup and for the store but not during the request, so a slow page
// does not block others. Two callers may therefore fetch the same address at once, and the later
// one overwrites the entry.
std::expected<FetchedPage, std::string> fetchPage(const std::string& address) {
  {
    std::lock_guard lock(cacheLock);
    auto it = pageCache().find(address);
    if (it != pageCache().end() && std::chrono::steady_clock::now() - it->second.fetched < kPageLifetime) {
      return FetchedPage{it->second.body, it->second.finalURL};
    }
  }
  const std::string domain = siteDomain();
  // Every redirect target is compared with this, so without a valid site address nothing is
  // fetched.
  auto site = parseLink(siteBase());
  if (!site) return std::unexpected(domain + " nicht erreichbar: keine Adresse eingestellt");
  // Redirects are followed by hand: the pages are only read from the site itself.
  std::string current = address;
  for (int hop = 0;; ++hop) {
    auto res = httpRequest({.url = current,
                            .headers = {{"User-Agent", browserAgent()}, {"Accept-Language", "en-US,en;q=0.8"}},
                            .timeout = std::chrono::seconds(25),
                            .followRedirects = false,
                            .maxBody = kMaxPageBytes});
    if (!res) {
      if (res.error() == kBodyTooLarge) return std::unexpected(domain + " liefert eine zu große Seite");
      return std::unexpected(fmt::format("{} nicht erreichbar: {}", domain, res.error()));
    }
    // A redirect without a Location header falls through to the status check and is reported by
    // its number.
    if (res->status >= 300 && res->status < 400 && !res->header("Location").empty()) {
      const std::string next = resolveLocation(current, res->header("Location"));
      auto nextParts = parseLink(next);
      // Ten redirects are followed (hop 0 to 9); one more ends with the same message as a foreign
      // address.
      if (hop >= 10 || !nextParts || sameSiteKey(*nextParts) != sameSiteKey(*site)) {
        return std::unexpected(fmt::format("{} leitet auf eine fremde Adresse um", domain));
      }
      current = next;
      continue;
    }
    if (res->status != 200) return std::unexpected(fmt::format("{} antwortet mit HTTP {}", domain, res->status));
    std::lock_guard lock(cacheLock);
    auto& cache = pageCache();
    // Stored under the address first asked for, so the next call finds it without repeating the
    // redirects.
    cache[address] = {std::chrono::steady_clock::now(), res->body, current};
    // Moves the body only after the cache has its copy. The page owns its text, so emptying the
    // cache on the next line, new entry included, does not touch it.
    FetchedPage page{std::move(res->body), current};
    if (cache.size() > kMaxCachedPages) cache.clear();
    return page;
  }
}

// Compares titles only, in lower case, so a local mod under another title is not recognised. When
// the local list cannot be read, all mods are marked as not installed.
void markInstalled(std::vector<RepoMod>& mods) {
  std::vector<std::string> titles;
  if (auto local = listMods()) {
    for (const ModInfo& m : *local) {
      std::string t = m.Title;
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      titles.push_back(std::move(t));
    }
  }
  // std::binary_search below needs sorted titles.
  std::sort(titles.begin(), titles.end());
  for (RepoMod& mod : mods) {
    std::string t = mod.Title;
    // Must fold exactly as the local titles were folded above, or equal titles would not meet.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mod.Installed = std::binary_search(titles.begin(), titles.end(), t);
  }
}

std::expected<RepoListResult, std::string> repoList(const std::string& category, const std::string& order,
                                                    const std::string& search, int page) {
  if (page < 1) page = 1;
  const std::string base = siteBase();
  std::string address;
  // Decides only whether there is a search at all: one made of blanks counts as none and gives the
  // resource list.
  const std::string_view trimmedSearch = [&] {
    std::string_view s = search;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  }();
  if (!trimmedSearch.empty()) {
    // A search leaves category and order aside.
    address = base + "search/search?keywords=" + queryEscape(search) + "&o=relevance&type=resource_update";
    // Later pages are built on the address where the first page ended after its redirects, so that
    // page is fetched first. While it is cached, paging on costs no extra request for it.
    if (page > 1) {
      auto first = fetchPage(address);
      if (!first) return std::unexpected(first.error());
      address = withPage(first->finalURL, page);
    }
  } else {
    static const RE2 categoryShape(R"([a-z0-9\-]+\.\d+)");
    address = base + "resources/";
    if (!category.empty()) {
      // The category becomes part of the path, so it must look like "vehicles.2": lower-case
      // letters, digits or hyphens, a dot, digits.
      if (!RE2::FullMatch(category, categoryShape)) return std::unexpected(std::string("ungültige Kategorie"));
      address += "categories/" + category + "/";
    }
    std::vector<std::string> query;
    // An unknown order is dropped without an error, and the site's own order applies.
    if (order == "title" || order == "resource_date" || order == "download_count" || order == "rating_weighted") {
      query.push_back("order=" + order);
    }
    if (page > 1) query.push_back("page=" + std::to_string(page));
    // Order "title" on page 2 gives "?order=title&page=2"; page 1 with no order adds nothing.
    for (size_t i = 0; i < query.size(); ++i) address += (i == 0 ? "?" : "&") + query[i];
  }
  auto fetched = fetchPage(address);
  if (!fetched) return std::unexpected(fetched.error());
  RepoListResult result;
  result.mods = parseResourceList(fetched->body);
  markInstalled(result.mods);
  result.pages = pageCount(fetched->body);
  return result;
}

std::expected<RepoDetail, std::string> repoDetail(const std::string& slug) {
  static const RE2 slugShape(R"([a-z0-9_\-%.]+\.\d+)");
  // Checked before the slug goes into the address: it must end in a dot and digits, as in
  // "some-mod.123".
  if (!RE2::FullMatch(slug, slugShape)) return std::unexpected(std::string("ungültige Mod-ID"));
  auto fetched = fetchPage(siteBase() + "resources/" + slug + "/");
  if (!fetched) return std::unexpected(fetched.error());
  RepoDetail detail = parseResourcePage(fetched->body, slug);
  // The address after redirects; repoInstall also sends it as the Referer of the download.
  detail.URL = fetched->finalURL;
  // markInstalled works on a list, so the mod goes through a list of one and only its flag is
  // taken back.
  std::vector<RepoMod> one{detail.mod};
  markInstalled(one);
  detail.mod.Installed = one[0].Installed;
  return detail;
}

namespace {

// The stored name of a repository download (before it is made safe).
std::string repoFileName(const HttpClientResponse& res, const std::string& slug) {
  // The name is sought in the header first, then in the last path element of the final address,
  // and at last made from the slug.
  std::string name = dispositionFileName(res.header("Content-Disposition"));
  if (name.empty()) {
    if (auto parts = parseLink(res.finalUrl); parts && !parts->path.ends_with('/')) {
      name = lastPathElement(parts->path);
    }
  }
  std::string lowered = name;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A link that ends in "download" names an action and not a file. The name becomes empty and
  // falls through to the slug: "cool-car.123" gives "cool-car.zip".
  if (lowered == "download") name.clear();
  if (!lowered.ends_with(".zip")) {
    // Keeps "car." from becoming "car..zip".
    if (name.ends_with('.')) name.pop_back();
    name += ".zip";
  }
  if (name == ".zip") {
    std::string part = slug.substr(0, slug.find('.'));
    // The part before the dot says nothing here, so the number is used: "x.123" gives
    // "mod_123.zip".
    if (part == "x") part = "mod_" + slug.substr(2);
    name = part + ".zip";
  }
  return name;
}

}  // namespace

std::expected<std::string, std::string> repoInstall(const std::string& slug) {
  // Asked first, so that nothing is fetched or staged while the game runs.
  if (auto running = errGameRunning(); !running) return std::unexpected(running.error());
  auto detail = repoDetail(slug);
  if (!detail) return std::unexpected(detail.error());
  if (detail->Download.empty()) return std::unexpected(std::string("Auf der Mod-Seite wurde kein Download gefunden."));

  auto staged = StagedMod::create(modsDir(), modSizeLimit());
  if (!staged) return std::unexpected(staged.error());
  {
    std::lock_guard lock(progressLock);
    // Entered before the request starts, so the progress answer shows the install from the
    // beginning, with 0 bytes and an unknown total.
    progressMap()[slug] = RepoProgress{};
  }
  // Removes the progress entry on every way out of the function, errors included. Its destructor
  // takes progressLock, so the function must not return while holding that lock.
  struct ProgressEntry {
    std::string slug;
    ~ProgressEntry() {
      std::lock_guard lock(progressLock);
      progressMap().erase(slug);
    }
  } entry{slug};

  ByteSink toFile = staged->sink();
  HttpClientRequest req{.url = detail->Download,
                        .headers = {{"User-Agent", browserAgent()}, {"Referer", detail->URL}},
                        .timeout = std::chrono::seconds(1800),
                        .stallTimeout = std::chrono::seconds(120),
                        .maxBody = modSizeLimit()};
  // The lock is released before the piece is written, so a slow disk does not block the progress
  // answer.
  req.onBody = [&](std::string_view piece) {
    {
      std::lock_guard lock(progressLock);
      progressMap()[slug].n += static_cast<int64_t>(piece.size());
    }
    return toFile(piece);
  };
  req.onProgress = [&](int64_t, int64_t total) {
    std::lock_guard lock(progressLock);
    // A total of 0 or less is turned into -1, the table's mark for an unknown size.
    progressMap()[slug].total = total > 0 ? total : -1;
  };
  auto res = httpRequest(req);
  // Asked before the response: when writing failed, this names the real cause, which a general
  // download error would hide.
  if (!staged->sinkError().empty()) return std::unexpected(staged->sinkError());
  if (!res) return std::unexpected(fmt::format("Download fehlgeschlagen: {}", res.error()));
  if (res->status != 200) return std::unexpected(fmt::format("Download fehlgeschlagen (HTTP {})", res->status));
  // A web page can arrive with status 200. Turned away here, before place, it does not end up in
  // the mods folder as a ".zip".
  if (res->header("Content-Type").find("text/html") != std::string::npos) {
    return std::unexpected(siteDomain() +
                           " hat statt der Datei eine Webseite geliefert (evtl. Anmeldung nötig). Nutze „Im Spiel "
                           "abonnieren“ oder „Im Browser öffnen“.");
  }
  auto placed = staged->place(repoFileName(*res, slug));
  // Recorded under the name the file really got, together with slug and version; a failed
  // placement records nothing.
  if (placed) rememberRepoInstall(*placed, {slug, detail->mod.Version});
  return placed;
}

Json repoProgressJson() {
  // Held while the whole answer is built, so the counts come from one moment. With no install
  // running the answer is an empty object.
  std::lock_guard lock(progressLock);
  Json out = Json::object();
  for (const auto& [slug, p] : progressMap()) {
    Json entry = Json::object();
    entry.set("n", static_cast<long long>(p.n));
    entry.set("total", static_cast<long long>(p.total));
    out.set(slug, std::move(entry));
  }
  return out;
}

namespace {

// The ids come back as the "cat" parameter of a list request, so each must be empty, meaning no
// filter, or fit repoList's category shape.
const std::vector<std::pair<const char*, const char*>> kCategories = {
    {"", "Alle"},
    {"vehicles.2", "Fahrzeuge"},
    {"terrains-levels-maps.9", "Karten"},
    {"scenarios.8", "Szenarien"},
    {"skins.12", "Lackierungen"},
    {"mods-of-mods.7", "Mods für Mods"},
    {"user-interface-apps.10", "UI-Apps"},
    {"sounds.13", "Sounds"},
    {"license-plates.15", "Kennzeichen"},
    {"props.5", "Props"},
    {"land.3", "Land"},
    {"track-builder.17", "Track Builder"},
    {"automation.16", "Automation"},
};

int pageParam(const std::string& text) {
  int page = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), page);
  // The whole text must be a number of at least 1: "3" gives 3, while "", "3x", "0" and a number
  // too large for int all give 1.
  return ec == std::errc() && end == text.data() + text.size() && page >= 1 ? page : 1;
}

}  // namespace

void handleRepo(const Request& req, Response& res) {
  const std::string a = req.param("a");
  if (a == "list") {
    auto list = repoList(req.param("cat"), req.param("order"), req.param("q"), pageParam(req.param("page")));
    // The list and detail cases answer 502, since their data comes from the mod site; a failed
    // install below answers 400.
    if (!list) return jsonErr(res, 502, list.error());
    Json mods = Json::array();
    for (const RepoMod& m : list->mods) mods.push(toJson(m));
    Json out = Json::object();
    out.set("mods", std::move(mods));
    out.set("pages", list->pages);
    return writeJSON(res, out);
  }
  if (a == "mod") {
    auto detail = repoDetail(req.param("id"));
    if (!detail) return jsonErr(res, 502, detail.error());
    return writeJSON(res, repoDetailJson(*detail));
  }
  if (a == "install") {
    // Installing changes the mods folder, so it is the one case here that insists on POST.
    if (req.method != "POST") return jsonErr(res, 405, "POST");
    auto stored = repoInstall(req.param("id"));
    if (!stored) return jsonErr(res, 400, stored.error());
    rescanContent();
    Json out = Json::object();
    out.set("ok", true);
    out.set("file", *stored);
    return writeJSON(res, out);
  }
  if (a == "progress") return writeJSON(res, repoProgressJson());
  if (a == "categories") {
    Json out = Json::array();
    for (const auto& [id, label] : kCategories) {
      Json c = Json::object();
      c.set("id", id);
      c.set("label", label);
      out.push(std::move(c));
    }
    return writeJSON(res, out);
  }
  if (a == "open") {
    const std::string url = req.param("url");
    const std::string base = siteBase();
    // Only addresses under the site's base and subscribe links are opened. An empty base has to be
    // ruled out, because every text starts with it. The base ends in a slash, so a longer host
    // name that merely begins the same does not match.
    if ((!base.empty() && url.starts_with(base) && isWebAddress(url)) || isSubscribeLink(url)) {
      platform::openDefault(url);
    }
    Json out = Json::object();
    out.set("ok", true);
    return writeJSON(res, out);
  }
  jsonErr(res, 400, "unbekannt");
}

}  // namespace varnix
