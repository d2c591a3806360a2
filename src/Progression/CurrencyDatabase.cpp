/*
 * Turns the authored JSON into shared Currency entries. TryParse walks the array in order and
 * hands each node to ReadCurrency, which fills one entry or stops at the first problem with a
 * message naming the place, such as "currencies[2].defaultAmount must be an integer". One bad
 * entry rejects the whole list. Duplicate types are not checked here; CurrencyController::Init
 * deals with them.
 */
#include "Progression/CurrencyDatabase.h"

#include "Progression/ProgressionAssets.h"
#include "Base/JsonX.h"

namespace Velmora {

using Velmora::Sdk::JsonValue;
using Velmora::Sdk::JsonX;

namespace {

bool ReadCurrency(const JsonValue& node, size_t index, Currency& currency, std::string& error) {
  std::string where = "currencies[" + std::to_string(index) + "]";
  if (!node.IsObject()) {
    error = where + " is not an object";
    return false;
  }
  // The type and defaultAmount are required, and their checks return at once. The data and
  // floatingCloud objects further down may be absent, in which case the entry keeps its own
  // defaults for them.
  const std::string* type = JsonX::GetString(&node, "currencyType");
  if (type == nullptr || !TryParseCurrencyType(*type, currency.currencyType)) {
    error = where + ".currencyType is missing or unknown";
    return false;
  }
  if (!JsonX::TryGetInt(node.Find("defaultAmount"), currency.defaultAmount)) {
    error = where + ".defaultAmount must be an integer";
    return false;
  }
  // From here on ok carries the result: once a read fails, the later blocks are skipped and error
  // keeps the first reason.
  bool ok = ProgressionAssets::ReadString(node, "icon", currency.icon, where, error);
  if (ok && node.Find("data") != nullptr) {
    const JsonValue* data = JsonX::AsObject(node.Find("data"));
    // The comma joins both assignments into the one statement the if controls, so the else still
    // pairs with it.
    if (data == nullptr) ok = false, error = where + ".data must be an object";
    else ok = ProgressionAssets::ReadBool(*data, "displayAlways", currency.data.displayAlways, where + ".data", error);
  }
  if (ok && node.Find("floatingCloud") != nullptr) {
    const JsonValue* cloud = JsonX::AsObject(node.Find("floatingCloud"));
    std::string at = where + ".floatingCloud";
    CurrencyFloatingCloud& target = currency.floatingCloud;
    if (cloud == nullptr) ok = false, error = at + " must be an object";
    else ok = ProgressionAssets::ReadBool(*cloud, "addToCloud", target.addToCloud, at, error) &&
              ProgressionAssets::ReadFloat(*cloud, "radius", target.radius, at, error) &&
              ProgressionAssets::ReadString(*cloud, "specialPrefab", target.specialPrefab, at, error) &&
              ProgressionAssets::ReadString(*cloud, "appearAudioClip", target.appearAudioClip, at, error) &&
              ProgressionAssets::ReadString(*cloud, "collectAudioClip", target.collectAudioClip, at, error);
  }
  return ok;
}

}  // namespace

bool CurrencyDatabase::TryParse(const JsonValue& root, CurrencyDatabase& database, std::string& error) {
  const JsonValue* list = JsonX::AsArray(root.Find("currencies"));
  if (list == nullptr) {
    error = "currencies must be an array";
    return false;
  }
  // Entries are collected in a local database and moved out only after the last one succeeds, so
  // on failure the caller's database keeps its previous content.
  CurrencyDatabase parsed;
  for (size_t i = 0; i < list->Items().size(); ++i) {
    auto currency = std::make_shared<Currency>();
    if (!ReadCurrency(list->Items()[i], i, *currency, error)) return false;
    parsed.currencies.push_back(std::move(currency));
  }
  database = std::move(parsed);
  return true;
}

bool CurrencyDatabase::TryLoadShipped(CurrencyDatabase& database, std::string& error) {
  return ProgressionAssets::TryLoadShipped(AssetFileName, database, error);
}

}  // namespace Velmora
