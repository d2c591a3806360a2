#include "Sdk/Commerce/StoreCatalogParser.h"

#include <algorithm>
#include <set>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/OneLine.h"
#include "Base/Utf16.h"
#include "Sdk/Commerce/RewardParser.h"

namespace Velmora::Sdk {

namespace {


std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text carries the closing bracket: index 2 with "].layout must be a string" reads
// "iap[2].layout must be a string". The constant false lets callers fail in a single return
// statement.
bool Fail(std::string& error, size_t index, const char* text) {
  error = "iap[" + std::to_string(index) + text;
  return false;
}

bool TryParseOffer(const JsonValue& node, size_t i, StoreOffer& offer, std::string& error) {
  const JsonValue* productId = JsonX::Get(&node, "productId");
  if (productId == nullptr || !productId->IsString() || productId->StringValue().empty() ||
      Utf16::Length(productId->StringValue()) > StoreCatalogParser::MaxProductIdLength) {
    return Fail(error, i, "].productId is required");
  }
  if (productId->StringValue().find(' ') != std::string::npos) {
    return Fail(error, i, "].productId must not contain spaces");
  }
  // A store product id is plain text; a line feed or another control character cannot be one, and would go on
  // into the purchase flow and into every message naming the product.
  if (std::any_of(productId->StringValue().begin(), productId->StringValue().end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      })) {
    return Fail(error, i, "].productId must not contain control characters");
  }
  offer.ProductId = productId->StringValue();

  if (JsonX::Has(&node, "priceUsd")) {
    const JsonValue* price = node.Find("priceUsd");
    if (!price->IsString() ||
        (!price->StringValue().empty() && !StoreCatalogParser::IsValidPrice(price->StringValue()))) {
      return Fail(error, i, "].priceUsd must be a positive decimal string like \"0.99\"");
    }
    offer.PriceUsd = price->StringValue();
  }

  std::string rewardError;
  if (!RewardParser::TryParseStrict(JsonX::Get(&node, "rewards"), offer.Rewards, rewardError)) {
    error = "iap[" + std::to_string(i) + "].rewards is invalid: " + rewardError;
    return false;
  }
  for (const RewardEntry& reward : offer.Rewards) {
    const RewardItemDefinition* item = nullptr;
    if (!RewardTable::TryGet(reward.ItemId, item) || item->Kind != RewardItemKind::Currency) {
      return Fail(error, i, "].rewards contains an unsupported itemId");
    }
  }

  if (JsonX::Has(&node, "layout")) {
    const JsonValue* layout = node.Find("layout");
    if (!layout->IsString()) return Fail(error, i, "].layout must be a string");
    const std::string value = layout->StringValue().empty() ? StoreCatalogParser::LayoutMedium : Lower(layout->StringValue());
    if (value != StoreCatalogParser::LayoutSmall && value != StoreCatalogParser::LayoutMedium &&
        value != StoreCatalogParser::LayoutBig) {
      return Fail(error, i, "].layout must be small/medium/big");
    }
    offer.Layout = value;
  }

  if (JsonX::Has(&node, "description")) {
    const JsonValue* description = node.Find("description");
    if (!description->IsString()) return Fail(error, i, "].description must be a string");
    const std::string trimmed = Utf16::Trim(description->StringValue());
    if (Utf16::Length(trimmed) > StoreCatalogParser::MaxDescriptionLength) {
      return Fail(error, i, "].description is too long");
    }
    if (!trimmed.empty()) offer.Description = trimmed;
  }

  if (JsonX::Has(&node, "enabled")) {
    const JsonValue* enabled = node.Find("enabled");
    if (!enabled->IsBool()) return Fail(error, i, "].enabled must be boolean");
    offer.Enabled = enabled->BoolValue();
  }

  offer.RewardsJson = StoreCatalogParser::SerializeRewards(&offer.Rewards, error);
  return offer.RewardsJson.empty() ? false : true;
}

}  // namespace

