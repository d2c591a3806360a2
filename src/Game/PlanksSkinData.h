#pragma once
// The board skin: one plank template per plank type, the hole, screw and board templates, and the plank
// colours by layer. Read-only while playing.

#include <optional>
#include <string_view>
#include <vector>

#include "Engine/Prefab.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Game/PlankType.h"

namespace Velmora {

// The small mark drawn on every plank of a layer, so that layers differ by more than colour.
enum class LayerCue { Dot, Ring, Bar, Cross, Diamond, Triangle, Pair };

// The cue's name in the skin file ("dot", "ring", ...); the cue with a name, or none.
const char* LayerCueName(LayerCue cue);
std::optional<LayerCue> LayerCueFromName(std::string_view name);

// One plank template of the skin.
struct PlankData {
  PlankType type = PlankType::Normal_size_1;
  Kiln::Prefab prefab;
  // Where the layer cue sits on the plank (its unrotated frame, world units) and how large it is drawn:
  // a spot clear of the plank's holes.
  Kiln::Vector2 cueAnchor;
  float cueScale = 1.0f;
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
  // The second mark of each layer, drawn on its planks; repeats like the colours. May be empty (no mark).
  std::vector<LayerCue> layerCues;

  // The first plank entry of that type, or nullptr.
  const PlankData* GetPlankData(PlankType type) const;
  // layerColors[layer mod count] (colours repeat every count layers; negative layers wrap too).
  Kiln::Color GetLayerColor(int layer) const;
  // layerCues[layer mod count], or none when the skin has no cues.
  std::optional<LayerCue> GetLayerCue(int layer) const;
};

}  // namespace Velmora
