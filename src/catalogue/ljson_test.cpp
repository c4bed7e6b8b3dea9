/*
 * Checks the relaxed reader and its scalar views against tables of inputs and expected results.
 * LenientCases sends each text through ParseLenient and compares both the dumped value and the
 * error, since a failed parse still returns a tree. Its three tables cover accepted relaxations,
 * number forms and errors with their offsets. Separate tests build inputs too large for a table,
 * or look at raw bytes. The last three tests run rows through asStr, asNum and parseDecimal
 * directly.
 */
#include "catalogue/ljson.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace varnix {
namespace {

// The parse of `text` written back as strict JSON, and its error.
struct Case {
  // Becomes part of the test's name, so googletest needs it to be unique within its table and made
  // of letters, digits and underscores.
  std::string name;
  std::string text;
  std::string json;   // dump() of the value
  std::string error;  // "" when none
};

// googletest finds this overload by argument type and prints the name in place of its default
// rendering of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class LenientCases : public testing::TestWithParam<Case> {};

TEST_P(LenientCases, ReadsValueAndFirstError) {
  const Case& c = GetParam();
  // The value is compared as dump() text, so member order counts as well as content.
  const LenientResult r = ParseLenient(c.text);
  EXPECT_EQ(r.value.dump(), c.json) << "input: " << c.text;
  EXPECT_EQ(r.error, c.error) << "input: " << c.text;
}

// Each of these inputs must read without an error. Raw literals pass backslashes on to the reader,
// while ordinary literals spell out bytes. Some of the latter are split in two because a \x escape
// takes every hex digit that follows: "\xA0" "2" written together would be a single escape.
INSTANTIATE_TEST_SUITE_P(
    Relaxations, LenientCases,
    testing::Values(
        Case{"StrictObject", R"({"a": 1, "b": [true, false, null], "c": "x"})",
             R"({"a":1,"b":[true,false,null],"c":"x"})", ""},
        Case{"EqualsAndMissingCommas", R"({ a = 1 b = "x", })", R"({"a":1,"b":"x"})", ""},
        Case{"SeparatorOptional", R"({a 1 "b" "c"})", R"({"a":1,"b":"c"})", ""},
        Case{"ListWithoutAndRepeatedCommas", "[1 2,,3]", "[1,2,3]", ""},
        Case{"StrayBraceInList", "[1 } 2]", "[1,2]", ""},
        Case{"CommentsAndTrailingText", "{\"a\": 1} // comment\n/* block */ text", R"({"a":1})", ""},
        Case{"CommentsEverywhere", "/*x*/{//k\n\"a\"/**/:/*v*/1//end\n}", R"({"a":1})", ""},
        Case{"CommentRunsToLineFeed", "[1 //2 ]\n 3]", "[1,3]", ""},
        Case{"SlashStartsWord", "[/x, a/b]", R"(["/x","a/b"])", ""},
        Case{"NoBreakByteIsFiller", "[1\xA0" "2]", "[1,2]", ""},
        Case{"LeadingOrderMark", "\xEF\xBB\xBF{\"a\":1}", R"({"a":1})", ""},
        Case{"UnquotedWords", "{name: hello_world, path: /vehicles/x.pc}",
             R"({"name":"hello_world","path":"/vehicles/x.pc"})", ""},
        Case{"NilAndNull", "[nil null]", "[null,null]", ""},
        Case{"WordsAreCaseSensitive", "[NULL True FALSE]", R"(["NULL","True","FALSE"])", ""},
        Case{"RepeatedKeyKeepsLastInPlace", "{a:1 b:2 a:3}", R"({"a":3,"b":2})", ""},
        Case{"RawLineBreakInString", "\"a\nb\"", R"("a\nb")", ""},
        Case{"Escapes", R"("\b\f\n\r\t\"\\\/\q")", R"("\u0008\u000c\n\r\t\"\\/q")", ""},
        Case{"UnicodeEscape", R"("\u00e9\u20AC")", "\"\xC3\xA9\xE2\x82\xAC\"", ""},
        Case{"SurrogatePair", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\"", ""},
        Case{"LoneHighSurrogate", R"("\ud83dx")", "\"\xEF\xBF\xBDx\"", ""},
        Case{"HighSurrogateThenNonLow", R"("\ud83d\u0041")", "\"\xEF\xBF\xBD" "A\"", ""},
        Case{"LoneLowSurrogate", R"("\ude00")", "\"\xEF\xBF\xBD\"", ""},
        Case{"ShortUnicodeEscape", R"("\u12")", R"("u12")", ""},
        Case{"TopLevelWord", "hello", R"("hello")", ""},
        Case{"TextAfterFirstValueIgnored", "1 2 3", "1", ""}),
    caseName);

// Number tokens that parseDecimal accepts come back as numbers, the others as strings with their
// text unchanged. The two range limits differ: 1e400 stays text, while 1e-400 becomes 0. In 1else
// the number run first takes 1e, then the letter l turns the whole token into a word. The last
// case fixes how dump() writes exponents.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LenientCases,
    testing::Values(Case{"Negative", "-5", "-5", ""}, Case{"Plus", "+5", "5", ""},
                    Case{"LeadingPoint", ".5", "0.5", ""}, Case{"TrailingPoint", "5.", "5", ""},
                    Case{"Exponent", "5e-3", "0.005", ""}, Case{"ExponentPlus", "1E+2", "100", ""},
                    Case{"LoneMinus", "-", R"("-")", ""}, Case{"Unit", "10px", R"("10px")", ""},
                    Case{"DigitsThenWord", "[4wd 2x 1_000]", R"(["4wd","2x","1_000"])", ""},
                    Case{"TwoPoints", "1.2.3", R"("1.2.3")", ""}, Case{"OpenExponent", "1e", R"("1e")", ""},
                    Case{"ExponentBeforeLetters", "1else", R"("1else")", ""},
                    Case{"NumberBeforeSlash", "[1.5/2]", R"([1.5,"/2"])", ""},
                    Case{"SignAfterNumber", "[1-2]", R"([1,-2])", ""},
                    Case{"Overflow", "1e400", R"("1e400")", ""},
                    Case{"Underflow", "1e-400", "0", ""},
                    Case{"GoFormat", "[1e21 0.0000001 100]", "[1e+21,1e-7,100]", ""}),
    caseName);

