/*
 * Keeps the effect registry, one burst pool per effect name and the current controller in a single
 * static state. PlayParticle looks the effect up, creates its pool under the controller on first
 * use, resets the burst it gets and starts it. Pools are dropped with their controller, while
 * registered effects stay until UnloadStatic.
 */
#include "Framework/ParticlesController.h"

#include <map>
#include <memory>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/Transform.h"
#include "Framework/ObjectPool.h"
#include "Framework/ParticleBurst.h"
#include "Framework/ParticleEffect.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

struct ParticlesState {
  std::map<std::string, ParticleEffect> effects;
  std::map<std::string, std::unique_ptr<ObjectPool>> pools;  // belong to the live controller
  ParticlesController* instance = nullptr;
};

ParticlesState& State() {
  static ParticlesState state;
  return state;
}

// One template serves every pool, since a burst receives its effect only when played.
const Kiln::Prefab& BurstPrefab() {
  static const Kiln::Prefab prefab("Particle Burst", [](Kiln::GameObject& root) { root.AddComponent<ParticleBurst>(); });
  return prefab;
}

}  // namespace

void ParticlesController::Awake() {
  if (State().instance != nullptr && State().instance != this) {
    Kiln::Log::Warning("[Particles]: a second particles controller replaces the first");
    // These bursts were made under the previous controller; dropping the pools makes later ones
    // appear under the new one.
    State().pools.clear();
  }
  State().instance = this;
}

void ParticlesController::OnDestroy() {
  // A controller that was already replaced must not clear its successor's pools.
  if (State().instance != this) return;
  State().pools.clear();
  State().instance = nullptr;
}

void ParticlesController::Init() {
  RegisterParticle(ParticleEffect::Confetti());
  RegisterParticle(ParticleEffect::TutorialComplete());
}

ParticlesController* ParticlesController::Instance() { return State().instance; }

void ParticlesController::RegisterParticle(const ParticleEffect& effect) {
  if (effect.name.empty()) {
    Kiln::Log::Error("[Particles]: an effect without a name cannot be registered");
    return;
  }
  // Bursts already playing keep their own copy of the effect, so a replacement shows from the next
  // play.
  State().effects[effect.name] = effect;
}

bool ParticlesController::HasParticle(const std::string& name) { return State().effects.contains(name); }

ParticleBurst* ParticlesController::PlayParticle(const std::string& name, float delaySeconds) {
  ParticlesState& s = State();
  auto effect = s.effects.find(name);
  if (effect == s.effects.end()) {
    Kiln::Log::Error("[Particles]: no particle effect named \"" + name + "\"");
    return nullptr;
  }
  if (s.instance == nullptr) {
    Kiln::Log::Error("[Particles]: no particles controller in the scene; \"" + name + "\" not played");
    return nullptr;
  }
  // The lookup inserts an empty entry for a new name. It comes after the checks above and is
  // filled at once, because the counting methods dereference every pool without a null test.
  std::unique_ptr<ObjectPool>& pool = s.pools[name];
  if (!pool) pool = std::make_unique<ObjectPool>(BurstPrefab(), &s.instance->GetTransform());
  ParticleBurst* burst = pool->Get<ParticleBurst>();
  if (burst == nullptr) return nullptr;
  // A pooled burst still carries its last user's position, direction, callback, colour and shape,
  // so each is reset before it plays again. The zero direction means world up.
  burst->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  burst->SetUpDirection({0.0f, 0.0f, 0.0f});
  burst->onFinished = nullptr;
  burst->ClearStartColor();
  burst->ClearEmissionShape();
  burst->Play(effect->second, delaySeconds);
  return burst;
}

ParticleBurst* ParticlesController::PlayParticle(const std::string& name, Kiln::Vector3 position, Kiln::Vector3 direction) {
  ParticleBurst* burst = PlayParticle(name, 0.0f);
  if (burst == nullptr) return nullptr;
  // Setting these after Play still works, because particles are not emitted until the burst's next
  // update.
  burst->GetTransform().SetPosition(position);
  burst->SetUpDirection(direction);
  return burst;
}

// Counts active objects, so a burst still waiting out its delay is included.
size_t ParticlesController::PlayingCount() {
  size_t n = 0;
  for (const auto& [name, pool] : State().pools) n += pool->ActiveCount();
  return n;
}

size_t ParticlesController::PooledCount() {
  size_t n = 0;
  // Count skips destroyed bursts, so this is the number alive, idle or playing.
  for (const auto& [name, pool] : State().pools) n += pool->Count();
  return n;
}

void ParticlesController::UnloadStatic() {
  State().effects.clear();
  State().pools.clear();
  State().instance = nullptr;
}

KILN_STATIC_RESET("ParticlesController", Kiln::ResetScope::Session, &ParticlesController::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().effects.size(), State().pools.size(), State().instance != nullptr); })

}  // namespace Brindle
