/*
 * Checks the text helpers on tables of literal strings, and the page parsers on saved HTML pages
 * from tests/fixtures/repo_site. The page tests share a fixture class that points the site address
 * at a test host, so the absolute addresses they expect can be written out in full. A page goes in
 * as one string, and the parsed fields are compared one by one; the detail page also goes on to
 * JSON, where the order of the keys counts.
 */
#include "mods/repo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/files.hpp"
#include "mods/link_parts.hpp"
#include "mods/repo_text.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// A missing file is reported by name but does not stop the test: the caller goes on with an empty
// page, and its own expectations then fail too.
std::string fixture(const std::string& name) {
  auto text = readFile(fs::path(VARNIX_SOURCE_DIR) / "tests/fixtures/repo_site" / name);
  EXPECT_TRUE(text) << name;
  return text.value_or("");
}

class RepoPages : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the variable is set before each page test and
  // removed after it. The 1 overwrites a value the shell may already have set. The address has no
  // slash at the end on purpose: siteBase() is expected to add it.
  void SetUp() override { setenv("VRNX_BEAMNG_SITE", "https://site.test/base", 1); }
  void TearDown() override { unsetenv("VRNX_BEAMNG_SITE"); }
};

TEST(RepoText, CountsAsPrinted) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"1,234", 1234},    {"1.234", 1234},     {"1 234", 1234},   {"12", 12},
      {"1.2K", 1200},     {"1,2k", 1200},      {"15K", 15000},    {"3,4 Mio.", 3400000},
      {"2.5M", 2500000},  {"1.234,5K", 1234500}, {"—", 0},        {"", 0},
      {"abc", 0},         {"12 ratings", 0},   {"7 Tsd.", 7000},  {"99999999999999999999", 0},
  };
  // "1.234,5K" shows both roles of a separator: the last one is the decimal point, so 1234.5 times
  // 1000 gives 1234500. "12 ratings" is 0 and not 12, as an unknown suffix spoils the whole count,
  // and the twenty nines are 0 because they do not fit into 64 bits.
  for (const auto& [text, value] : cases) EXPECT_EQ(atoiLoose(text), value) << text;
}

TEST(RepoText, EntitiesAndCleanText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Rock &amp; Roll", "Rock & Roll"},
      {"&lt;b&gt; &quot;x&quot; &#39;y&#39;", "<b> \"x\" 'y'"},
      {"a&#8211;b&#x2014;c", "a–b—c"},
      {"caf&eacute; &euro;5 &hellip;", "café €5 …"},
      {"&unknown; & &#xZZ; &#;", "&unknown; & &#xZZ; &#;"},
      {"&#0;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // References that cannot be read must come back byte for byte. The lone "&" before "&#xZZ;" also
  // shows that a search for the next ";" does not swallow the text in between. The last case
  // expects the three bytes of U+FFFD twice, for code points that are not characters.
  for (const auto& [in, out] : cases) EXPECT_EQ(decodeEntities(in), out) << in;
  // The tags leave blanks and "&nbsp;" decodes to a no-break space; both must merge with the real
  // white space around them.
  EXPECT_EQ(cleanText("  <b>Big</b>\n\t<i>Truck</i>&nbsp;&amp;  co  "), "Big Truck & co");
  // Decoded markup stays text: it is not stripped a second time.
  EXPECT_EQ(cleanText("&lt;script&gt;x&lt;/script&gt;"), "<script>x</script>");
}

TEST(RepoText, CutKeepsWholeCharacters) {
  // The two bytes of "ü" land at offsets 3999 and 4000, so a cut at 4000 would split it. The cut
  // has to move back to 3999 and drop the letter whole.
  std::string text(3999, 'a');
  text += "ü and more";
  const std::string cut = cutText(text, 4000);
  EXPECT_EQ(cut, std::string(3999, 'a') + " …");
  EXPECT_EQ(cutText("short", 4000), "short");
}

TEST(RepoText, LinksAndFileNames) {
  auto link = parseLink("https://Example.org:8443/a/b%20c/?x=1#f");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->scheme, "https");
  // The host keeps its port and its letter case, and the path stays percent-encoded with its
  // closing slash. Only lastPathElement() decodes, and it skips that slash: "/a/b%20c/" gives "b
  // c".
  EXPECT_EQ(link->host, "Example.org:8443");
  EXPECT_EQ(link->path, "/a/b%20c/");
  EXPECT_EQ(link->query, "x=1");
  EXPECT_EQ(lastPathElement(link->path), "b c");
  EXPECT_FALSE(parseLink("not a link"));
  // Three slashes leave the host empty, which is refused although scheme and path are there.
  EXPECT_FALSE(parseLink("https:///path"));
  const std::vector<std::pair<std::string, std::string>> dispositions = {
      {R"(attachment; filename="My Mod.ZIP")", "My Mod.ZIP"},
      {R"(attachment; filename=plain.zip)", "plain.zip"},
      {R"(attachment; filename="a;b.zip"; size=3)", "a;b.zip"},
      {R"(attachment; filename="fallback.zip"; filename*=UTF-8''%C3%BCber.zip)", "über.zip"},
      {R"(inline)", ""},
      {"", ""},
  };
  // The encoded filename* wins over the plain filename beside it, and a ";" inside quotes does not
  // end the name. A header without a name gives "", not an error.
  for (const auto& [header, name] : dispositions) EXPECT_EQ(dispositionFileName(header), name) << header;
}