// Expected values show what survives an error. In {:1} the colon is the bad key at offset 1 and is
// stepped over; 1 is then read as a key, the closing brace yields null for its value, and the
// first error stays. In "[ " the array notices the end itself, hence "unterminated array" and not
// "unexpected end".
INSTANTIATE_TEST_SUITE_P(
    Errors, LenientCases,
    testing::Values(
        Case{"Empty", "", "null", "empty document"},
        Case{"OnlyFiller", "\xEF\xBB\xBF  ,, // c\n /* d */ \xA0", "null", "empty document"},
        Case{"UnterminatedBlockComment", "/* never closed", "null", "empty document"},
        Case{"UnterminatedString", "{\"a\": \"x", R"({"a":"x"})", "unterminated string at offset 8"},
        Case{"OffsetAfterOrderMark", "\xEF\xBB\xBF\"ab", R"("ab")", "unterminated string at offset 3"},
        Case{"BackslashAtEnd", "\"ab\\", R"("ab\\")", "unterminated string at offset 4"},
        Case{"UnterminatedEscapedString", R"(["a\nb)", R"(["a\nb"])", "unterminated string at offset 6"},
        Case{"UnterminatedArray", "[1, 2", "[1,2]", "unterminated array at offset 5"},
        Case{"UnterminatedObject", "{a:1", R"({"a":1})", "unterminated object at offset 4"},
        Case{"UnexpectedEndAfterKey", "{\"a\":", R"({"a":null})", "unexpected end at offset 5"},
        Case{"UnexpectedEndInList", "[ ", "[]", "unterminated array at offset 2"},
        Case{"UnexpectedCharacterTop", "]", "null", "unexpected character at offset 0"},
        Case{"UnexpectedCharacterInList", "[1 : 2]", "[1,null]", "unexpected character at offset 3"},
        Case{"UnexpectedCharacterAsValue", "{a = }", R"({"a":null})", "unexpected character at offset 5"},
        Case{"BadKeyReturnsAfterNextValue", "{a:1 [ b:2 c:3}", R"({"a":1,"b":2})", "bad key at offset 5"},
        Case{"BadKeyColon", "{:1}", R"({"1":null})", "bad key at offset 1"},
        Case{"PartialNested", R"({"a": {"b": [1, 2, {"c": "d)",
             R"({"a":{"b":[1,2,{"c":"d"}]}})", "unterminated string at offset 27"}),
    caseName);

