/*
 * Hands out board objects from pools that live exactly as long as the loaded skin. LoadSkin drops
 * the old skin, builds a pool per plank type and one each for screws, plank holes, board holes and
 * the board; the getters then draw from them. A non-null data stands for "all pools exist", so the
 * getters test only data before they use a pool.
 */
#include "Game/SkinsManager.h"

#include <string>

#include "Engine/Log.h"
#include "Framework/ObjectPool.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/PlanksSkinData.h"
#include "Game/ScrewBehavior.h"

namespace Velmora {

SkinsManager::SkinsManager() = default;

// Constructor and destructor are defined here because the header only forward-declares ObjectPool,
// and unique_ptr needs the complete type to delete it.
SkinsManager::~SkinsManager() { UnloadSkin(); }

bool SkinsManager::LoadSkin(std::shared_ptr<const PlanksSkinData> skin, std::string& error) {
  // The old skin goes even if the new one is then refused. The parameter is held by value, so
  // reloading the current skin keeps it alive through this call.
  UnloadSkin();
  if (skin == nullptr) return false;
  // Built in a local map, so a duplicate type returns with the members still empty and no
  // half-loaded skin.
  std::map<PlankType, std::unique_ptr<Brindle::ObjectPool>> pools;
  for (const PlankData& entry : skin->planks) {
    if (pools.count(entry.type) != 0) {
      std::string text = "The skin lists plank type " + std::string(PlankTypeName(entry.type)) + " twice";
      Kiln::Log::Error(text);
      error = text;
      return false;
    }
    pools.emplace(entry.type, std::make_unique<Brindle::ObjectPool>(entry.prefab));
  }
  data = std::move(skin);
  plankPools = std::move(pools);
  screwPool = std::make_unique<Brindle::ObjectPool>(data->screwPrefab);
  plankHolePool = std::make_unique<Brindle::ObjectPool>(data->plankHolePrefab);
  baseHolePool = std::make_unique<Brindle::ObjectPool>(data->baseHolePrefab);
  baseBoardPool = std::make_unique<Brindle::ObjectPool>(data->backPrefab);
  return true;
}

void SkinsManager::UnloadSkin() {
  if (data == nullptr) return;
  plankHolePool.reset();
  baseHolePool.reset();
  screwPool.reset();
  baseBoardPool.reset();
  plankPools.clear();
  // Cleared last, after the pools made from its templates are gone.
  data.reset();
}

PlankBehavior* SkinsManager::GetPlank(PlankType type) {
  if (data == nullptr) return nullptr;
  auto it = plankPools.find(type);
  // A type the skin does not list has no pool and yields nullptr, with no error logged.
  return it != plankPools.end() ? it->second->Get<PlankBehavior>() : nullptr;
}

ScrewBehavior* SkinsManager::GetScrew() { return data != nullptr ? screwPool->Get<ScrewBehavior>() : nullptr; }

BaseHoleBehavior* SkinsManager::GetBaseHole() {
  return data != nullptr ? baseHolePool->Get<BaseHoleBehavior>() : nullptr;
}

PlankHoleBehavior* SkinsManager::GetPlankHole() {
  return data != nullptr ? plankHolePool->Get<PlankHoleBehavior>() : nullptr;
}

BaseBehavior* SkinsManager::GetBase() { return data != nullptr ? baseBoardPool->Get<BaseBehavior>() : nullptr; }

Kiln::Color SkinsManager::GetLayerPlankColor(int layer) const {
  return data != nullptr ? data->GetLayerColor(layer) : Kiln::Color{};
}

std::optional<LayerCue> SkinsManager::GetLayerPlankCue(int layer) const {
  return data != nullptr ? data->GetLayerCue(layer) : std::nullopt;
}

size_t SkinsManager::CreatedObjectCount() const {
  if (data == nullptr) return 0;
  size_t total = screwPool->CreatedCount() + plankHolePool->CreatedCount() + baseHolePool->CreatedCount() +
                 baseBoardPool->CreatedCount();
  for (const auto& [type, pool] : plankPools) total += pool->CreatedCount();
  return total;
}

}  // namespace Velmora
