/*
 * Pins down how Json reads and writes text: number literals, escapes, key order, repeated keys,
 * nesting depth and errors. Results are compared mainly as exact dumped text, because member order
 * and number spelling are part of what callers rely on. The record test checks that sorted maps
 * and fields in declared order can be mixed in one answer. The last tests hold parseMembers, which
 * hands over the root's members one at a time, to the verdicts and trees of Json::parse.
 */
#include "core/json.hpp"
#include "core/json_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace varnix {
namespace {

// Numbers keep their source spelling: 1.10 is written back with its zero, and
// 18446744073709551615, too large for int64_t, loses no digit. Passing it through a double would
// round it up to 18446744073709551616.
TEST(Json, ParseKeepsMemberOrderAndNumberText) {
  auto j = Json::parse(R"({"b":1.10,"a":[1e2,-0.5,18446744073709551615],"c":{"z":null,"y":true}})");
  ASSERT_TRUE(j) << j.error();
  EXPECT_EQ(j->dump(), R"({"b":1.10,"a":[1e2,-0.5,18446744073709551615],"c":{"z":null,"y":true}})");
  EXPECT_DOUBLE_EQ((*j)["b"].asDouble(), 1.1);
  EXPECT_EQ((*j)["a"].items()[2].numberText(), "18446744073709551615");
  EXPECT_FALSE((*j)["a"].items()[0].asInt().has_value()) << "1e2 is not an integer literal";
}

TEST(Json, NumberViewsOfLiterals) {
  struct Case {
    const char* literal;
    double value;
  };
  for (const Case& c : {Case{"1e-400", 0}, Case{"-1e-400", 0}, Case{"1.10", 1.1}, Case{"-0", 0}}) {
    // The argument 99 differs from the expected values, so a result taken from it instead of from
    // the literal would fail. A literal too small for a double, such as 1e-400, has to read as
    // zero.
    EXPECT_EQ(Json::numberLiteral(c.literal).asDouble(99), c.value) << c.literal;
  }
  EXPECT_TRUE(std::isinf(Json::numberLiteral("1e400").asDouble()));
  EXPECT_TRUE(std::isinf(Json::numberLiteral("-1e400").asDouble()));
}

// The second "a" overwrites the 1 in its existing slot. Erasing the old member and appending the
// new one would put "b" first.
TEST(Json, RepeatedKeyKeepsLastValueInFirstPlace) {
  auto j = Json::parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(j);
  EXPECT_EQ(j->dump(), R"({"a":3,"b":2})");
}

TEST(Json, ParseErrors) {
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"\xff\"", "{} x"}) {
    auto j = Json::parse(bad);
    EXPECT_FALSE(j) << bad;
    if (!j) {
      EXPECT_FALSE(j.error().empty());
    }
  }
}

// The brackets are balanced, so depth is the only reason to refuse the first text. 500 levels must
// still parse, which puts the limit somewhere from 500 up to below 100000. The German word is part
// of the expected message.
TEST(Json, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(100000, '[');
  auto j = Json::parse(deep + std::string(100000, ']'));
  ASSERT_FALSE(j);
  EXPECT_NE(j.error().find("verschachtelt"), std::string::npos);
  std::string ok(500, '[');
  EXPECT_TRUE(Json::parse(ok + std::string(500, ']')));
}

// The characters <, > and & and the separators U+2028 and U+2029 are escaped although JSON allows
// them as they are, which lets the text stand inside HTML and script. Invalid UTF-8 is replaced
// byte by byte: \xff\xfe gives two replacement characters, the three surrogate bytes give three.
TEST(Json, StringEscapes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"quote\" back\\", R"("quote\" back\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"caf\xc3\xa9 \xd0\x96", "\"caf\xc3\xa9 \xd0\x96\""},
      {"bad\xff\xfe", R"("bad\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // an encoded surrogate is not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.in).dump(), c.out) << c.in;
}

TEST(Json, NumbersAreWrittenInShortestForm) {
  struct Case {
    double in;
    const char* out;
  };
  // The switch to exponents is the one JavaScript uses: 1e20 is still written in full and 1e21 is
  // not, 0.000001 stays decimal and 1e-7 does not.
  const Case cases[] = {{0, "0"},           {1, "1"},           {-2.5, "-2.5"},   {0.1, "0.1"},
                        {1e20, "100000000000000000000"},      {1e21, "1e+21"},  {1e-7, "1e-7"},
                        {0.000001, "0.000001"}, {123456.789, "123456.789"}};
  for (const auto& c : cases) EXPECT_EQ(Json(c.in).dump(), c.out) << c.in;
  EXPECT_EQ(Json(int64_t{-42}).dump(), "-42");
}

// Empty containers stay closed on their own line, while filled ones put each element on a new
// line, one indent deeper.
TEST(Json, IndentedShape) {
  Json j = Json::object();
  j.set("list", Json::array());
  j.set("map", Json::object());
  Json items = Json::array();
  items.push(1);
  items.push("x");
  j.set("items", items);
  EXPECT_EQ(j.dumpIndented("  "), "{\n  \"list\": [],\n  \"map\": {},\n  \"items\": [\n    1,\n    \"x\"\n  ]\n}");
}

// Sorting passes through arrays to the objects inside them, so the y and x within the list change
// places as well.
TEST(Json, SortKeysIsDeep) {
  auto j = Json::parse(R"({"b":{"d":1,"c":2},"a":[{"y":1,"x":2}]})");
  ASSERT_TRUE(j);
  EXPECT_EQ(j->sortKeys().dump(), R"({"a":[{"x":2,"y":1}],"b":{"c":2,"d":1}})");
}

