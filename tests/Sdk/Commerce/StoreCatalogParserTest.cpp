#include "Sdk/Commerce/StoreCatalogParser.h"

#include <gtest/gtest.h>

#include <string>

namespace Velmora::Sdk {
namespace {

// The revision text brings its own trailing comma, so passing an empty string drops the member and
// still leaves valid JSON. Offers are pasted in unchanged, and the caller puts the commas between
// them.
std::string Data(const std::string& offers, const std::string& revision = "\"revision\":3,") {
  return "{" + revision + "\"iap\":[" + offers + "]}";
}

// The extra text lands after the rewards, so it must start with a comma, as in ,"enabled":"yes".
// The id is not escaped, which lets a case pass JSON escapes or a raw control byte.
std::string Offer(const std::string& extra, const std::string& id = "coins.small") {
  return "{\"productId\":\"" + id + "\",\"rewards\":{\"coins\":500}" + extra + "}";
}

TEST(StoreCatalogParserTest, ReadsOffersWithTheirDefaultsAndSnapshot) {
  StoreCatalog catalog;
  std::string error;
  ASSERT_TRUE(StoreCatalogParser::TryParseText(
      Data(Offer("") + "," +
           "{\"productId\":\"coins.big\",\"priceUsd\":\"9.99\",\"rewards\":{\"items\":[{\"item_id\":\"1\",\"count\":7000}]},"
           "\"layout\":\"BIG\",\"description\":\"  Chest of coins \",\"enabled\":false}"),
      true, catalog, error))
      << error;
  EXPECT_EQ(catalog.Revision, 3);
  EXPECT_EQ(catalog.Source, "remote");
  ASSERT_EQ(catalog.Offers.size(), 2u);
  const StoreOffer& small = catalog.Offers[0];
  EXPECT_EQ(small.PriceUsd, "");
  // A missing price stays empty instead of failing the offer, so the display text is just the
  // dollar sign.
  EXPECT_EQ(small.DisplayPrice(), "$");
  EXPECT_EQ(small.Layout, "medium");
  EXPECT_FALSE(small.Description.has_value());
  EXPECT_TRUE(small.Enabled);
  // Both reward spellings end in one form keyed by item id: coins is item 1, so {"coins":500}
  // becomes {"1":500}, and the items list with item_id "1" and count 7000 becomes {"1":7000}.
  EXPECT_EQ(small.RewardsJson, "{\"1\":500}");
  EXPECT_EQ(small.PrimaryAmount(), 500);
  const StoreOffer& big = catalog.Offers[1];
  // Layout is stored in lower case and the description is trimmed at both ends, so "BIG" reads
  // "big".
  EXPECT_EQ(big.Layout, "big");
  EXPECT_EQ(big.Description.value_or(""), "Chest of coins");
  EXPECT_FALSE(big.Enabled);
  EXPECT_EQ(big.RewardsJson, "{\"1\":7000}");

  // The cache text reads back as the same catalog.
  StoreCatalog again;
  // The cache text carries a revision, so it is parsed under the same rule as remote text.
  // Comparing the serialized forms compares every written member at once.
  ASSERT_TRUE(StoreCatalogParser::TryParseText(StoreCatalogParser::SerializeCache(catalog), true, again, error)) << error;
  EXPECT_EQ(StoreCatalogParser::SerializeCache(again), StoreCatalogParser::SerializeCache(catalog));
  // The layout of the text is fixed: defaults are written out, an empty price is written as "",
  // but a missing description is left out.
  EXPECT_EQ(StoreCatalogParser::SerializeCache(catalog),
            "{\"revision\":3,\"iap\":[{\"productId\":\"coins.small\",\"priceUsd\":\"\",\"rewards\":{\"1\":500},"
            "\"layout\":\"medium\",\"enabled\":true},{\"productId\":\"coins.big\",\"priceUsd\":\"9.99\","
            "\"rewards\":{\"1\":7000},\"layout\":\"big\",\"description\":\"Chest of coins\",\"enabled\":false}]}");
}

TEST(StoreCatalogParserTest, RefusesEachBadShapeWithItsText) {
  std::string many;
  for (int i = 0; i < 65; ++i) many += (i ? "," : "") + Offer("", "p" + std::to_string(i));
  struct Case {
    std::string json;
    bool requireRevision;
    const char* error;
  };
  const Case cases[] = {
      {"[]", true, "data must be an object"},
      {Data("", ""), true, "revision must be a non-negative integer"},
      {Data("", "\"revision\":-1,"), true, "revision must be a non-negative integer"},
      {Data("", "\"revision\":\"3\","), true, "revision must be a non-negative integer"},
      {Data(""), false, "local fallback must not contain revision"},
      {"{\"revision\":1,\"iap\":{}}", true, "iap must be an array"},
      {Data(many), true, "iap has too many entries"},
      {Data(Offer("") + ",7"), true, "iap[1] must be an object"},
      {Data("{\"rewards\":{\"coins\":1}}"), true, "iap[0].productId is required"},
      {Data(Offer("", std::string(201, 'p'))), true, "iap[0].productId is required"},
      {Data(Offer("", "coins small")), true, "iap[0].productId must not contain spaces"},
      {Data(Offer("", "coins\\r\\nsmall")), true, "iap[0].productId must not contain control characters"},
      {Data(Offer("", std::string("coins\x7f"))), true, "iap[0].productId must not contain control characters"},
      {Data(Offer(",\"priceUsd\":0.99")), true, "iap[0].priceUsd must be a positive decimal string like \"0.99\""},
      {Data(Offer(",\"priceUsd\":null")), true, "iap[0].priceUsd must be a positive decimal string like \"0.99\""},
      {Data("{\"productId\":\"a\",\"rewards\":{\"gems\":1}}"), true,
       "iap[0].rewards is invalid: reward payload contains invalid entries"},
      {Data("{\"productId\":\"a\"}"), true, "iap[0].rewards is invalid: reward payload is empty"},
      {Data(Offer(",\"layout\":null")), true, "iap[0].layout must be a string"},
      {Data(Offer(",\"layout\":\"huge\"")), true, "iap[0].layout must be small/medium/big"},
      {Data(Offer(",\"description\":5")), true, "iap[0].description must be a string"},
      {Data(Offer(",\"description\":\"" + std::string(41, 'd') + "\"")), true, "iap[0].description is too long"},
      {Data(Offer(",\"enabled\":\"yes\"")), true, "iap[0].enabled must be boolean"},
      {Data(Offer("") + "," + Offer("")), true, "duplicated productId: coins.small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 120));
    StoreCatalog catalog;
    std::string error;
    EXPECT_FALSE(StoreCatalogParser::TryParseText(c.json, c.requireRevision, catalog, error));
    EXPECT_EQ(error, c.error);
  }
  StoreCatalog catalog;
  std::string error;
  EXPECT_TRUE(StoreCatalogParser::TryParseText(
      Data(Offer(",\"description\":\"  " + std::string(40, 'd') + "  \",\"layout\":\"\"")), true, catalog, error))
      << error;
  // A no-break or ideographic space around the caption is trimmed like any other space.
  ASSERT_TRUE(StoreCatalogParser::TryParseText(
      Data(Offer(",\"description\":\"\xC2\xA0" + std::string(40, 'd') + "\xE3\x80\x80\"")), true, catalog, error))
      << error;
  EXPECT_EQ(catalog.Offers[0].Description, std::string(40, 'd'));
  EXPECT_TRUE(StoreCatalogParser::TryParseText(Data(Offer(""), ""), false, catalog, error)) << error;
  EXPECT_EQ(catalog.Revision, -1);
}

TEST(StoreCatalogParserTest, PricesFollowTheDollarFormat) {
  // Up to five digits may stand before the point and one or two after it: 12345.67 passes, 123456
  // and 1.999 do not. The value must be above zero, and signs, spaces and commas are refused.
  for (const char* good : {"0.99", "4", "12345.67", "0.5", "10.0"}) EXPECT_TRUE(StoreCatalogParser::IsValidPrice(good)) << good;
  for (const char* bad : {".99", "1.", "1.999", "0", "0.00", "1,99", "123456", "", "1.2.3", "-1", "+1", " 1"}) {
    EXPECT_FALSE(StoreCatalogParser::IsValidPrice(bad)) << bad;
  }
  std::string error;
  // Null rewards give an empty string together with an error, so the caller can tell a failure
  // from real JSON.
  EXPECT_EQ(StoreCatalogParser::SerializeRewards(nullptr, error), "");
  EXPECT_EQ(error, "rewards are empty");
  const std::vector<RewardEntry> two{{1, 5}, {2, 7}};
  EXPECT_EQ(StoreCatalogParser::SerializeRewards(&two, error), "{\"1\":5,\"2\":7}");
}

}  // namespace
}  // namespace Velmora::Sdk
