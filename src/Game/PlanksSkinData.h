#pragma once
// The board skin: one plank template per plank type, the hole, screw and board templates, and the plank
// colours by layer. Read-only while playing.

#include <vector>

#include "Engine/Prefab.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Game/PlankType.h"

namespace Velmora {

// One plank template of the skin.
struct PlankData {
  PlankType type = PlankType::Normal_size_1;
  Kiln::Prefab prefab;
  // Level-editor settings; the game does not read them.
  bool useInQuickMode = false;
  float quickModeSize = 1.0f;
};

class PlanksSkinData {
 public:
  std::vector<PlankData> planks;
  Kiln::Prefab plankHolePrefab;
  Kiln::Prefab baseHolePrefab;
  Kiln::Prefab screwPrefab;
  Kiln::Prefab backPrefab;
  // World size of the board behind the planks (what the camera keeps on screen).
  Kiln::Vector2 boardSize{6.2f, 8.6f};
  // Plank colours by layer; must not be empty.
  std::vector<Kiln::Color> layerColors;

  // The first plank entry of that type, or nullptr.
  const PlankData* GetPlankData(PlankType type) const;
  // layerColors[layer mod count] (colours repeat every count layers; negative layers wrap too).
  Kiln::Color GetLayerColor(int layer) const;
};

}  // namespace Velmora
