#include "Sdk/Commerce/RewardParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velmora::Sdk {
namespace {

// skipped counts entries dropped from a usable payload, overflow marks a sum that did not fit, and
// error is for a payload unusable as a whole. They are separate: {"coins":2147483647,"gold":1}
// overflows with nothing skipped and no error.
struct LenientCase {
  const char* name;
  const char* json;
  std::vector<RewardEntry> entries;
  int32_t skipped;
  bool overflow;
  const char* error;  // nullptr: payload valid
};

TEST(RewardParserTest, LenientShapes) {
  const LenientCase cases[] = {
      {"aliases merge", R"({"coins":100,"gold":50})", {{1, 150}}, 0, false, nullptr},
      {"wrapped map ignores the rest", R"({"rewards":{"1":10},"extra":5})", {{1, 10}}, 0, false, nullptr},
      {"item map wrapper", R"({"itemMap":{"coin":4}})", {{1, 4}}, 0, false, nullptr},
      {"item list with a numeric key", R"({"items":[{"item_id":"coins","count":3},{"itemId":1,"amount":4}]})",
       {{1, 3}}, 1, false, nullptr},
      {"item list amount order", R"({"items":[{"itemId":"1","amount":9,"item_count":2}]})", {{1, 2}}, 0, false,
       nullptr},
      {"array with junk", R"([{"coins":2},"x",{"gems":1}])", {{1, 2}}, 2, false, nullptr},
      {"array passes over nulls and empties", R"([null,{},"",{"coins":1},7,[]])", {{1, 1}}, 2, false, nullptr},
      {"overflow keeps the first amount", R"({"coins":2147483647,"gold":1})", {{1, 2147483647}}, 0, true, nullptr},
      {"plain string", R"("abc")", {}, 0, false, "reward is a plain string"},
      {"nested text", R"("  {\"coins\":7} ")", {{1, 7}}, 0, false, nullptr},
      {"nested text behind a no-break space", "\"\xC2\xA0{\\\"coins\\\":7}\"", {{1, 7}}, 0, false, nullptr},
      {"broken nested text", R"("{coins")", {}, 0, false, "invalid nested reward json"},
      {"number at the top", "12", {}, 0, false, "reward must be an object or array"},
      {"case-insensitive alias, bad keys", R"({"COINS":5,"+1":1,"2":1," coins":1,"01":2})", {{1, 7}}, 3, false,
       nullptr},
      {"amounts that are not positive integers", R"({"coins":5.0,"gold":"5","coin":0,"1":-3})", {}, 4, false,
       nullptr},
      {"wrapper holding an array", R"({"rewards":[{"coins":1}]})", {}, 1, false, nullptr},
      {"item objects without the wrapper", R"([{"item_id":"1","item_count":100}])", {}, 2, false, nullptr},
      {"amount beyond int32", R"({"coins":2147483648})", {}, 1, false, nullptr},
      {"empty shapes", "  []  ", {}, 0, false, nullptr},
      {"null", "null", {}, 0, false, nullptr},
  };
  for (const LenientCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RewardParseResult result = RewardParser::ParsePayload(std::string(c.json));
    EXPECT_EQ(result.Entries, c.entries);
    EXPECT_EQ(result.Skipped, c.skipped);
    EXPECT_EQ(result.Overflow, c.overflow);
    EXPECT_EQ(result.PayloadInvalid, c.error != nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(result.Error.value_or(""), c.error);
    }
  }
  const RewardParseResult broken = RewardParser::ParsePayload(std::string("{coins:1}"));
  EXPECT_TRUE(broken.PayloadInvalid);
  EXPECT_EQ(broken.Error->rfind("invalid json: ", 0), 0u);
  EXPECT_TRUE(RewardParser::ParsePayload(nullptr).IsEmpty());
}

TEST(RewardParserTest, StrictRefusesAnyDoubt) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: accepted
  };
  // The first two payloads give usable entries in lenient parsing; here one bad entry or an
  // overflowing sum refuses the whole payload.
  const Case cases[] = {
      {R"({"coins":1,"bad":1})", "reward payload contains invalid entries"},
      {R"({"coins":2147483647,"gold":1})", "reward quantities overflow"},
      {"{}", "reward payload is empty"},
      {"[]", "reward payload is empty"},
      {R"("abc")", "reward is a plain string"},
      {"   ", "reward json is empty"},
      {R"({"coins":500})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Starts with a made-up entry, so the checks below show that a failure clears the list and a
    // success replaces it.
    std::vector<RewardEntry> entries{{9, 9}};
    std::string error;
    const bool ok = RewardParser::TryParseStrictFromJson(std::string(c.json), entries, error);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(entries.empty());
    } else {
      EXPECT_EQ(entries, (std::vector<RewardEntry>{{1, 500}}));
    }
  }
  std::vector<RewardEntry> entries;
  std::string error;
  EXPECT_FALSE(RewardParser::TryParseStrictFromJson(std::string("{coins"), entries, error));
  EXPECT_EQ(error.rfind("invalid reward json: ", 0), 0u);
}

TEST(RewardTableTest, KeysResolveToIdsOrAliases) {
  int32_t id = -1;
  EXPECT_TRUE(RewardTable::TryResolveKey("01", id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(RewardTable::TryResolveKey("77", id));  // digits resolve whether or not the item exists
  EXPECT_EQ(id, 77);
  const RewardItemDefinition* definition = nullptr;
  EXPECT_FALSE(RewardTable::TryGet(77, definition));
  EXPECT_EQ(definition, nullptr);
  EXPECT_TRUE(RewardTable::TryResolveKey("GoLd", id));
  EXPECT_EQ(id, 1);
  for (const char* bad : {"", "-1", "1 ", "9999999999", "gems"}) {
    EXPECT_FALSE(RewardTable::TryResolveKey(bad, id)) << bad;
    EXPECT_EQ(id, 0);
  }
  EXPECT_EQ(RewardTable::GetName(1), "Coins");
  EXPECT_EQ(RewardTable::GetName(2), "unknown");
  EXPECT_EQ(RewardTable::GetIcon(2), "");
}

}  // namespace
}  // namespace Velmora::Sdk
