#pragma once
// The particle player: a registry of named effects and a pool of bursts per effect. Game code registers an
// effect once (Init registers "Confetti" and "Tutorial Complete") and plays it by name; the burst is taken
// from the pool and goes back to it when its last particle ends.
//
// One component on the game scene's root object; the bursts live under it and die with it. Registration is
// static and survives scene loads (an effect registered again replaces the old one). Main thread only.

#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Vector.h"

namespace Brindle {

class ParticleBurst;
struct ParticleEffect;

class ParticlesController final : public Kiln::Component {
 public:
  // Name of the confetti effect.
  static constexpr const char* ConfettiName = "Confetti";
  // Name of the tutorial reward effect.
  static constexpr const char* TutorialCompleteName = "Tutorial Complete";

  // Registers the built-in effects (called by the game controller at start-up).
  void Init();
  void Awake() override;
  void OnDestroy() override;

  // The controller in the scene, or nullptr.
  static ParticlesController* Instance();
  // Registers (or replaces) an effect under its name. An empty name is refused (logged).
  static void RegisterParticle(const ParticleEffect& effect);
  // True when an effect of that name is registered.
  static bool HasParticle(const std::string& name);
  // Starts the named effect at the world origin after delaySeconds and returns the playing burst (position
  // and direction may still be set this frame). nullptr when the name is unknown or there is no controller
  // (logged).
  static ParticleBurst* PlayParticle(const std::string& name, float delaySeconds = 0.0f);
  // Starts the named effect at position, its up axis turned towards direction (zero vector: world up).
  static ParticleBurst* PlayParticle(const std::string& name, Kiln::Vector3 position,
                                     Kiln::Vector3 direction = {0.0f, 0.0f, 0.0f});
  // Bursts playing now, of every effect.
  static size_t PlayingCount();
  // Bursts made so far (alive, pooled or playing).
  static size_t PooledCount();
  // Forgets every registered effect (in-process restart, tests).
  static void UnloadStatic();
};

}  // namespace Brindle