// Accepts one to five digits, optionally followed by a dot and one or two more, with at least one
// digit above zero. "0.99" passes; "0.00", ".99", "5." and "1.2.3" do not.
bool StoreCatalogParser::IsValidPrice(const std::string& price) {
  if (price.empty() || price.size() > MaxPriceLength) return false;
  size_t dot = std::string::npos;
  for (size_t i = 0; i < price.size(); ++i) {
    const char c = price[i];
    if (c == '.') {
      if (dot != std::string::npos) return false;
      dot = i;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  const size_t whole = dot == std::string::npos ? price.size() : dot;
  // For "0.99" the dot is at 1 and the size is 4, so there is 1 whole digit and 4 - 1 - 1 = 2
  // fraction digits.
  const size_t fraction = dot == std::string::npos ? 0 : price.size() - dot - 1;
  if (whole < 1 || whole > 5) return false;
  if (dot != std::string::npos && (fraction < 1 || fraction > 2)) return false;
  for (char c : price) {
    if (c >= '1' && c <= '9') return true;  // above zero: some digit is not 0
  }
  return false;
}

// Writes the entries in list order, so item 1 with 500 gives {"1":500}. Both parts are integers
// and need no escaping. Ids must be unique, which RewardParser's merging provides, or the object
// would repeat a key.
std::string StoreCatalogParser::SerializeRewards(const std::vector<RewardEntry>* rewards, std::string& error) {
  if (rewards == nullptr || rewards->empty()) {
    error = "rewards are empty";
    return "";
  }
  std::string out = "{";
  for (size_t i = 0; i < rewards->size(); ++i) {
    if (i > 0) out += ',';
    out += '"' + std::to_string((*rewards)[i].ItemId) + "\":" + std::to_string((*rewards)[i].Amount);
  }
  out += '}';
  return out;
}

// Works on a local catalog, so the caller's catalog is untouched on failure.
bool StoreCatalogParser::TryParse(const JsonValue* dataNode, bool requireRevision, StoreCatalog& catalog,
                                  std::string& error) {
  error.clear();
  if (JsonX::AsObject(dataNode) == nullptr) {
    error = "data must be an object";
    return false;
  }
  StoreCatalog result;
  // Set for every parse, with or without a revision, so a caller reading another source has to
  // relabel the catalog itself.
  result.Source = "remote";
  if (requireRevision) {
    int32_t revision = 0;
    if (!JsonX::TryGetInt(JsonX::Get(dataNode, "revision"), revision) || revision < 0) {
      error = "revision must be a non-negative integer";
      return false;
    }
    result.Revision = revision;
  } else if (JsonX::Has(dataNode, "revision")) {
    // Without requireRevision a revision is refused rather than ignored, and the result keeps -1.
    error = "local fallback must not contain revision";
    return false;
  }
  const JsonValue* iap = JsonX::AsArray(JsonX::Get(dataNode, "iap"));
  if (iap == nullptr) {
    error = "iap must be an array";
    return false;
  }
  // Checked before any offer is read, which bounds the work done on an oversized list.
  if (iap->Items().size() > MaxOffers) {
    error = "iap has too many entries";
    return false;
  }
  std::set<std::string> seen;
  for (size_t i = 0; i < iap->Items().size(); ++i) {
    const JsonValue& item = iap->Items()[i];
    if (!item.IsObject()) return Fail(error, i, "] must be an object");
    StoreOffer offer;
    if (!TryParseOffer(item, i, offer, error)) return false;
    result.Offers.push_back(std::move(offer));
  }
  // Runs after all offers have parsed, so a malformed offer is reported ahead of a duplicate. Ids
  // are compared exactly, including letter case, and disabled offers count too.
  for (const StoreOffer& offer : result.Offers) {
    if (!seen.insert(offer.ProductId).second) {
      error = "duplicated productId: " + OneLine(offer.ProductId);
      return false;
    }
  }
  catalog = std::move(result);
  return true;
}

bool StoreCatalogParser::TryParseText(const std::string& json, bool requireRevision, StoreCatalog& catalog,
                                      std::string& error) {
  JsonValue root;
  // On broken text, error holds the JSON reader's own message.
  if (!MiniJson::TryParse(json, root, error)) return false;
  return TryParse(&root, requireRevision, catalog, error);
}

// One offer at revision 7 gives
// {"revision":7,"iap":[{"productId":"p1","priceUsd":"0.99","rewards":{"1":500},"layout":"medium","enabled":true}]}.
// A catalog with revision -1 is written as well, but TryParse refuses it on reading.
std::string StoreCatalogParser::SerializeCache(const StoreCatalog& catalog) {
  std::string out = "{\"revision\":" + std::to_string(catalog.Revision) + ",\"iap\":[";
  for (size_t i = 0; i < catalog.Offers.size(); ++i) {
    const StoreOffer& offer = catalog.Offers[i];
    if (i > 0) out += ',';
    // RewardsJson goes in raw because it already is JSON; it must not be empty, or the whole text
    // becomes unreadable. Free text goes through Escape.
    out += "{\"productId\":\"" + JsonX::Escape(offer.ProductId) + "\",\"priceUsd\":\"" + JsonX::Escape(offer.PriceUsd) +
           "\",\"rewards\":" + offer.RewardsJson + ",\"layout\":\"" + offer.Layout + "\"";
    if (offer.Description && !offer.Description->empty()) {
      out += ",\"description\":\"" + JsonX::Escape(*offer.Description) + "\"";
    }
    out += std::string(",\"enabled\":") + (offer.Enabled ? "true" : "false") + "}";
  }
  out += "]}";
  return out;
}

}  // namespace Velmora::Sdk
