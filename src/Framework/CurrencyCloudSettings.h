#pragma once
// How the coins of one currency fly: their look, how far they scatter around the start before flying, the
// flight times and the sounds. Units: canvas units (the 1080 × 1920 reference layout) and seconds.

#include "Engine/Render/RenderTypes.h"

namespace Brindle {

class AudioClip;

struct CurrencyCloudSettings {
  Kiln::Color color = Kiln::Color::FromBytes(255, 196, 40);
  Kiln::Color rimColor = Kiln::Color::FromBytes(214, 138, 20);
  float elementSize = 72.0f;        // coin diameter
  float radius = 140.0f;            // scatter distance around the start
  float appearSeconds = 0.3f;       // pop out and scatter
  float staggerSeconds = 0.05f;     // extra wait per coin before it flies
  float flySeconds = 0.5f;          // from the scatter point to the target
  const AudioClip* appearClip = nullptr;   // nullptr: the synthesised coin sounds
  const AudioClip* collectClip = nullptr;
};

}  // namespace Brindle
