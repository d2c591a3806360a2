#include <gtest/gtest.h>

#include <string>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/Utf16.h"

namespace Velmora::Sdk {
namespace {

using Kind = JsonValue::Kind;

// The value starts as an integer, so finding it null afterwards shows that a failed parse resets
// its output. The returned text is left for the caller to compare.
std::string ParseError(std::string_view json) {
  JsonValue value = JsonValue::MakeInt(1);
  std::string error;
  EXPECT_FALSE(MiniJson::TryParse(json, value, error)) << json;
  EXPECT_TRUE(value.IsNull()) << "value must stay none on failure";
  return error;
}

// Wraps inner in depth pairs of brackets: a depth of 2 around "1" gives "[[1]]".
std::string Nested(int depth, const std::string& inner) {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

// A text the reader takes, the kind it reads as and the canonical text of what it read.
struct ReadCase { const char* name; std::string json; Kind kind; std::string canonical; };

// Each text reads as its kind and canonical text, and the canonical text is a fixed point: read back, it gives
// the same text again.
template <size_t N>
void ExpectReads(const ReadCase (&cases)[N]) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    JsonValue value;
    std::string error;
    ASSERT_TRUE(MiniJson::TryParse(c.json, value, error)) << error;
    EXPECT_EQ(value.GetKind(), c.kind);
    const std::string canonical = JsonX::Canonicalize(value);
    EXPECT_EQ(canonical, c.canonical);
    JsonValue again;
    ASSERT_TRUE(MiniJson::TryParse(canonical, again, error)) << error;
    EXPECT_EQ(JsonX::Canonicalize(again), canonical);
  }
}

TEST(JsonReaderTest, ParsesValuesIntoKindsAndCanonicalText) {
  const ReadCase cases[] = {
      {"object with blanks around", " \t\r\n{ \"a\" : 1 }\n", Kind::Object, "{\"a\":1}"},
      {"largest long is an integer", "9223372036854775807", Kind::Int, "9223372036854775807"},
      {"smallest long is an integer", "-9223372036854775808", Kind::Int, "-9223372036854775808"},
      {"long overflow becomes a float", "9223372036854775808", Kind::Float, "9223372036854775808"},
      {"plus sign", "+7", Kind::Int, "7"},
      {"leading zeros", "007", Kind::Int, "7"},
      {"exponent is a float", "1e2", Kind::Float, "100"},
      {"trailing point is a float", "1.", Kind::Float, "1"},
      {"fraction", "-0.25", Kind::Float, "-0.25"},
      {"shortest round-trip digits", "0.1", Kind::Float, "0.1"},
      {"underflow reads as zero", "1e-400", Kind::Float, "0"},
      {"literals", "[true,false,null]", Kind::Array, "[true,false,null]"},
      {"raw control characters are kept", "\"a\x01\tb\"", Kind::String, "\"a\\u0001\\tb\""},
      {"simple escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", Kind::String, "\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
      {"empty containers", "{\"a\":[],\"b\":{}}", Kind::Object, "{\"a\":[],\"b\":{}}"},
      {"negative zero keeps its sign", "[-0.0]", Kind::Array, "[-0.0]"},
      {"negative zero integer is zero", "-0", Kind::Int, "0"},
  };
  ExpectReads(cases);
}

TEST(JsonReaderTest, FailsWithExactTextsAndUtf16Indices) {
  struct Case { const char* name; std::string json; const char* error; };
  // Indices count UTF-16 units from zero. In {"é":1,2} the stray 2 is at unit 7 but at byte 8,
  // because "é" takes two bytes. Number errors quote the text when something number-like was
  // collected, and give an index when nothing was.
  const Case cases[] = {
      {"empty text", "", "unexpected end of json"},
      {"trailing characters", "{} x", "trailing characters at 3"},
      // "é" is two bytes but one UTF-16 unit, and U+1F600 is four bytes but two units.
      {"index after a two-byte letter", "\"\xC3\xA9\" x", "trailing characters at 4"},
      {"index after a pair", "[\"\xF0\x9F\x98\x80\" x]", "unexpected character in array at 6"},
      {"key index after non-ascii", "{\"\xC3\xA9\":1,2}", "object key must be a string at 7"},
      {"comma before end of array", "[1,]", "invalid number at 3"},
      {"comma before end of object", "{\"a\":1,}", "object key must be a string at 7"},
      {"object without key", "{", "object key must be a string at 1"},
      {"missing colon", "{\"a\" 1}", "missing ':' at 5"},
      {"object ends early", "{\"a\":1", "unexpected end of object"},
      {"object bad separator", "{\"a\":1;", "unexpected character in object at 6"},
      {"array ends early", "[1", "unexpected end of array"},
      {"array bad separator", "[1 2]", "unexpected character in array at 3"},
      {"value missing after colon", "{\"a\":", "unexpected end of json"},
      {"literal misspelt", "[tru]", "expected true at 1"},
      {"literal cut short", "fals", "expected false at 0"},
      {"null misspelt", "nul", "expected null at 0"},
      {"lone minus", "-", "invalid number: -"},
      {"inner sign", "1-2", "invalid number: 1-2"},
      {"double sign", "--1", "invalid number: --1"},
      {"dangling exponent", "1e", "invalid number: 1e"},
      {"overflowing float", "1e400", "invalid number: 1e400"},
      {"not a value", "@", "invalid number at 0"},
      {"unterminated string", "\"abc", "unterminated string"},
      {"unterminated after escape", "\"a\\n", "unterminated string"},
      {"escape at the very end", "\"a\\", "unterminated escape"},
      {"unsupported escape", "\"\\x\"", "unsupported escape: \\x"},
      {"escaped line feed stays on one line", "\"\\\n\"", "unsupported escape: \\<U+000A>"},
      {"short unicode escape", "\"\\u12\"", "invalid unicode escape"},
      {"non-hex unicode escape", "\"\\u12g4\"", "invalid unicode escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseError(c.json), c.error);
  }
  JsonValue value;
  std::string error;
  // The cast picks the overload taking a pointer, where null is reported as an error of its own
  // and not as empty text.
  EXPECT_FALSE(MiniJson::TryParse(static_cast<const std::string*>(nullptr), value, error));
  EXPECT_EQ(error, "json is null");
  // Parse throws on the same input for which TryParse returns false.
  EXPECT_THROW(MiniJson::Parse("[1,]"), JsonParseError);
}

TEST(JsonReaderTest, NestingLimitIsSixtyFourLevels) {
  JsonValue value;
  std::string error;
  // The limit is inclusive: 64 levels pass and 65 fail.
  EXPECT_TRUE(MiniJson::TryParse(Nested(64, "1"), value, error)) << error;
  EXPECT_EQ(ParseError(Nested(65, "1")), "json nesting is too deep");
  // A reader that recursed without a limit could run out of stack on input like this; here it must
  // stop with the same error as at 65 levels.
  EXPECT_EQ(ParseError(Nested(100000, "1")), "json nesting is too deep");
  std::string objects;
  // Objects count towards the limit just as arrays do. The closing braces are left out on purpose:
  // the depth error has to come up before the reader could notice the early end.
  for (int i = 0; i < 65; ++i) objects += "{\"a\":";
  EXPECT_EQ(ParseError(objects + "1"), "json nesting is too deep");
}

TEST(JsonReaderTest, ObjectCheckWithoutTreeAgreesWithTheParser) {
  // Each value inside an object, well-formed or not, and a few roots that are not objects.
  const std::string values[] = {"1",         "-1.5e3",  "\"a\\u00e9\\n\"", "[1,{\"b\":[]}]", "true", "null",
                                "[1,]",      "1-2",     "1e400",            "\"\\x\"",         "\"\\u12\"", "tru",
                                "\"abc",     "{\"a\" 1}", "[1 2]",            "@",               "",
                                // Bytes the escaping of the whole text must count: escaped quotes and backslashes,
                                // raw control bytes in strings (near and far from a string's start), whitespace.
                                "\"q\\\"b\\\\s\\/\"", "\"\x01\t\x1f\b\"", "\"" + std::string(70, 'x') + "\x02" + std::string(20, 'y') + "\"",
                                "[\t1,\r\n2 ]", "\"Größe \xe2\x80\xa8\""};
  for (const std::string& value : values) {
    // Each value is tried compactly, with blanks outside, as a bare root, after a finished object
    // and with whitespace inside. The outcome may surprise: an empty value after {"k":1} leaves
    // only a trailing blank, so that text is a valid object.
    for (const std::string& text : {"{\"k\":" + value + "}", " {\"k\":" + value + "} ", value, "{\"k\":1} " + value,
                                    "\n{\"k\":\t" + value + "}\r\n"}) {
      SCOPED_TRACE(text);
      JsonValue parsed;
      std::string error;
      // The full parser decides what is expected, so a new entry in the list needs no hand-written
      // answer. A valid root that is not an object counts as false.
      const bool isObject = MiniJson::TryParse(text, parsed, error) && parsed.IsObject();
      size_t escaped = 0;
      EXPECT_EQ(MiniJson::IsObjectText(text, &escaped), isObject);
      // The length is compared for accepted texts only; for a rejected one the test makes no
      // demand on it.
      if (isObject) EXPECT_EQ(escaped, JsonX::EscapedLength(text));
    }
  }
  // The outer object is a level too: with 63 arrays inside it makes 64 and passes, with 64 arrays
  // it makes 65 and fails.
  EXPECT_TRUE(MiniJson::IsObjectText("{\"a\":" + Nested(63, "1") + "}"));
  EXPECT_FALSE(MiniJson::IsObjectText("{\"a\":" + Nested(64, "1") + "}"));
}

TEST(JsonReaderTest, EscapedLengthIsTheLengthOfTheEscapedText) {
  std::string every;
  // Collects the byte values 1 to 255, so escaped and unescaped bytes both occur, as do bytes that
  // form no valid UTF-8.
  for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
  // The uniform strings make growth easy to follow: 40 quotes become 80 characters, and 33 bytes
  // of value 1 become 198, since each is written as a six-character escape.
  for (const std::string& text : {std::string(), every, every + every + "tail", std::string(40, '"'), std::string(33, '\x01')}) {
    EXPECT_EQ(JsonX::EscapedLength(text), JsonX::Escape(text).size());
  }
}

TEST(JsonReaderTest, RepeatedKeyKeepsLastValueAtFirstPosition) {
  JsonValue value = MiniJson::Parse("{\"a\":1,\"b\":2,\"a\":3}");
  // The second "a" overwrites the value in place, so "a" stays ahead of "b" and no third member
  // appears.
  ASSERT_EQ(value.Members().size(), 2u);
  EXPECT_EQ(value.Members()[0].first, "a");
  EXPECT_EQ(value.Members()[0].second.IntValue(), 3);
  // Large objects switch to an index for spotting repeats; the rule must not change with size.
  std::string json = "{";
  for (int i = 0; i < 200; ++i) json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Repeats every seventh key, k0, k7, k14 and so on, after all 200 keys are present.
  for (int i = 0; i < 200; i += 7) json += "\"k" + std::to_string(i) + "\":-1,";
  // Gives k0 a third value. It also closes the object properly, since both loops end on a comma
  // and a comma before the brace would be an error.
  json += "\"k0\":-2}";
  value = MiniJson::Parse(json);
  ASSERT_EQ(value.Members().size(), 200u);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(value.Members()[static_cast<size_t>(i)].first, "k" + std::to_string(i));
    // By the last value rule k0 ends at -2 and k7 at -1, while k8 was not repeated and keeps 8.
    EXPECT_EQ(value.Find("k" + std::to_string(i))->IntValue(), i == 0 ? -2 : (i % 7 == 0 ? -1 : i));
  }
}

TEST(JsonReaderTest, UnicodeEscapesProduceCodeUnits) {
  struct Case { const char* name; std::string json; std::string text; };
  // The halves D83D and DE00 combine to U+1F600 and are stored as four bytes. A half without its
  // partner, or in the wrong order, is kept as three bytes of its own, so no code unit is lost.
  // The last case passes a length because a plain literal would end at the embedded zero.
  const Case cases[] = {
      {"ascii", "\"\\u0041\\u00e9\"", "A\xC3\xA9"},
      {"escaped pair joins into one character", "\"\\ud83d\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"lone high surrogate kept as WTF-8", "\"\\ud83dx\"", "\xED\xA0\xBDx"},
      {"lone low surrogate kept as WTF-8", "\"\\ude00\"", "\xED\xB8\x80"},
      {"reversed pair stays two lone units", "\"\\ude00\\ud83d\"", "\xED\xB8\x80\xED\xA0\xBD"},
      {"non-ascii passes raw", "\"gr\xC3\xBC\xC3\x9F\"", "gr\xC3\xBC\xC3\x9F"},
      {"nul escape", std::string("\"a\\u0000b\""), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonValue value = MiniJson::Parse(c.json);
    ASSERT_TRUE(value.IsString());
    EXPECT_EQ(value.StringValue(), c.text);
  }
}

// Escaped strings are decoded next to each other while their containers are open: each must keep exactly its
// own text, and a lone surrogate at the end of one never joins a surrogate at the start of the next.
TEST(JsonReaderTest, EscapedStringsInOneDocumentStayApart) {
  const JsonValue value = MiniJson::Parse(
      "{\"k\\u0031\":[\"\\ud83d\",\"\\ude00\",\"\\ud83d\",\"\xED\xB8\x80\\n\",{\"x\\\"y\":\"a\\\\b\",\"x\\\"y\":\"\\u00e9\"}],"
      "\"k\\u0032\":\"\\ud83d\",\"plain\":\"text\"}");
  ASSERT_EQ(value.Members().size(), 3u);
  EXPECT_EQ(value.Members()[0].first, "k1");
  EXPECT_EQ(value.Members()[1].first, "k2");
  const std::vector<JsonValue>& items = value.Find("k1")->Items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].StringValue(), "\xED\xA0\xBD");
  EXPECT_EQ(items[1].StringValue(), "\xED\xB8\x80");
  EXPECT_EQ(items[2].StringValue(), "\xED\xA0\xBD");
  EXPECT_EQ(items[3].StringValue(), "\xED\xB8\x80\n");
  ASSERT_EQ(items[4].Members().size(), 1u);
  EXPECT_EQ(items[4].Members()[0].first, "x\"y");
  EXPECT_EQ(items[4].Members()[0].second.StringValue(), "\xC3\xA9");
  EXPECT_EQ(value.Find("k2")->StringValue(), "\xED\xA0\xBD");
  EXPECT_EQ(value.Find("plain")->StringValue(), "text");
}

TEST(JsonReaderTest, TypedReadersRefuseOtherShapes) {
  const JsonValue root = MiniJson::Parse(
      "{\"i\":5,\"f\":5.0,\"s\":\"5\",\"e\":\"\",\"b\":true,\"n\":null,\"big\":2147483648,"
      "\"min\":-2147483648,\"long\":9007199254740993,\"o\":{},\"a\":[]}");
  // The outputs start at values that a failed read must not leave behind; every refusal below is
  // expected to reset them to 0 or false.
  int32_t i = 7;
  int64_t l = 7;
  bool b = true;
  struct IntCase { const char* key; bool ok; int32_t value; };
  // Nothing is converted: 5.0 is refused for being a float, and "5" and true for their kinds.
  // 2147483648 is one above the 32-bit maximum and is refused rather than cut, while -2147483648
  // is the minimum and still fits.
  for (const IntCase& c : {IntCase{"i", true, 5}, IntCase{"f", false, 0}, IntCase{"s", false, 0},
                           IntCase{"b", false, 0}, IntCase{"big", false, 0}, IntCase{"min", true, INT32_MIN},
                           IntCase{"n", false, 0}, IntCase{"missing", false, 0}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(JsonX::TryGetInt(JsonX::Get(&root, c.key), i), c.ok);
    EXPECT_EQ(i, c.value);
  }
  EXPECT_TRUE(JsonX::TryGetLong(JsonX::Get(&root, "long"), l));
  // This is 2^53 + 1, which a double cannot hold, so an exact result shows that the value did not
  // pass through floating point.
  EXPECT_EQ(l, 9007199254740993);
  EXPECT_FALSE(JsonX::TryGetLong(JsonX::Get(&root, "f"), l));
  EXPECT_EQ(l, 0);
  EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&root, "b"), b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(JsonX::TryGetBool(JsonX::Get(&root, "s"), b));
  EXPECT_FALSE(b);

  ASSERT_NE(JsonX::GetString(&root, "s"), nullptr);
  EXPECT_EQ(*JsonX::GetString(&root, "s"), "5");
  EXPECT_EQ(JsonX::GetString(&root, "e"), nullptr) << "an empty string counts as none";
  EXPECT_EQ(JsonX::GetString(&root, "i"), nullptr);
  // Get answers null both for a missing key and for a null value; Has is the call that tells the
  // two apart.
  EXPECT_EQ(JsonX::Get(&root, "n"), nullptr);
  EXPECT_TRUE(JsonX::Has(&root, "n")) << "a null value is still present";
  EXPECT_FALSE(JsonX::Has(&root, "missing"));
  EXPECT_FALSE(JsonX::Has(nullptr, "i"));
  EXPECT_EQ(JsonX::Get(JsonX::Get(&root, "i"), "x"), nullptr) << "lookup in a non-object";
  // An empty object still gives a pointer. Null here means the wrong kind or no value, so it must
  // not be read as "empty".
  EXPECT_NE(JsonX::AsObject(JsonX::Get(&root, "o")), nullptr);
  EXPECT_EQ(JsonX::AsObject(JsonX::Get(&root, "a")), nullptr);
  EXPECT_NE(JsonX::AsArray(JsonX::Get(&root, "a")), nullptr);
  EXPECT_EQ(JsonX::AsArray(nullptr), nullptr);
}

TEST(JsonReaderTest, CanonicalFormSortsKeysByUtf16Units) {
  const std::string a = JsonX::Canonicalize(MiniJson::Parse("{\"b\":1,\"a\":[true,null]}"));
  // Differs from the first text in key order and blanks alone, so equal output shows that neither
  // reaches the canonical form.
  const std::string b = JsonX::Canonicalize(MiniJson::Parse(" { \"a\" : [ true , null ] , \"b\" : 1 } "));
  EXPECT_EQ(a, "{\"a\":[true,null],\"b\":1}");
  EXPECT_EQ(a, b);
  // U+FF5E sorts after U+1F600 by UTF-16 units (0xFF5E > 0xD83D) though its UTF-8 bytes sort first.
  EXPECT_EQ(JsonX::Canonicalize(MiniJson::Parse("{\"\xEF\xBD\x9E\":1,\"\xF0\x9F\x98\x80\":2,\"Z\":3,\"a\":4}")),
            "{\"Z\":3,\"a\":4,\"\xF0\x9F\x98\x80\":2,\"\xEF\xBD\x9E\":1}");
  // Keys that differ only in bytes that are not UTF-8 come out in one order whatever order they came in.
  EXPECT_EQ(JsonX::Canonicalize(MiniJson::Parse("{\"k\xFF\":1,\"k\xFE\":2}")),
            JsonX::Canonicalize(MiniJson::Parse("{\"k\xFE\":2,\"k\xFF\":1}")));
  // A null pointer is written as the JSON literal and is no error.
  EXPECT_EQ(JsonX::Canonicalize(nullptr), "null");
  for (const char* text : {"0.1", "1e300", "-2.5e-308", "123456.789", "3.141592653589793"}) {
    SCOPED_TRACE(text);
    const JsonValue value = MiniJson::Parse(text);
    const JsonValue back = MiniJson::Parse(JsonX::Canonicalize(value));
    // The comparison is exact, without a tolerance: the canonical digits must lead back to the
    // very same double.
    EXPECT_EQ(back.FloatValue(), value.FloatValue());
  }
}

TEST(JsonReaderTest, EscapeRewritesOnlyControlQuoteAndBackslash) {
  // The length of 11 is given explicitly and counts each listed byte. The slash and 0x7F come out
  // unchanged, and control characters without a short form get four lowercase hex digits.
  EXPECT_EQ(JsonX::Escape(std::string("\x01\x1f\b\t\n\f\r\"\\/\x7f", 11)),
            "\\u0001\\u001f\\b\\t\\n\\f\\r\\\"\\\\/\x7f");
  // Bytes above ASCII pass through untouched, including the three-byte form of a lone surrogate.
  EXPECT_EQ(JsonX::Escape("gr\xC3\xBC\xC3\x9F \xED\xA0\xBD"), "gr\xC3\xBC\xC3\x9F \xED\xA0\xBD");
  EXPECT_EQ(JsonX::Escape(""), "");
  // Escaped text reads back to the original, lone surrogates included.
  const std::string original = std::string("a\"b\\c\x02\n\xED\xA0\xBD", 10);
  // Escape adds no quotes of its own, so they are put around the text to make it a JSON string
  // again.
  EXPECT_EQ(MiniJson::Parse("\"" + JsonX::Escape(original) + "\"").StringValue(), original);
}

TEST(JsonReaderTest, ValuesCopyAndMoveAsDeepTrees) {
  JsonValue original = MiniJson::Parse("{\"a\":[1,{\"b\":\"text that is longer than a small string\"}]}");
  // The copy is made before the move, while original still owns its tree; original is not used
  // after that.
  JsonValue copy = original;
  JsonValue moved = std::move(original);
  EXPECT_EQ(JsonX::Canonicalize(copy), JsonX::Canonicalize(moved));
  // Overwriting the copy must leave the moved tree alone. The long nested text helps here, because
  // a string of that length usually lives on the heap, where wrongly shared storage would show.
  copy = JsonValue::MakeString("replaced");
  EXPECT_EQ(moved.Find("a")->Items()[1].Find("b")->StringValue(), "text that is longer than a small string");
  // Accessors of another kind answer empty instead of reading the wrong payload.
  EXPECT_TRUE(copy.Items().empty());
  EXPECT_TRUE(copy.Members().empty());
  // The value is a string by now, so asking for an integer gives 0 and a lookup by key gives null.
  EXPECT_EQ(copy.IntValue(), 0);
  EXPECT_EQ(copy.Find("a"), nullptr);
  // Building an object in code follows the same repeated key rule as parsing: one member "x"
  // remains, with the last value, 2.
  const JsonValue built = JsonValue::MakeObject({{"x", JsonValue::MakeInt(1)}, {"x", JsonValue::MakeInt(2)}});
  ASSERT_EQ(built.Members().size(), 1u);
  EXPECT_EQ(built.Find("x")->IntValue(), 2);
}

// The cases of the widely used JSON parsing suite, by its three categories. Texts the grammar of RFC 8259
// allows must parse to the values they spell.
TEST(JsonReaderTest, StandardSuiteTextsThatMustParse) {
  const ReadCase cases[] = {
      {"upper-case exponent", "[1E-2]", Kind::Array, "[0.01]"},
      {"exponent with plus", "[1e+2]", Kind::Array, "[100]"},
      {"large exponent", "[123e65]", Kind::Array, "[1.23e+67]"},
      {"zero with exponent", "[0e1]", Kind::Array, "[0]"},
      {"negative zero with fraction and exponent", "[-0.0e0]", Kind::Array, "[-0.0]"},
      {"ten to the twenty-second", "1E22", Kind::Float, "1e+22"},
      {"below the smallest long is a float", "-9223372036854775809", Kind::Float, "-9223372036854775808"},
      {"escaped backslash and quote", "[\"\\u005c\\u0022\"]", Kind::Array, "[\"\\\\\\\"\"]"},
      {"escaped last code point", "\"\\uDBFF\\uDFFF\"", Kind::String, "\"\xF4\x8F\xBF\xBF\""},
      {"escaped noncharacters", "\"\\uFFFF\\uFDD0\\uFFFE\"", Kind::String, "\"\xEF\xBF\xBF\xEF\xB7\x90\xEF\xBF\xBE\""},
      {"raw noncharacters", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"", Kind::String, "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
      {"line and paragraph separators raw", "\"\xE2\x80\xA8\xE2\x80\xA9\"", Kind::String, "\"\xE2\x80\xA8\xE2\x80\xA9\""},
      {"line and paragraph separators escaped", "\"\\u2028\\u2029\"", Kind::String, "\"\xE2\x80\xA8\xE2\x80\xA9\""},
      {"escaped nul in a key", "{\"\\u0000\":1}", Kind::Object, "{\"\\u0000\":1}"},
      {"empty key and value", "{\"\":\"\"}", Kind::Object, "{\"\":\"\"}"},
      {"whitespace around every token", " [ 1 ,\t{ \"a\"\r: [ ] }\n] ", Kind::Array, "[1,{\"a\":[]}]"},
      {"nested empty arrays", "[[[]]]", Kind::Array, "[[[]]]"},
      {"top-level string", "\"x\"", Kind::String, "\"x\""},
      {"top-level true", " true ", Kind::Bool, "true"},
      {"top-level null", "null", Kind::Null, "null"},
  };
  ExpectReads(cases);
}

// Texts outside the grammar, each with the reader's own error text.
TEST(JsonReaderTest, StandardSuiteTextsThatMustFail) {
  struct Case { const char* name; std::string json; const char* error; };
  const Case cases[] = {
      {"Infinity", "[Infinity]", "invalid number at 1"},
      {"negative Infinity", "[-Infinity]", "invalid number: -"},
      {"NaN", "NaN", "invalid number at 0"},
      {"hexadecimal", "[0x1]", "unexpected character in array at 2"},
      {"two points", "[1.0.0]", "invalid number: 1.0.0"},
      {"two exponent marks", "[1ee2]", "invalid number: 1ee2"},
      {"fractional exponent", "[1e1.5]", "invalid number: 1e1.5"},
      {"exponent without digits", "[1e+]", "invalid number: 1e+"},
      {"point without digits", "[.]", "invalid number: ."},
      {"lone plus", "[+]", "invalid number: +"},
      {"minus then space", "[- 1]", "invalid number: -"},
      {"space inside a number", "[1 000]", "unexpected character in array at 3"},
      {"empty item", "[1,,2]", "invalid number at 3"},
      {"leading comma", "[,1]", "invalid number at 1"},
      {"lone comma in object", "{,}", "object key must be a string at 1"},
      {"key without value", "{\"a\"}", "missing ':' at 4"},
      {"colon without value", "{\"a\":}", "invalid number at 5"},
      {"number as key", "{1:1}", "object key must be a string at 1"},
      {"single-quoted key", "{'a':1}", "object key must be a string at 1"},
      {"bare key", "{a:1}", "object key must be a string at 1"},
      {"members without comma", "{\"a\":1 \"b\":2}", "unexpected character in object at 7"},
      {"items without comma", "[\"a\" \"b\"]", "unexpected character in array at 5"},
      {"single-quoted string", "['a']", "invalid number at 1"},
      {"literal run on", "[truex]", "unexpected character in array at 5"},
      {"capitalised literal", "[True]", "invalid number at 1"},
      {"comment", "[/**/1]", "invalid number at 1"},
      {"closing bracket alone", "]", "invalid number at 0"},
      {"extra closing bracket", "[]]", "trailing characters at 2"},
      {"two roots", "{}{}", "trailing characters at 2"},
      {"nul after the value", std::string("[1]\0", 4), "trailing characters at 3"},
      {"byte order mark", "\xEF\xBB\xBF{}", "invalid number at 0"},
      {"vertical tab is not whitespace", "[\x0B" "1]", "invalid number at 1"},
      {"form feed is not whitespace", "[\x0C" "1]", "invalid number at 1"},
      {"no-break space is not whitespace", "[\xC2\xA0" "1]", "invalid number at 1"},
      {"line separator is not whitespace", "[\xE2\x80\xA8" "1]", "invalid number at 1"},
      {"unclosed array after comma", "[\"a\",", "unexpected end of json"},
      {"unclosed key", "{\"", "unterminated string"},
      {"escape u without digits", "\"\\u\"", "invalid unicode escape"},
      {"pair with cut second half", "\"\\uD800\\u12\"", "invalid unicode escape"},
      {"escaped apostrophe", "\"\\'\"", "unsupported escape: \\'"},
      {"escaped letter a", "\"\\a\"", "unsupported escape: \\a"},
      {"upper-case U escape", "\"\\U0041\"", "unsupported escape: \\U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseError(c.json), c.error);
  }
}

// Where the suite lets a reader choose, this one keeps what it was given: bytes that are not UTF-8 (stray
// continuation bytes, overlong forms, encoded surrogates, cut sequences) stay in the string as they are and
// are written back unchanged, so a text read and written again loses nothing.
TEST(JsonReaderTest, StandardSuiteChoicesKeepBytesThatAreNotUtf8) {
  for (const std::string text : {"\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xC3", "\xF8\x88\x80\x80\x80",
                                 "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const JsonValue value = MiniJson::Parse("[\"" + text + "\"]");
    ASSERT_EQ(value.Items().size(), 1u);
    EXPECT_EQ(value.Items()[0].StringValue(), text);
    EXPECT_EQ(JsonX::Canonicalize(value), "[\"" + text + "\"]");
  }
}

// Every code unit, written with Escape and read back, is the unit it was; a supplementary character too.
TEST(JsonReaderTest, EveryCodeUnitSurvivesEscapeAndRead) {
  std::string all;
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    Utf16::AppendCodePoint(all, unit);
    all.push_back(' ');  // keeps a high surrogate from meeting the low one after it
  }
  Utf16::AppendCodePoint(all, 0x1F600);
  const std::string json = "\"" + JsonX::Escape(all) + "\"";
  const JsonValue value = MiniJson::Parse(json);
  EXPECT_TRUE(value.StringValue() == all);
  EXPECT_TRUE(JsonX::Canonicalize(value) == json);
}

}  // namespace
}  // namespace Velmora::Sdk