// The declared order is deliberately not alphabetical: if the fields were sorted, alpha would come
// before zed and the test would notice.
struct OrderedRecord {
  std::string Zed;
  Json Free;
  std::map<std::string, int> Counts;
  std::string Alpha;
  template <class F>
  static void fields(F&& f) {
    f("zed", &OrderedRecord::Zed);
    f("free", &OrderedRecord::Free);
    f("counts", &OrderedRecord::Counts);
    f("alpha", &OrderedRecord::Alpha);
  }
};

// API answers: every map in byte order of its keys, however it was built;
// records in their declared order, at any depth.
TEST(Json, AnswersSortMapsAndKeepRecords) {
  OrderedRecord r;
  r.Free = *Json::parse(R"({"b":1,"B":2,"a":{"y":1,"x":2},"_":3})");
  r.Counts = {{"b", 1}, {"a", 2}};
  Json map = Json::object();
  // Free is sorted already at this point, because toJson sorts a Json field while it builds the
  // record.
  map.set("zz", toJson(r));
  map.set("aux", true);
  map.set("authors", "x");
  map.set("été", 1);  // bytes above 0x7F come after every ASCII key
  map.set("Zoo", Json::array());
  // back() is the Zoo array only because members stay in insertion order and Zoo was set last.
  map.members().back().second.push(*Json::parse(R"({"q":1,"p":2})"));
  // Byte order puts capitals first, so Zoo (0x5A) precedes authors (0x61), and authors precedes
  // aux because t comes before x.
  EXPECT_EQ(map.dumpMapsSorted(),
            R"({"Zoo":[{"p":2,"q":1}],"authors":"x","aux":true,"zz":{"zed":"","free":{"B":2,"_":3,"a":{"x":2,"y":1},"b":1},"counts":{"a":2,"b":1},"alpha":""},"été":1})");
  // Files keep the order as built.
  EXPECT_TRUE(map.dump().starts_with(R"({"zz":{"zed":"")"));
  // A record's copy and a changed member keep the mark.
  Json copy = map["zz"];
  copy.set("alpha", "changed");
  EXPECT_TRUE(copy.declaredOrder());
  EXPECT_TRUE(copy.dumpMapsSorted().starts_with(R"({"zed":"")"));
}

}  // namespace
}  // namespace varnix

namespace varnix {
namespace {

TEST(Json, MembersAreHandedOverOneByOne) {
  std::vector<std::string> seen;
  auto ok = Json::parseMembers(R"({"a":{"x":[1,2]},"b":1.50,"c":null})", [&](std::string&& key, Json&& value) {
    seen.push_back(key + "=" + value.dump());
  });
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(seen, (std::vector<std::string>{R"(a={"x":[1,2]})", "b=1.50", "c=null"}));
  // 5 and [1,2] are valid JSON but have no members to hand over, so a root that is not an object
  // is an error.
  for (const char* bad : {"[1,2]", "5", "{\"a\":", ""}) {
    EXPECT_FALSE(Json::parseMembers(bad, [](std::string&&, Json&&) {})) << bad;
  }
}

// The member reader uses its own parser (for speed); it must accept and
// refuse exactly what the general reader does and build the same tree.
TEST(Json, MemberReaderAgreesWithTheGeneralReader) {
  // 600 levels is deeper than the 500 tested above. Either verdict passes here, as long as both
  // readers give the same one.
  const std::string deep = "{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}";
  const std::vector<std::string> docs = {
      R"({"a":{"x":1,"y":2,"x":3},"b":[true,false,null,"s"]})",
      R"({"n":[-7,0.5,1e5,1.50E-3,-12,18446744073709551616,-1e-400,1e308]})", R"({"n":1e400})", R"({"n":-1e400})",
      R"({"s":"\u00e9\ud83d\ude00 \" \\ \/ \n","é":"ü"})",
      " \n\t{ \"a\" : [ ] , \"b\" : { } } \n",
      "{} x", "{\"a\":01}", "{\"a\":1.}", "{\"a\":-}", "{\"a\":.5}", "{\"a\":1e}",
      "{\"a\":\"\x01\"}", "{\"a\":\"\xff\"}", "{\"a\":tru}", "{\"a\":nul}", "{\"a\":[1,]}",
      "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{\"a\":\"\\x\"}", "{\"a\":NaN}", deep,
      // Members are split apart before they are parsed: braces, brackets,
      // commas and quotes inside strings, and broken splits.
      R"({"a":"}{,\"]","b":[{"c":"]"},[]],"c\"d,":{"e":",","f":{}}})", "{}", " { } ", "{\"a\":1 \"b\":2}",
      "{,}", "{\"a\":1,,\"b\":2}", "{\"a\":1}}", "{\"a\":[1}", "{\"a\":\"open}", "{\"a\"}", "{\"a\":}",
      "{:1}", "{\"a\":1", "{\"a\":{\"b\":1}", "{\"a\":1]", "{\"a\":[1]]}", "}", "",
  };
  for (const auto& doc : docs) {
    auto whole = Json::parse(doc);
    Json rebuilt = Json::object();
    // Members are put back as they arrive, so the dumps also compare their order and number text.
    // After a failure rebuilt may be incomplete and is not looked at.
    auto members = Json::parseMembers(doc, [&](std::string&& k, Json&& v) { rebuilt.set(k, std::move(v)); });
    ASSERT_EQ(whole.has_value(), members.has_value()) << doc;
    if (whole) {
      EXPECT_EQ(rebuilt.dump(), whole->dump()) << doc;
    }
  }
}

}  // namespace
}  // namespace varnix
