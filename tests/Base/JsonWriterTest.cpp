/*
 * Compares the text that chained JsonWriter calls produce with exact expected strings, then parses
 * the same text with MiniJson to show that it is valid JSON. The texts are built while the case
 * table is initialised, so the loop only sees finished strings.
 */
#include "Base/Text/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

#include "Base/MiniJson.h"

namespace Velmora::Sdk {
namespace {

// Nesting, commas, escapes and numbers as every writer of the project gets them; each text also reads back.
TEST(JsonWriterTest, WritesNestedValuesThatReadBack) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  // The members case never calls BeginObject and still gets its outer braces, and a writer with no
  // calls finishes as {}. Finish also closes whatever is open, innermost first: the last case
  // gains ] and then }.
  const Case cases[] = {
      {"nested", JsonWriter().BeginObject().Key("a").BeginArray().Int(1).Int(-2).EndArray().Key("b").BeginObject()
                     .EndObject().EndObject().Finish(),
       R"({"a":[1,-2],"b":{}})"},
      {"members", JsonWriter().Bool("ok", false).Text("errorCode", "X").Raw("data", "[true]").Int("n", 7).Finish(),
       R"({"ok":false,"errorCode":"X","data":[true],"n":7})"},
      {"escapes", JsonWriter().Text("k\"\\", "tab\there\nnul\x01 é").Finish(), R"({"k\"\\":"tab\there\nnul\u0001 é"})"},
      {"numbers", JsonWriter().BeginArray().Double(0.1).Float(0.1f).Double(-0.0).Double(1e300).EndArray().Finish(),
       R"([0.1,0.1,-0.0,1e+300])"},
      {"non-finite", JsonWriter().BeginArray().Double(std::numeric_limits<double>::infinity()).Float(std::numeric_limits<float>::quiet_NaN()).Null()
                         .EndArray().Finish(),
       "[null,null,null]"},
      {"empty", JsonWriter().Finish(), "{}"},
      {"open at finish", JsonWriter().BeginObject().Key("a").BeginArray().String("x").Finish(), R"({"a":["x"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
    JsonValue value;
    std::string error;
    EXPECT_TRUE(MiniJson::TryParse(std::string_view(c.text), value, error)) << error;
  }
  EXPECT_EQ(JsonWriter::EscapedLength("a\"\x01"), JsonWriter::Escape("a\"\x01").size());
}

}  // namespace
}  // namespace Velmora::Sdk
