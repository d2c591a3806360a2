#pragma once
// One playing particle burst, drawn through the world renderer at its object's position. The particles
// live in world space (moving the burst after it started does not drag them along). When the last particle
// ends the burst deactivates its object, which returns it to the controller's pool.
//
// Made and pooled by ParticlesController; game code gets it from PlayParticle and may turn it, recolour it,
// stop it and play it again. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Render/ShapeGeometry.h"
#include "Engine/Render/WorldRenderer.h"
#include "Engine/Vector.h"
#include "Framework/ParticleEffect.h"

namespace Brindle {

class ParticleBurst final : public Kiln::WorldRenderer {
 public:
  // Starts the burst with effect after delaySeconds (game time); the particles leave at the burst's next
  // update from the position and direction it has then. Replaces a running burst.
  void Play(const ParticleEffect& effect, float delaySeconds = 0.0f);
  // Emits the same effect again from the current position and direction.
  void Play();
  // Drops every particle now; the burst ends (and returns to its pool) at once.
  void Stop();
  // True while particles are alive or waiting for the delay.
  bool IsPlaying() const { return playing; }
  // Turns the emitter so that its up axis points along direction; a direction of length 1e-5 or less
  // keeps world up. Applies to particles emitted later.
  void SetUpDirection(Kiln::Vector3 direction);
  // The up axis particles are emitted around (unit length).
  Kiln::Vector2 UpDirection() const { return up; }
  // Colours every particle emitted later with color instead of the effect's colours.
  void SetStartColor(const Kiln::Color& color);
  // Back to the effect's own colours.
  void ClearStartColor() { hasStartColor = false; }
  // Emits particles from anywhere inside shape (local units, scaled by scale, then turned by rotationDegrees
  // about z around the burst's position) instead of the effect's emitRadius disc: the burst takes the outline
  // of a sprite. Applies to particles emitted later.
  void SetEmissionShape(const Kiln::ShapeGeometry& shape, Kiln::Vector2 scale, float rotationDegrees);
  // Back to the effect's emitRadius disc.
  void ClearEmissionShape() { hasEmissionShape = false; }
  bool HasEmissionShape() const { return hasEmissionShape; }
  // The effect last played.
  const ParticleEffect& Effect() const { return effect; }
  // Particles alive now.
  size_t AliveCount() const { return particles.size(); }
  // Runs once each time the burst ends (after its last particle, or Stop).
  std::function<void()> onFinished;

  void Update() override;
  void OnDisable() override;
  void Draw(Kiln::Renderer& renderer, const Kiln::OrthoCamera& camera,
            std::span<const Kiln::ScreenShape* const> masks) override;

 private:
  struct Particle {
    Kiln::Vector2 position;
    Kiln::Vector2 velocity;
    float angleDegrees = 0.0f;
    float spinDegreesPerSecond = 0.0f;
    float ageSeconds = 0.0f;
    float lifetimeSeconds = 1.0f;
    Kiln::Color color;
    float depth = 0.0f;
  };
  void Emit();
  Kiln::Vector2 EmissionOffset();
  void Finish();
  float Random01();

  ParticleEffect effect;
  std::vector<Particle> particles;
  Kiln::Vector2 up{0.0f, 1.0f};
  bool hasStartColor = false;
  Kiln::Color startColor;
  bool hasEmissionShape = false;
  Kiln::ShapeGeometry emissionShape;
  Kiln::Vector2 emissionScale{1.0f, 1.0f};
  float emissionRotationDegrees = 0.0f;
  float delayLeftSeconds = 0.0f;
  bool waiting = false;
  bool playing = false;
  uint32_t rng = 0x9E3779B9u;
};

}  // namespace Brindle
