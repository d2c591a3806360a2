#pragma once
// A colour gradient with separate colour and alpha keys (times 0-1), blended linearly between keys and held
// past the first and last key. The swap overlay paints its strip with one.

#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Velmora {

struct OverlayGradient {
  struct ColorKey {
    Kiln::Color color;
    float time = 0.0f;
  };
  struct AlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
  };

  // Keys in ascending time.
  std::vector<ColorKey> colorKeys;
  std::vector<AlphaKey> alphaKeys;

  // The colour at time t (white, opaque where there are no keys).
  Kiln::Color Evaluate(float t) const;
};

}  // namespace Velmora