TEST(ParseLenient, NestingLimit) {
  // No white space is produced, so the compact dump of a tree that was read whole equals the
  // input.
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // 201 levels are read whole.
  const LenientResult ok = ParseLenient(nested(201));
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.value.dump(), nested(201));

  // The 202nd level fails where it starts; the tree read so far comes back,
  // with a null where the too deep value would have been.
  const LenientResult deep = ParseLenient(nested(202));
  // 201 brackets come before the failing one, at offsets 0 to 200.
  EXPECT_EQ(deep.error, "too deep at offset 201");
  EXPECT_EQ(deep.value.dump(), std::string(201, '[') + "null" + std::string(201, ']'));

  // Objects count the same way.
  std::string objects;
  // Each level takes three bytes, so the value of the 201st object starts at 201 * 3 = 603. The
  // braces are left open: the depth error has to come before the end of the input is reached.
  for (int i = 0; i < 202; ++i) objects += "{a:";
  const LenientResult deepObjects = ParseLenient(objects + "1");
  EXPECT_EQ(deepObjects.error, "too deep at offset 603");
  EXPECT_TRUE(deepObjects.value.isObject());
}

TEST(ParseLenient, HugeNestingNeverRecursesFar) {
  // Far beyond the limit: stops at once instead of exhausting the stack.
  const std::string text(1'000'000, '[');
  const LenientResult r = ParseLenient(text);
  EXPECT_EQ(r.error, "too deep at offset 201");
}

TEST(ParseLenient, ManyRepeatedKeysStayOneMember) {
  std::string text = "{";
  // The keys run from k0 to k99 two hundred times over. The last i that is a multiple of 100 is
  // 19900, so that is the value k0 must end with.
  for (int i = 0; i < 20000; ++i) text += "k" + std::to_string(i % 100) + "=" + std::to_string(i) + " ";
  text += "}";
  const LenientResult r = ParseLenient(text);
  EXPECT_EQ(r.error, "");
  // Fatal on purpose: the lines below rely on the members being there.
  ASSERT_EQ(r.value.size(), 100u);
  EXPECT_EQ(r.value["k0"].dump(), "19900");
  // Replacing a value must leave the key where it first appeared.
  EXPECT_EQ(r.value.members().front().first, "k0");
}

TEST(ParseLenient, StringsKeepRawBytes) {
  // Control bytes and invalid UTF-8 are taken as they are.
  const LenientResult r = ParseLenient(std::string("\"a\x01\xFF\"", 5));
  EXPECT_EQ(r.error, "");
  // The three bytes between the quotes, with neither the control byte nor FF replaced.
  EXPECT_EQ(r.value.asString(), std::string("a\x01\xFF", 3));
  // An escaped NUL is a NUL byte.
  EXPECT_EQ(ParseLenient(R"("\u0000")").value.asString(), std::string(1, '\0'));
}