TEST_F(RepoPages, AddressesAndLinks) {
  EXPECT_EQ(siteBase(), "https://site.test/base/");
  EXPECT_EQ(siteDomain(), "site.test");
  EXPECT_EQ(absURL(""), "");
  EXPECT_EQ(absURL("http://other/x.jpg"), "http://other/x.jpg");
  // An address without a scheme gets https and keeps its own host.
  EXPECT_EQ(absURL("//cdn.test/x.jpg"), "https://cdn.test/x.jpg");
  // A leading slash means below the site's base, not the root of the host, so "/base" stays in the
  // result and both spellings give the same address.
  EXPECT_EQ(absURL("/data/x.jpg"), "https://site.test/base/data/x.jpg");
  EXPECT_EQ(absURL("data/x.jpg"), "https://site.test/base/data/x.jpg");
  for (const char* ok : {"beamng:v1/subscriptionMod/M7VTEU3BI", "beamng:v1/showMod/abc_1"}) {
    EXPECT_TRUE(isSubscribeLink(ok)) << ok;
  }
  // The link has to match as a whole: an upper-case scheme, text before the scheme, blanks,
  // quotes, dots, "?" and ";" each refuse it.
  for (const char* bad : {"beamng:", "beamng:v1/x y", "beamng:v1/../../x", "beamng:v1/x\"", "beamng:v1/x?a=1",
                          "BEAMNG:v1/x", "xbeamng:v1/x", "beamng:v1/x;rm"}) {
    EXPECT_FALSE(isSubscribeLink(bad)) << bad;
  }
}

TEST_F(RepoPages, ListPage) {
  const std::string html = fixture("list.html");
  auto mods = parseResourceList(html);
  ASSERT_EQ(mods.size(), 2u);  // the repeated id once, the item without a title not at all
  const RepoMod& truck = mods[0];
  EXPECT_EQ(truck.ID, 201);
  // The number after the last dot of the slug is the same as the ID.
  EXPECT_EQ(truck.Slug, "super-truck.201");
  EXPECT_EQ(truck.Title, "Super Truck");  // not the "Updates" link before it
  EXPECT_EQ(truck.Version, "1.4.2");
  EXPECT_EQ(truck.Author, "Trucker Joe");
  EXPECT_EQ(truck.Category, "Vehicles");
  EXPECT_EQ(truck.Tagline, "A heavy truck & trailer – fast");
  EXPECT_EQ(truck.Icon, "https://site.test/base/data/resource_icons/0/201.jpg?1700000000");
  EXPECT_DOUBLE_EQ(truck.Rating, 4.5);
  EXPECT_EQ(truck.Ratings, 1234);
  EXPECT_EQ(truck.Downloads, 1200);
  EXPECT_EQ(truck.Subs, 3400000);
  EXPECT_EQ(truck.Prefix, "Beta");
  EXPECT_EQ(truck.Updated, "Dec 1, 2026");

  const RepoMod& city = mods[1];
  EXPECT_EQ(city.ID, 202);
  EXPECT_EQ(city.Slug, "rock-roll-city.202");
  EXPECT_EQ(city.Title, "Rock & Roll – City");
  EXPECT_EQ(city.Downloads, 0);  // printed as "—"
  EXPECT_DOUBLE_EQ(city.Rating, 3.7);
  EXPECT_TRUE(city.Tagline.ends_with(" …"));
  // The limit is 220 bytes of text; the other 4 are the appended blank and the three bytes of "…".
  EXPECT_LE(city.Tagline.size(), 220u + 4);
  // A picture address that is not a web address is not used; the derived one is.
  EXPECT_EQ(city.Icon, "https://site.test/base/data/resource_icons/0/202.jpg");
  EXPECT_EQ(pageCount(html), 3);
}

