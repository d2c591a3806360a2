#pragma once
// The strict reader of catalog data (the "data" object of a server answer, the cache file and the shipped
// fallback file), the canonical reward snapshot of an offer, and the cache file's text. The first problem
// found is the error, with the offer's index. Stateless; any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "Sdk/Commerce/StoreCatalog.h"

namespace Velmora::Sdk {

class JsonValue;

class StoreCatalogParser {
 public:
  static constexpr const char* LayoutSmall = "small";
  static constexpr const char* LayoutMedium = "medium";
  static constexpr const char* LayoutBig = "big";
  static constexpr size_t MaxOffers = 64;
  static constexpr size_t MaxPriceLength = 8;
  static constexpr size_t MaxDescriptionLength = 40;
  static constexpr size_t MaxProductIdLength = 200;

  // requireRevision: server answers and the cache carry a revision; the fallback file must not. On success
  // the catalog has the revision (-1 when not required), source "remote" and the offers in document order.
  static bool TryParse(const JsonValue* dataNode, bool requireRevision, StoreCatalog& catalog, std::string& error);
  static bool TryParse(const JsonValue& dataNode, bool requireRevision, StoreCatalog& catalog, std::string& error) {
    return TryParse(&dataNode, requireRevision, catalog, error);
  }
  // The same on JSON text (the support tool and the fuzzers call it on a byte string alone).
  static bool TryParseText(const std::string& json, bool requireRevision, StoreCatalog& catalog, std::string& error);
  // {"1":500,...}; "" with "rewards are empty" for an empty list.
  static std::string SerializeRewards(const std::vector<RewardEntry>* rewards, std::string& error);
  static std::string SerializeRewards(const std::vector<RewardEntry>& rewards, std::string& error) {
    return SerializeRewards(&rewards, error);
  }
  // A valid US-dollar price: 1–8 characters, 1–5 digits, optionally "." and 1–2 digits, above zero.
  static bool IsValidPrice(const std::string& price);
  // The cache file's text: {"revision":N,"iap":[...]} without white space.
  static std::string SerializeCache(const StoreCatalog& catalog);
};

}  // namespace Velmora::Sdk
