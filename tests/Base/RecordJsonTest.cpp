/*
 * Tests how RecordJson turns plain structs into JSON and back. A struct lists its members once in
 * a static Fields template, which hands each name and member to a visitor, so one list serves both
 * writing and reading. Read starts from a default record, Overwrite changes an existing one, and
 * the Try forms return false with an error text where Read throws.
 */
#include "Base/RecordJson.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace Velmora::Sdk {
namespace {

// Has a fixed 32-bit type and is written as its number, so Angry appears as 7 in the JSON.
enum class Mood : int32_t { Calm = 0, Angry = 7 };

struct Inner {
  int32_t id = 0;
  std::string name;
  bool operator==(const Inner&) const = default;
  // The order of the calls here is the order of the keys in the written text, and the strings are
  // the JSON names; renaming one changes the format.
  template <class V>
  static void Fields(V& v, Inner& self) {
    v("id", self.id);
    v("name", self.name);
  }
};

// Holds one member for each kind of value the tests cover. The defaults of small and text are not
// zero or empty, so a field that was wrongly reset can be told from one left alone. A new member
// must also be added to Fields, or it is neither written nor read.
struct Everything {
  int32_t small = 1;
  int64_t big = 0;
  float ratio = 0;
  double precise = 0;
  bool flag = false;
  std::string text = "keep";
  std::optional<std::string> maybeText;
  std::vector<int32_t> numbers;
  std::optional<std::vector<std::string>> maybeList;
  Inner inner;
  std::vector<Inner> inners;
  Mood mood = Mood::Calm;
  bool operator==(const Everything&) const = default;
  template <class V>
  static void Fields(V& v, Everything& self) {
    v("small", self.small);
    v("big", self.big);
    v("ratio", self.ratio);
    v("precise", self.precise);
    v("flag", self.flag);
    v("text", self.text);
    v("maybeText", self.maybeText);
    v("numbers", self.numbers);
    v("maybeList", self.maybeList);
    v("inner", self.inner);
    v("inners", self.inners);
    v("mood", self.mood);
  }
};

TEST(RecordJsonTest, WritesCompactObjectInDeclaredOrderWithAbsentValuesInTheirShape) {
  Everything e;
  e.small = -3;
  // The shifted value has to be 64 bits wide already, since shifting an int by 40 is undefined;
  // the result 1099511627776 does not fit an int32.
  e.big = int64_t{1} << 40;
  e.ratio = 0.5f;
  e.precise = 2.25;
  e.flag = true;
  e.text = "a\"b\\c\nd\x01 é/";
  e.numbers = {1, 2};
  e.inner = {4, "x"};
  e.inners = {{1, "p"}, {2, ""}};
  e.mood = Mood::Angry;
  // maybeText and maybeList were never set, yet they are written as "" and [], so the text does
  // not show that they were absent.
  EXPECT_EQ(RecordJson::Write(e),
            "{\"small\":-3,\"big\":1099511627776,\"ratio\":0.5,\"precise\":2.25,\"flag\":true,"
            "\"text\":\"a\\\"b\\\\c\\nd\\u0001 é/\",\"maybeText\":\"\",\"numbers\":[1,2],\"maybeList\":[],"
            "\"inner\":{\"id\":4,\"name\":\"x\"},\"inners\":[{\"id\":1,\"name\":\"p\"},{\"id\":2,\"name\":\"\"}],"
            "\"mood\":7}");
}

TEST(RecordJsonTest, RoundTripsEveryValueExactly) {
  const float floats[] = {0.1f, 1e-45f, std::numeric_limits<float>::max(), -0.0f, 123456.789f, 1.0f / 3.0f};
  for (float f : floats) {
    SCOPED_TRACE(f);
    Everything e;
    e.ratio = f;
    // Dividing as double gives digits a float cannot hold, so precision lost by going through
    // float would show.
    e.precise = static_cast<double>(f) / 7.0;
    e.big = std::numeric_limits<int64_t>::min();
    e.small = std::numeric_limits<int32_t>::max();
    // Both optionals are given values because an absent one is written as empty and would come
    // back present, making the records unequal.
    e.maybeText = "";
    e.maybeList = std::vector<std::string>{"one", "", "\xF0\x9F\x98\x80"};
    // The explicit length of 10 keeps the bytes after the NUL; without it the string would end at
    // "nul".
    e.text = std::string("nul\0inside", 10);
    Everything back = RecordJson::Read<Everything>(RecordJson::Write(e));
    // Compares bits because -0.0f == 0.0f, so the record comparison below would miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(back.ratio), std::bit_cast<uint32_t>(f));
    EXPECT_EQ(back, e);
  }
}

TEST(RecordJsonTest, ReadSetsOnlyPresentFieldsOfTheRightShape) {
  struct Case {
    const char* name;
    const char* json;
    Everything expected;
  };
  Everything defaults;
  Everything smallSet;
  smallSet.small = 9;
  Everything floatFromInt;
  floatFromInt.ratio = 3;
  Everything innerPartly;
  innerPartly.inner.name = "n";
  Everything listSet;
  listSet.maybeList = std::vector<std::string>{};
  // A value of the wrong kind or range leaves its field alone, but the read as a whole still
  // succeeds. 2147483648 is one past the int32 maximum, and [1,"2"] is refused entirely, so
  // numbers stays empty instead of becoming {1}.
  const Case cases[] = {
      {"empty object keeps defaults", "{}", defaults},
      {"unknown keys ignored", "{\"other\":1,\"small\":9}", smallSet},
      {"int field refuses a float", "{\"small\":1.5}", defaults},
      {"int field refuses text", "{\"small\":\"9\"}", defaults},
      {"int32 refuses out of range", "{\"small\":2147483648}", defaults},
      {"null keeps default", "{\"text\":null,\"small\":null,\"inner\":null}", defaults},
      {"float accepts integer", "{\"ratio\":3}", floatFromInt},
      {"array with a wrong element is refused", "{\"numbers\":[1,\"2\"]}", defaults},
      {"nested record reads its own present fields", "{\"inner\":{\"name\":\"n\",\"zzz\":0}}", innerPartly},
      {"empty array makes an absent list present", "{\"maybeList\":[]}", listSet},
      {"repeated key keeps the last", "{\"small\":1,\"small\":9}", smallSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Everything read;
    std::string error;
    ASSERT_TRUE(RecordJson::TryRead(c.json, read, error)) << error;
    EXPECT_EQ(read, c.expected);
  }
}

TEST(RecordJsonTest, OverwriteKeepsFieldsThatAreNotInTheText) {
  Everything e;
  e.text = "mine";
  e.numbers = {5};
  RecordJson::Overwrite("{\"small\":4}", e);
  EXPECT_EQ(e.small, 4);
  EXPECT_EQ(e.text, "mine");
  EXPECT_EQ(e.numbers, std::vector<int32_t>{5});
}

TEST(RecordJsonTest, TextThatIsNotAnObjectFailsWithTheReadersError) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[1]", "json is not an object"},
      {"5", "json is not an object"},
      {"", "unexpected end of json"},
      {"{} x", "trailing characters at 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Everything e;
    // 42 differs from the default 1, so the check after the failed call catches both a partial
    // write and a reset to defaults.
    e.small = 42;
    std::string error;
    EXPECT_FALSE(RecordJson::TryOverwrite(c.json, e, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(e.small, 42);
    EXPECT_THROW(RecordJson::Read<Everything>(c.json), Kiln::FormatError);
  }
}

TEST(RecordJsonTest, NonFiniteFloatIsWrittenAsNullSoTheTextStaysValid) {
  Everything e;
  e.ratio = std::numeric_limits<float>::infinity();
  e.precise = std::nan("");
  std::string json = RecordJson::Write(e);
  EXPECT_NE(json.find("\"ratio\":null,\"precise\":null"), std::string::npos);
  Everything back = RecordJson::Read<Everything>(json);
  // Null leaves the field at its default, so infinity does not survive a round trip: it comes back
  // as 0.
  EXPECT_EQ(back.ratio, 0.0f);
}

}  // namespace
}  // namespace Velmora::Sdk
