#pragma once
// The store's offers and the catalog that holds them. Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/Commerce/RewardTable.h"

namespace Velmora::Sdk {

// One coin pack on sale.
struct StoreOffer {
  // 1–200 characters, no space: the store product passed to the purchase flow.
  std::string ProductId;
  // "" or a US-dollar price such as "0.99", without the sign.
  std::string PriceUsd;
  // "small", "medium" or "big": the card size on the store screen.
  std::string Layout = "medium";
  // 1–40 characters, or none.
  std::optional<std::string> Description;
  // Disabled offers are kept but not shown.
  bool Enabled = true;
  // What one purchase grants.
  std::vector<RewardEntry> Rewards;
  // Canonical JSON of Rewards ({"1":500}): the purchase's local reward snapshot.
  std::string RewardsJson;

  // "$" + PriceUsd.
  std::string DisplayPrice() const { return "$" + PriceUsd; }
  // The first reward's item id and amount, or 0.
  int32_t PrimaryItemId() const { return Rewards.empty() ? 0 : Rewards.front().ItemId; }
  int32_t PrimaryAmount() const { return Rewards.empty() ? 0 : Rewards.front().Amount; }
};

struct StoreCatalog {
  // -1 when unknown.
  int32_t Revision = -1;
  // "empty", "cache", "fallback" or "remote".
  std::string Source = "empty";
  std::vector<StoreOffer> Offers;

  // A catalog with no offers, revision -1 and the given source.
  static StoreCatalog Empty(const std::string& source) {
    StoreCatalog catalog;
    catalog.Source = source;
    return catalog;
  }
};

}  // namespace Velmora::Sdk
