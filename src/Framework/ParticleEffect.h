#pragma once
// The description of a named particle burst: how many particles, how they leave the emitter, how they move,
// look and fade. Bursts emit everything at once around the emitter's up axis (world +y unless the playing
// burst is turned) and end when the last particle has lived its lifetime. Units: world units and seconds.

#include <string>
#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Brindle {

struct ParticleEffect {
  // How one particle is drawn.
  enum class Shape { Square, Circle };

  std::string name;
  int count = 30;
  float minLifetimeSeconds = 0.8f;
  float maxLifetimeSeconds = 1.4f;
  float minSpeed = 4.0f;              // world units per second
  float maxSpeed = 8.0f;
  float spreadDegrees = 60.0f;        // full cone width around the up axis; 360: all round
  float emitRadius = 0.2f;            // particles start within this distance of the emitter
  float gravity = 9.0f;               // world units per second², pulls along world -y
  float drag = 1.5f;                  // velocity lost per second, fraction
  float startSize = 0.25f;            // world units (side or diameter)
  float endSize = 0.15f;
  float maxSpinDegreesPerSecond = 540.0f;
  bool fadeOut = true;                // alpha falls to 0 over the last third of the lifetime
  Shape shape = Shape::Square;
  int sortingOrder = 100;             // above the board and planks
  std::vector<Kiln::Color> colors{Kiln::Color{1, 1, 1, 1}};  // each particle picks one

  // The game's confetti: bright squares shot upwards, tumbling down.
  static ParticleEffect Confetti();
  // The tutorial's reward: a round sparkle of gold and white dots.
  static ParticleEffect TutorialComplete();
};

}  // namespace Brindle
