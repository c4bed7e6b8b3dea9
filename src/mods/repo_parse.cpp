// Reading the repository's pages. The site has no programming interface:
// these patterns are the contract with its page layout, and a page that no
// longer matches simply yields fewer fields.
#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_set>

#include "mods/link_parts.hpp"
#include "mods/repo.hpp"
#include "mods/repo_text.hpp"
#include "outside_services_build.hpp"

namespace varnix {

namespace {

// The optional address prefix of the site's own links: its root address as
// the build knows it, or a single "/".
std::string sitePrefixPattern() {
  // Stands when the build's table has no entry for the site or its address does not parse.
  std::string host = "www.beamng.com";
  for (const auto& [service, address] : kOutsideServiceDefaults) {
    if (service != "VRNX_BEAMNG_SITE") continue;
    if (auto parts = parseLink(address)) host = parts->host;
  }
  // The host is quoted so that its dots match only dots. The whole group is optional, so
  // "resources/..." without any prefix matches too.
  return "(?:https?://" + RE2::QuoteMeta(host) + "/|/)?";
}

// Group 1 is the id, group 2 the link text. The text may hold no tag, so a link wrapped around a
// picture is passed over, and the address must end right after the id or its query, which leaves
// out subpages of a mod.
const RE2& titleLinkPattern() {
  static const RE2 re("(?s)href=\"" + sitePrefixPattern() +
                      R"re(resources/[^"/?]+\.(\d+)/(?:\?[^"]*)?"[^>]*>([^<]{1,200})</a>)re");
  return re;
}

// Takes a link whatever its text: "resources/my-car.201/" gives "my-car" and "201". A name with
// dots keeps them, as only the last number before the slash is the id.
const RE2& slugLinkPattern() {
  static const RE2 re("href=\"" + sitePrefixPattern() + R"re(resources/([a-z0-9_\-%.]+?)\.(\d+)/(?:\?[^"]*)?"[^>]*>)re");
  return re;
}

const RE2 kVersion(R"re((?s)class="version"[^>]*>([^<]*)<)re");
const RE2 kAuthor(R"re((?s)resources/authors/[^"]+"[^>]*>([^<]+)<)re");
const RE2 kAuthorAlt(R"re((?s)members/[^"]+"[^>]*class="username[^"]*"[^>]*>([^<]+)<|data-author="([^"]+)")re");
const RE2 kCategory(R"re((?s)resources/categories/[^"]+"[^>]*>([^<]+)<)re");
const RE2 kTagline(R"re((?s)class="tagLine[^"]*"[^>]*>(.*?)</)re");
const RE2 kSnippet(R"re((?s)<blockquote[^>]*class="[^"]*snippet[^"]*"[^>]*>(.*?)</blockquote>)re");
const RE2 kIcon(R"re(src="([^"]*resource_icons/[^"]+)")re");
const RE2 kRating(R"re(class="ratings"[^>]*title="([\d.]+)")re");
const RE2 kRatingAlt(R"re((?s)itemprop="average"[^>]*>([\d.]+)<|([\d.]+)/5)re");
// Counts may carry a suffix ("1.2K", "3,4 Mio."), read by atoiLoose.
const RE2 kRatings(R"re(([\d,.]+(?:\s?[KkMm])?)\s+ratings?)re");
// The \b stops "Mio." from being taken as a bare "M", so the suffix reaches atoiLoose whole.
const RE2 kDownloads(R"re((?s)Downloads:?\s*</dt>\s*<dd>\s*([\d,.]+(?:\s?(?:[KkMm]\b|Mio\.?|Tsd\.?))?))re");
const RE2 kSubs(R"re((?s)Subscriptions:?\s*</dt>\s*<dd>\s*([\d,.]+(?:\s?(?:[KkMm]\b|Mio\.?|Tsd\.?))?))re");
const RE2 kPrefix(R"re((?s)class="prefix[^"]*"[^>]*>([^<]+)<)re");
const RE2 kUpdated(R"re((?s)class="DateTime"[^>]*(?:title="([^"]+)")?[^>]*>([^<]+)<)re");
const RE2 kItemStart(R"re(<li[^>]*\bid="resource(?:_update)?-\d+")re");
const RE2 kPages(R"re(data-last="(\d+)"|Page \d+ of (\d+)|[?&]page=(\d+)")re");
const RE2 kHeading(R"re((?s)<h1[^>]*>(.*?)</h1>)re");
const RE2 kHeadingVersion(R"re(class="(?:version|muted)"[^>]*>([^<]*)<)re");
const RE2 kDownload(R"re(href="([^"]*resources/[^"]+/download(?:\?version=\d+)?)")re");
const RE2 kSubscribe(R"re(href="(beamng:[^"]+)")re");
const RE2 kSize(R"re((?s)/download[^"]*"[^>]*>.*?([\d.,]+\s*[KMG]B))re");
const RE2 kDescription(R"re((?s)<blockquote[^>]*class="[^"]*(?:messageText|baseHtml)[^"]*"[^>]*>(.*?)</blockquote>)re");
const RE2 kLineBreak(R"re((?i)<br\s*/?>)re");
const RE2 kBlockEnd(R"re((?i)</(p|div|li)>)re");
const RE2 kAnyTag(R"re((?s)<[^>]*>)re");
const RE2 kImages(R"re((?:src|href)="([^"]*data/attachments/[^"]+\.(?:jpg|jpeg|png|webp))")re");
const RE2 kImagePages(R"re(href="([^"]*attachments/[^"]+\.\d+/)")re");

std::string group(const Groups& g, size_t i) { return i < g.size() ? std::string(g[i]) : std::string(); }

// The groups of a pattern with alternatives, joined.
std::string joined(const Groups& g) {
  // Only one alternative takes part in a match and the other groups are empty, so the join is that
  // one value: "Page 2 of 7" gives "7". Group 0, the whole match, is left out.
  std::string out;
  for (size_t i = 1; i < g.size(); ++i) out += g[i];
  return out;
}

// Reads the leading digits. No digits, or a number too large for int64_t, gives 0, which the
// parsers treat as no id.
int64_t toInt(std::string_view digits) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return ec == std::errc() ? v : 0;
}

double toDouble(const std::string& text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be one number: "4.5" gives 4.5, but "4.5.1" gives 0.
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

std::string lowerText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Icons lie in folders by thousands: id 12345 gives "data/resource_icons/12/12345.jpg" under the
// site base.
std::string derivedIcon(int64_t id) {
  return siteBase() + "data/resource_icons/" + std::to_string(id / 1000) + "/" + std::to_string(id) + ".jpg";
}

// A picture address from a page, only when it is a web address.
std::string pictureAddress(std::string_view raw) {
  // Entities are decoded first, so the check sees the real address. An empty result tells callers
  // to skip the picture or fall back.
  std::string link = absURL(decodeEntities(raw));
  return isWebAddress(link) ? link : std::string();
}

std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

// Reads one mod from a list item or a whole page. Only the id and title are required; any other
// field that is not found keeps its default or gets a fallback.
std::optional<RepoMod> parseResourceChunk(std::string_view html) {
  RepoMod m;
  forEachMatch(titleLinkPattern(), html, [&](const Groups& g) {
    const std::string title = cleanText(g[2]);
    // Returning true moves on to the next link, so an empty title or an "Updates" link does not
    // end the search.
    if (title.empty() || lowerText(title) == "updates") return true;
    m.ID = toInt(g[1]);
    m.Title = title;
    return false;
  });
  if (auto g = firstMatch(slugLinkPattern(), html); !g.empty()) {
    m.Slug = group(g, 1) + "." + group(g, 2);
    if (m.ID == 0) m.ID = toInt(g[2]);
  }
  if (m.ID == 0 || m.Title.empty()) return std::nullopt;
  // The first resource link may belong to another mod. With id 201, a slug "other.305" is replaced
  // by "x.201", so the slug's number always agrees with the id.
  if (!m.Slug.ends_with("." + std::to_string(m.ID))) m.Slug = "x." + std::to_string(m.ID);

  if (auto g = firstMatch(kVersion, html); !g.empty()) m.Version = cleanText(g[1]);
  if (auto g = firstMatch(kAuthor, html); !g.empty()) {
    m.Author = cleanText(g[1]);
  } else if (auto alt = firstMatch(kAuthorAlt, html); !alt.empty()) {
    m.Author = cleanText(joined(alt));
  }
  if (auto g = firstMatch(kCategory, html); !g.empty()) m.Category = cleanText(g[1]);
  if (auto g = firstMatch(kTagline, html); !g.empty()) {
    m.Tagline = cleanText(g[1]);
  } else if (auto snippet = firstMatch(kSnippet, html); !snippet.empty()) {
    m.Tagline = cutText(cleanText(snippet[1]), 220);
  }
  if (auto g = firstMatch(kIcon, html); !g.empty()) m.Icon = pictureAddress(g[1]);
  if (m.Icon.empty()) m.Icon = derivedIcon(m.ID);
  if (auto g = firstMatch(kRating, html); !g.empty()) {
    m.Rating = toDouble(group(g, 1));
  } else if (auto alt = firstMatch(kRatingAlt, html); !alt.empty()) {
    m.Rating = toDouble(joined(alt));
  }
  // Ratings run from 0 to 5; anything outside counts as unrated.
  if (m.Rating < 0 || m.Rating > 5) m.Rating = 0;
  if (auto g = firstMatch(kRatings, html); !g.empty()) m.Ratings = atoiLoose(g[1]);
  if (auto g = firstMatch(kDownloads, html); !g.empty()) m.Downloads = atoiLoose(g[1]);
  if (auto g = firstMatch(kSubs, html); !g.empty()) m.Subs = atoiLoose(g[1]);
  if (auto g = firstMatch(kPrefix, html); !g.empty()) m.Prefix = cleanText(g[1]);
  if (auto g = firstMatch(kUpdated, html); !g.empty()) m.Updated = cleanText(g[2]);
  return m;
}

std::vector<RepoMod> parseResourceList(std::string_view html) {
  std::vector<size_t> starts;
  forEachMatch(kItemStart, html, [&](const Groups& g) {
    // The offset comes from pointer arithmetic, which holds only while the groups are views into
    // html itself.
    starts.push_back(static_cast<size_t>(g[0].data() - html.data()));
    return true;
  });
  std::vector<RepoMod> mods;
  std::unordered_set<int64_t> seen;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : html.size();
    // An item runs to the start of the next one. The last would run to the end of the page, so the
    // cap of 20000 bytes limits how much unrelated markup it can pick up.
    const std::string_view chunk = html.substr(starts[i], std::min<size_t>(end - starts[i], 20000));
    // The first item with a given id wins; later ones are dropped.
    if (auto mod = parseResourceChunk(chunk); mod && seen.insert(mod->ID).second) mods.push_back(std::move(*mod));
  }
  // When no item gave a mod, the title links of the whole page are used instead. These entries
  // carry only id, title, a slug with "x" for the name, and the derived icon.
  if (!mods.empty()) return mods;
  forEachMatch(titleLinkPattern(), html, [&](const Groups& g) {
    const int64_t id = toInt(g[1]);
    const std::string title = cleanText(g[2]);
    if (id == 0 || seen.contains(id) || title.size() < 2 || lowerText(title) == "updates") return true;
    seen.insert(id);
    RepoMod m;
    m.ID = id;
    m.Slug = "x." + std::to_string(id);
    m.Title = title;
    m.Icon = derivedIcon(id);
    mods.push_back(std::move(m));
    return true;
  });
  return mods;
}

// Takes the highest number found: links to pages 2 and 3 beside "Page 1 of 7" give 7. Without any
// match the answer is 1, and the upper limit keeps the cast to int in range.
int pageCount(std::string_view html) {
  int64_t most = 1;
  forEachMatch(kPages, html, [&](const Groups& g) {
    most = std::max(most, atoiLoose(joined(g)));
    return true;
  });
  return static_cast<int>(std::min<int64_t>(most, 100000));
}

RepoDetail parseResourcePage(std::string_view html, const std::string& slug) {
  RepoDetail d;
  if (auto mod = parseResourceChunk(html)) d.mod = std::move(*mod);
  RepoMod& m = d.mod;
  // The id comes from the requested slug, not from the page, whose first title link may be another
  // mod's: "my-car.201" gives 201. Without a dot, rfind gives npos, adding 1 wraps to 0, and the
  // whole slug is read.
  m.ID = toInt(std::string_view(slug).substr(slug.rfind('.') + 1));
  m.Slug = slug;
  // These repeated lookups matter when parseResourceChunk found no id or title and so returned
  // nothing, leaving the mod at its defaults.
  if (m.Author.empty()) {
    if (auto g = firstMatch(kAuthor, html); !g.empty()) m.Author = cleanText(g[1]);
  }
  if (m.Category.empty()) {
    if (auto g = firstMatch(kCategory, html); !g.empty()) m.Category = cleanText(g[1]);
  }
  if (m.Downloads == 0) {
    if (auto g = firstMatch(kDownloads, html); !g.empty()) m.Downloads = atoiLoose(g[1]);
  }
  if (auto h = firstMatch(kHeading, html); !h.empty()) {
    const std::string_view inner = h[1];
    std::string title = cleanText(inner);
    if (auto v = firstMatch(kHeadingVersion, inner); !v.empty()) {
      const std::string version = cleanText(v[1]);
      m.Version = version;
      // The heading holds label, name and version together. With label "Beta" and version "1.2",
      // "Beta My Car 1.2" first loses the version, then the label, and leaves "My Car".
      if (!version.empty() && title.ends_with(version)) title = trimmed(title.substr(0, title.size() - version.size()));
    }
    if (auto p = firstMatch(kPrefix, inner); !p.empty()) {
      const std::string label = cleanText(p[1]);
      if (!label.empty() && title.starts_with(label)) title = trimmed(title.substr(label.size()));
    }
    // If stripping leaves nothing, the title from the chunk stays.
    if (!title.empty()) m.Title = title;
  }
  if (auto g = firstMatch(kDownload, html); !g.empty()) {
    const std::string link = absURL(decodeEntities(g[1]));
    if (isWebAddress(link)) d.Download = link;
  }
  if (auto g = firstMatch(kSubscribe, html); !g.empty()) {
    const std::string link = decodeEntities(g[1]);
    // The pattern takes anything after "beamng:", so the link is kept only if isSubscribeLink
    // accepts it.
    if (isSubscribeLink(link)) d.Subscribe = link;
  }
  if (auto g = firstMatch(kSize, html); !g.empty()) d.Size = group(g, 1);
  if (auto g = firstMatch(kDescription, html); !g.empty()) {
    std::string text(g[1]);
    // Breaks and block ends must become newlines before the other tags go, or paragraphs would run
    // together. Entities are decoded last, so an escaped "&lt;b&gt;" in the text is not removed as
    // a tag.
    RE2::GlobalReplace(&text, kLineBreak, "\n");
    RE2::GlobalReplace(&text, kBlockEnd, "\n");
    RE2::GlobalReplace(&text, kAnyTag, "");
    text = decodeEntities(text);
    std::string out;
    size_t start = 0;
    // Rebuilds the text line by line without the empty ones: "a\n\nb" becomes "a\nb". At the last
    // line nl is text.size(), so start passes the end and the loop stops.
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      const std::string line = collapseSpaces(std::string_view(text).substr(start, nl - start));
      if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
      start = nl + 1;
    }
    d.Description = cutText(out, 4000);
  }
  std::unordered_set<std::string> seen;
  auto collect = [&](const RE2& re) {
    forEachMatch(re, html, [&](const Groups& g) {
      const std::string link = pictureAddress(g[1]);
      if (!link.empty() && seen.insert(link).second) d.Images.push_back(link);
      // Returning false ends the matching once twelve pictures are held.
      return d.Images.size() < 12;
    });
  };
  collect(kImages);
  // Links to attachment pages are used only when the page has no direct picture file.
  if (d.Images.empty()) collect(kImagePages);
  // A parsed chunk already has an icon, so this serves pages where none was parsed.
  if (m.Icon.empty() && m.ID > 0) m.Icon = derivedIcon(m.ID);
  return d;
}

}  // namespace varnix
