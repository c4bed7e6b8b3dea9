#pragma once
// The game maker's mod repository: its list, search and mod pages read with
// regular expressions, cached for a few minutes, and installs from it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"

namespace varnix {

struct RepoMod {
  int64_t ID = 0;
  std::string Slug;
  std::string Title;
  std::string Version;
  std::string Author;
  std::string Category;
  std::string Tagline;
  std::string Icon;
  double Rating = 0;
  int64_t Ratings = 0;
  int64_t Downloads = 0;
  int64_t Subs = 0;
  std::string Prefix;
  std::string Updated;
  bool Installed = false;

  template <class F>
  static void fields(F&& f) {
    f("id", &RepoMod::ID);
    f("slug", &RepoMod::Slug);
    f("title", &RepoMod::Title);
    f("version", &RepoMod::Version);
    f("author", &RepoMod::Author);
    f("category", &RepoMod::Category);
    f("tagline", &RepoMod::Tagline);
    f("icon", &RepoMod::Icon);
    f("rating", &RepoMod::Rating);
    f("ratings", &RepoMod::Ratings);
    f("downloads", &RepoMod::Downloads);
    f("subs", &RepoMod::Subs);
    f("prefix", &RepoMod::Prefix);
    f("updated", &RepoMod::Updated);
    f("installed", &RepoMod::Installed);
  }
};

struct RepoDetail {
  RepoMod mod;
  std::string Description;
  std::vector<std::string> Images;
  std::string Download;
  std::string Size;
  std::string Subscribe;
  std::string URL;
};

Json repoDetailJson(const RepoDetail& detail);

// The site base ("https://…/", always ending in "/") and its domain as the
// messages name it.
std::string siteBase();
std::string siteDomain();

std::string absURL(std::string_view link);
// A web picture or page address: "http://" or "https://" and a host.
bool isWebAddress(std::string_view link);
// A subscription link of the game: "beamng:" and a plain path.
bool isSubscribeLink(std::string_view link);

std::optional<RepoMod> parseResourceChunk(std::string_view html);
std::vector<RepoMod> parseResourceList(std::string_view html);
int pageCount(std::string_view html);
// The detail facts of a whole mod page (without `markInstalled`).
RepoDetail parseResourcePage(std::string_view html, const std::string& slug);

void markInstalled(std::vector<RepoMod>& mods);

struct FetchedPage {
  std::string body;
  std::string finalURL;
};
std::expected<FetchedPage, std::string> fetchPage(const std::string& address);
void clearPageCache();

struct RepoListResult {
  std::vector<RepoMod> mods;
  int pages = 1;
};
std::expected<RepoListResult, std::string> repoList(const std::string& category, const std::string& order,
                                                    const std::string& search, int page);
std::expected<RepoDetail, std::string> repoDetail(const std::string& slug);
std::expected<std::string, std::string> repoInstall(const std::string& slug);

// The running repository downloads: slug -> {n, total}.
Json repoProgressJson();

void handleRepo(const Request& req, Response& res);

}  // namespace varnix
