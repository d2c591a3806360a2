#pragma once
// How a floating text looks and moves: it pops in, rises riseDistance world units over durationSeconds
// (eased out) and fades out over the second half of its life. Units: world units and seconds.

#include "Engine/Render/RenderTypes.h"

namespace Brindle {

struct FloatingTextStyle {
  Kiln::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float fontSize = 0.6f;            // world units
  float riseDistance = 1.5f;        // world units, upwards
  float durationSeconds = 1.0f;
  float popScale = 1.25f;           // scale at the peak of the pop-in (first 15 % of the life)
  int sortingOrder = 200;           // above particles
};

}  // namespace Brindle
