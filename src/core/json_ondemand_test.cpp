/*
 * Runs a set of documents through two record readers and requires the same outcome from both.
 * throughTree parses the whole text into a Json tree and calls fromJson, while onDemand decodes
 * from the text with simdjson. Both treat the members of the root as separate records, read each
 * into a fresh Whole, and note either its toJson text or that it was refused. The two lists are
 * then compared, so a difference in values, order or refusals fails the document.
 */
#include "core/json_ondemand.hpp"

#include <gtest/gtest.h>

namespace varnix {
namespace {

struct Part {
  std::string Name;
  double N = 0;

  template <class F>
  static void fields(F&& f) {
    f("name", &Part::Name);
    f("n", &Part::N);
  }
};

// The starting values are mostly non-empty, so a field left alone looks different from one that
// was cleared. With null for both s and list, s is still written as "kept" while list becomes an
// empty array.
struct Whole {
  std::string S = "kept";
  bool B = true;
  double D = 7;
  int I = 3;
  std::vector<Part> List = {{"old", 1}};
  std::optional<std::vector<std::string>> Opt = std::vector<std::string>{"old"};
  std::map<std::string, Json> Map = {{"old", Json(1.0)}};
  Json Any = Json("old");
  Part One = {"old", 2};
  std::string Omit;

  template <class F>
  static void fields(F&& f) {
    f("s", &Whole::S);
    f("b", &Whole::B);
    f("d", &Whole::D);
    f("i", &Whole::I);
    f("list", &Whole::List);
    f("opt", &Whole::Opt);
    f("map", &Whole::Map);
    f("any", &Whole::Any);
    f("one", &Whole::One);
    f("omit,omitempty", &Whole::Omit);
  }
};

// Each member read on its own: whether it is taken, and what it became.
std::vector<std::string> throughTree(const std::string& doc, bool& ok) {
  std::vector<std::string> out;
  auto tree = Json::parse(doc);
  // A root that is not an object counts as a failure, so the last document, a valid array, must be
  // refused by onDemand too.
  ok = tree && tree->isObject();
  if (!ok) return out;
  for (const auto& [key, value] : tree->members()) {
    Whole w;
    auto r = fromJson(value, w, key);
    out.push_back(key + (r ? "=" + toJson(w).dump() : " refused"));
  }
  return out;
}

std::vector<std::string> onDemand(const std::string& doc, bool& ok) {
  std::vector<std::string> out;
  auto read = ondemand::forEachMember(doc, [&](std::string_view key, ondemand::od::value value) {
    Whole w;
    auto e = ondemand::decode(value, w, 1);
    // A wrong type only marks this member as refused and the walk continues; another error is
    // handed back to forEachMember as a failure of the document.
    if (e && e != ondemand::kWrongType) return e;
    out.push_back(std::string(key) + (e ? " refused" : "=" + toJson(w).dump()));
    return simdjson::SUCCESS;
  });
  ok = read.has_value();
  return out;
}

// The record reader must take and refuse exactly what fromJson over the
// general tree does, member by member, and go on after a refused member.
TEST(JsonOnDemand, ReadsRecordsAsTheTreeReaderDoes) {
  const std::vector<std::string> docs = {
      R"({"full":{"s":"a\u00e9\"","b":false,"d":1.50,"i":-4,"list":[{"name":"x","n":2},{"n":3}],"opt":["p","q"],
          "map":{"k":{"deep":[1,{"z":null}]},"j":"v"},"any":[1,"two",{"3":true}],"one":{"name":"o"},"omit":"e"}})",
      R"({"nulls":{"s":null,"b":null,"d":null,"i":null,"list":null,"opt":null,"map":null,"any":null,"one":null}})",
      R"({"null":null,"empty":{},"unknown":{"zz":[1,{"a":2}],"s":"after","yy":{"b":[]}}})",
      R"({"unsorted":{"one":{"n":1,"name":"b"},"s":"x","b":false,"any":{},"d":-0}})",
      R"({"repeated":{"s":"first","s":"second","list":[{"name":"a"}],"list":[]}})",
      R"({"C:\\Games\\a.zip":{"\u0073":"key written escaped","one":{"name":"\"quoted\" \\ \u00fc"}}})",
      R"({"numbers":{"d":1e308,"i":12},"small":{"d":-1e-400},"exp":{"d":2.5E+3}})",
      R"({"huge":{"d":1e400}})",
      R"({"good":{"s":"1"},"bad":{"s":1},"good2":{"s":"2"}})",
      R"({"a":{"b":"true"},"b":{"d":"1"},"c":{"i":1.5},"d":{"list":{}},"e":{"list":[{"name":2}]},
          "f":{"opt":[1]},"g":{"map":[]},"h":{"one":"x"},"i":{"one":{"n":"1"}},"j":[1],"k":"s","l":4})",
      R"({"afterBad":{"list":[{"name":3},{"name":"ok"}],"s":"still read"},"next":{"s":"n"}})",
      R"({"a":{"s":"x"}} trailing)",
      R"({"a":{"s":"x"},})",
      R"({"a":{"d":01}})",
      R"({"a":{"s":nul}})",
      R"({"a":{"b":tru}})",
      R"({"a":{"list":[{"name":"\x"}]}})",
      R"([{"s":"x"}])",
  };
  for (const auto& doc : docs) {
    bool treeOk = false, demandOk = false;
    auto expected = throughTree(doc, treeOk);
    auto got = onDemand(doc, demandOk);
    ASSERT_EQ(demandOk, treeOk) << doc;
    // After a failure onDemand may still hold members read before the error, while throughTree
    // returns an empty list, so the lists are compared only when both succeeded.
    if (treeOk) {
      EXPECT_EQ(got, expected) << doc;
    }
  }
}

}  // namespace
}  // namespace varnix
