/*
 * Builds the ready-made effects by overriding selected defaults of ParticleEffect, so changing a
 * default also changes each preset that leaves that field alone.
 */
#include "Framework/ParticleEffect.h"

namespace Brindle {

ParticleEffect ParticleEffect::Confetti() {
  ParticleEffect e;
  // Registration uses this text as the key, so it must match ParticlesController::ConfettiName.
  e.name = "Confetti";
  e.count = 40;
  e.colors = {Kiln::Color::FromBytes(255, 82, 82), Kiln::Color::FromBytes(255, 200, 40),
              Kiln::Color::FromBytes(80, 200, 120), Kiln::Color::FromBytes(70, 160, 255),
              Kiln::Color::FromBytes(200, 100, 255)};
  return e;
}

ParticleEffect ParticleEffect::TutorialComplete() {
  ParticleEffect e;
  e.name = "Tutorial Complete";
  e.count = 36;
  e.shape = Shape::Circle;
  // A full circle makes the burst's up direction irrelevant.
  e.spreadDegrees = 360.0f;
  e.minSpeed = 2.5f;
  e.maxSpeed = 5.0f;
  e.gravity = 1.0f;
  e.drag = 2.5f;
  e.startSize = 0.22f;
  e.endSize = 0.05f;
  e.minLifetimeSeconds = 0.6f;
  e.maxLifetimeSeconds = 1.0f;
  e.colors = {Kiln::Color::FromBytes(255, 215, 90), Kiln::Color::FromBytes(255, 255, 255),
              Kiln::Color::FromBytes(255, 170, 60)};
  return e;
}

}  // namespace Brindle