TEST_F(RepoPages, OtherPages) {
  auto fallback = parseResourceList(fixture("fallback.html"));
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(fallback[0].Slug, "x.501");
  EXPECT_EQ(fallback[0].Title, "Loose One");
  EXPECT_EQ(fallback[1].Slug, "x.502");
  EXPECT_EQ(fallback[1].Title, "Loose Two");
  EXPECT_EQ(fallback[1].Icon, "https://site.test/base/data/resource_icons/0/502.jpg");
  EXPECT_TRUE(parseResourceList(fixture("broken.html")).empty());
  // A page without any readable mod still counts as one page, so a caller never sees zero pages
  // here.
  EXPECT_EQ(pageCount(fixture("broken.html")), 1);
  EXPECT_EQ(pageCount(fixture("category_maps.html")), 2);
  auto search = parseResourceList(fixture("search.html"));
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].Author, "Trucker Joe");
  EXPECT_EQ(search[0].Tagline, "Search hit for trucks");
  EXPECT_EQ(pageCount(fixture("search.html")), 2);
}

TEST_F(RepoPages, DetailPage) {
  RepoDetail d = parseResourcePage(fixture("mod_201.html"), "super-truck.201");
  EXPECT_EQ(d.mod.ID, 201);
  EXPECT_EQ(d.mod.Title, "Super Truck");
  EXPECT_EQ(d.mod.Version, "1.4.2");
  EXPECT_EQ(d.mod.Prefix, "Beta");
  EXPECT_EQ(d.mod.Author, "Trucker Joe");
  EXPECT_EQ(d.mod.Category, "Vehicles");
  EXPECT_EQ(d.mod.Downloads, 12345);
  EXPECT_EQ(d.mod.Subs, 1200);
  EXPECT_EQ(d.mod.Ratings, 88);
  EXPECT_EQ(d.Download, "https://site.test/base/resources/super-truck.201/download?version=7");
  EXPECT_EQ(d.Subscribe, "beamng:v1/subscriptionMod/M7VTEU3BI");
  EXPECT_EQ(d.Size, "12.5 MB");
  // Line breaks survive in a description, unlike in cleanText(), which would turn each into a
  // blank.
  EXPECT_EQ(d.Description, "First line\nsecond <b> linePara one\nPara two\nItem\nalert(1)");
  // The vectors are compared in order, so the pictures must come in this sequence. The second one
  // is already absolute and keeps its own host.
  EXPECT_EQ(d.Images, (std::vector<std::string>{"https://site.test/base/data/attachments/100/100001-a.jpg",
                                                "https://www.beamng.com/data/attachments/100/100002-b.png",
                                                // a relative link of any text stays a path below the site
                                                "https://site.test/base/javascript:alert(1)//data/attachments/x.jpg"}));

  RepoDetail plain = parseResourcePage(fixture("mod_202.html"), "x.202");
  EXPECT_EQ(plain.mod.Title, "Plain Mod");
  // The slug is the one passed in as the second argument. Links the page does not offer stay empty
  // strings.
  EXPECT_EQ(plain.mod.Slug, "x.202");
  EXPECT_TRUE(plain.Download.empty());
  EXPECT_TRUE(plain.Subscribe.empty());
  EXPECT_TRUE(plain.Description.ends_with(" …"));
  EXPECT_LE(plain.Description.size(), 4000u + 4);
  // The lower bound proves that the long text was cut close to 4000 bytes and not lost earlier.
  EXPECT_GE(plain.Description.size(), 3990u);
  EXPECT_EQ(plain.Images, (std::vector<std::string>{"https://site.test/base/attachments/shot-one.123/"}));
  EXPECT_EQ(plain.mod.Icon, "https://site.test/base/data/resource_icons/0/202.jpg");
  const Json j = repoDetailJson(plain);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.members()) keys.push_back(k);
  // Comparing a list and not a set pins the order too: a key added, removed or moved in
  // repoDetailJson() fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "slug", "title", "version", "author", "category", "tagline", "icon",
                                            "rating", "ratings", "downloads", "subs", "prefix", "updated", "installed",
                                            "description", "images", "download", "size", "subscribe", "url"}));
  // Without pictures "images" is null, not an empty array; readers of the JSON have to accept
  // both.
  EXPECT_TRUE(repoDetailJson(RepoDetail{})["images"].isNull());
}

}  // namespace
}  // namespace varnix
