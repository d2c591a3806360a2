#include "Save/SaveKeyHash.h"

#include <gtest/gtest.h>

#include <string>

namespace Velmora {
namespace {

TEST(SaveKeyHashTest, MatchesTheTwoLaneHashOverUtf16Units) {
  struct Case {
    std::string text;
    int32_t hash;
  };
  const Case cases[] = {
      {"abc", 1099313834},
      {"", 371857150},
      {"a", 372029373},
      {"ab", 1093630535},
      {"velmora_sdk_state", -718526779},
      {"currency:0", -1172237503},
      {"\xC3\xA9", 372029253},             // one unit
      {"\xF0\x9F\x98\x80", 1126268081},    // a surrogate pair: two units
      {std::string("ab\0cd", 5), 1093630535},  // stops at the first unit 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SaveKeyHash(c.text), c.hash);
  }
}

}  // namespace
}  // namespace Velmora