TEST(AsStr, Views) {
  struct Row {
    Json value;
    std::string text;
  };
  // Numbers made from a double lose their exponent, as 1e21 and 1e-7 show. Literals that differ
  // from the canonical text keep their spelling, including the trailing zero of 1.10. Null and
  // containers give an empty text.
  const Row rows[] = {
      {Json("abc"), "abc"},
      {Json(1.0), "1"},
      {Json(0.5), "0.5"},
      {Json(1e21), "1000000000000000000000"},
      {Json(1e-7), "0.0000001"},
      {Json(-2.5e-3), "-0.0025"},
      {Json(123456.789), "123456.789"},
      {Json(true), "true"},
      {Json(false), "false"},
      {Json(), ""},
      {Json::array(), ""},
      {Json::object(), ""},
      // Number text as the strict reader keeps it is given as written.
      {Json::numberLiteral("1.10"), "1.10"},
      {Json::numberLiteral("1e3"), "1e3"},
      {*Json::parse("[7]")->items().begin(), "7"},
  };
  for (const Row& row : rows) EXPECT_EQ(asStr(row.value), row.text) << row.value.dump();
  // Unlike the literal 1e3 above, this input loses its spelling: the reader stores the double it
  // converted, not the source text.
  EXPECT_EQ(asStr(ParseLenient("1e21").value), "1000000000000000000000");
  EXPECT_EQ(asStr(ParseLenient("5e-3").value), "0.005");
}

TEST(AsNum, Views) {
  struct Row {
    Json value;
    double number;
    bool ok;
  };
  // Text has to satisfy the whole grammar, so a leading blank, hexadecimal and inf are refused.
  // The out-of-range rows carry an infinity together with a false ok, which is why value and flag
  // are both listed.
  const Row rows[] = {
      {Json(2.5), 2.5, true},
      {Json(true), 1, true},
      {Json(false), 0, true},
      {Json("42"), 42, true},
      {Json("-1.5e2"), -150, true},
      {Json("+.5"), 0.5, true},
      {Json("1e-400"), 0, true},
      {Json("abc"), 0, false},
      {Json(""), 0, false},
      {Json(" 1"), 0, false},
      {Json("0x10"), 0, false},
      {Json("inf"), 0, false},
      {Json("1e400"), HUGE_VAL, false},
      {Json("-1e400"), -HUGE_VAL, false},
      {Json(), 0, false},
      {Json::array(), 0, false},
      {Json::object(), 0, false},
      {Json::numberLiteral("1.10"), 1.1, true},
  };
  for (const Row& row : rows) {
    const NumView n = asNum(row.value);
    // Exact comparison works for the infinities too. It treats 0 and -0 as equal, so the sign of a
    // zero is not tested.
    EXPECT_EQ(n.value, row.number) << row.value.dump();
    EXPECT_EQ(n.ok, row.ok) << row.value.dump();
  }
}

TEST(ParseDecimal, GrammarOfTheGamesNumbers) {
  struct Row {
    const char* text;
    double number;
    bool ok;
  };
  // The last rows aim at the range decision. An exponent of twenty nines is longer than a 64-bit
  // integer can hold. In the final two, e-300 and e300 would fit a double by themselves; the
  // digits in front push the value out of range, so those digits must be counted as well. Zero
  // with a huge exponent is still zero.
  const Row rows[] = {
      {"0", 0, true},        {"-0.25", -0.25, true}, {"5.", 5, true},     {".5", 0.5, true},
      {"1e5", 1e5, true},    {"1E-2", 0.01, true},   {"+1", 1, true},     {".", 0, false},
      {"-", 0, false},       {"+", 0, false},        {"+-1", 0, false},   {"1e", 0, false},
      {"1e+", 0, false},     {"1.2.3", 0, false},    {"1 ", 0, false},    {"nan", 0, false},
      {"1e99999999999999999999", HUGE_VAL, false},   {"0e99999", 0, true},
      {"0.000000000000000000000000000000001e-300", 0, true},
      {"100000000000000000000000000000000000000e300", HUGE_VAL, false},
  };
  for (const Row& row : rows) {
    const NumView n = parseDecimal(row.text);
    EXPECT_EQ(n.value, row.number) << row.text;
    EXPECT_EQ(n.ok, row.ok) << row.text;
  }
}

}  // namespace
}  // namespace varnix
