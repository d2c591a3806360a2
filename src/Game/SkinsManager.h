#pragma once
// One object pool per template of the board skin. Main thread only.

#include <map>
#include <memory>
#include <optional>

#include "Engine/Render/RenderTypes.h"
#include "Game/PlanksSkinData.h"
#include "Game/PlankType.h"

namespace Brindle {
class ObjectPool;
}

namespace Velmora {

class BaseBehavior;
class BaseHoleBehavior;
class PlankBehavior;
class PlankHoleBehavior;
class PlanksSkinData;
class ScrewBehavior;

class SkinsManager {
 public:
  SkinsManager();
  ~SkinsManager();
  SkinsManager(const SkinsManager&) = delete;
  SkinsManager& operator=(const SkinsManager&) = delete;

  // Makes the pools of a skin. Returns false with a reason when the skin lists one plank type twice (nothing
  // is loaded then).
  bool LoadSkin(std::shared_ptr<const PlanksSkinData> data, std::string& error);
  // Destroys every pool and forgets the skin.
  void UnloadSkin();
  // The loaded skin, or nullptr.
  const PlanksSkinData* Data() const { return data.get(); }

  // A plank of that type from its pool, or nullptr (no skin, or no template for the type).
  PlankBehavior* GetPlank(PlankType type);
  ScrewBehavior* GetScrew();
  BaseHoleBehavior* GetBaseHole();
  PlankHoleBehavior* GetPlankHole();
  BaseBehavior* GetBase();
  // The skin's colour for a layer.
  Kiln::Color GetLayerPlankColor(int layer) const;
  // The skin's second mark for a layer; none without a skin or cues.
  std::optional<LayerCue> GetLayerPlankCue(int layer) const;

  // Objects all pools have made so far (a warm stage reload adds none).
  size_t CreatedObjectCount() const;

 private:
  std::shared_ptr<const PlanksSkinData> data;
  std::map<PlankType, std::unique_ptr<Brindle::ObjectPool>> plankPools;
  std::unique_ptr<Brindle::ObjectPool> screwPool;
  std::unique_ptr<Brindle::ObjectPool> baseHolePool;
  std::unique_ptr<Brindle::ObjectPool> plankHolePool;
  std::unique_ptr<Brindle::ObjectPool> baseBoardPool;
};

}  // namespace Velmora
