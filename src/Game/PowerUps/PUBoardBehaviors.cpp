#include "Game/PowerUps/PUBoardBehaviors.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Prefab.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Transform.h"
#include "Framework/ParticleBurst.h"
#include "Framework/ParticlesController.h"
#include "Framework/Tween.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseBehavior.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Progression/PUDatabase.h"
#include "Progression/PUTimerSettings.h"

namespace Brindle {

namespace {

// Fills in what the bursts share: a full circle of directions, lifetime, gravity, drag and sorting
// order. Particles shrink to 40 percent of their starting size, so 0.22 ends at 0.088.
ParticleEffect BurstEffect(const char* name, int count, float minSpeed, float maxSpeed, float size,
                           ParticleEffect::Shape shape, std::vector<Kiln::Color> colors) {
  ParticleEffect effect;
  effect.name = name;
  effect.count = count;
  effect.minSpeed = minSpeed;
  effect.maxSpeed = maxSpeed;
  effect.spreadDegrees = 360.0f;
  effect.minLifetimeSeconds = 0.45f;
  effect.maxLifetimeSeconds = 0.9f;
  effect.gravity = 6.0f;
  effect.drag = 2.0f;
  effect.startSize = size;
  effect.endSize = size * 0.4f;
  effect.shape = shape;
  effect.sortingOrder = 120;
  effect.colors = std::move(colors);
  return effect;
}

void DeselectBoardScrew() {
  if (Velmora::ScrewBehavior* screw = Velmora::ScrewBehavior::SelectedScrew()) screw->Deselect();
}

// The template holds a builder that adds the behaviour to the root object it is given, so the
// behaviour's constructor sets up its particle before Init registers it.
template <class Behavior>
Kiln::Prefab BehaviorTemplate() {
  return Kiln::Prefab(Behavior::TemplateName, [](Kiln::GameObject& root) { root.AddComponent<Behavior>(); });
}

}  // namespace

// ---- shared by the armed power-ups ------------------------------------------------------------------------

void PUBoardTargetBehavior::Init() { ParticlesController::RegisterParticle(particle); }

// Without this, a screw picked up earlier would stay selected while the next tap belongs to the
// power-up.
void PUBoardTargetBehavior::OnSelected() {
  PUBehavior::OnSelected();
  DeselectBoardScrew();
}

// The effect is looked up by name, so Init must have registered it first. Callers that use the
// result must allow for nullptr.
ParticleBurst* PUBoardTargetBehavior::PlayParticle(Kiln::Vector3 position) {
  if (ParticlesController::Instance() == nullptr) return nullptr;
  return ParticlesController::PlayParticle(particle.name, position);
}

// ---- destroy plank ----------------------------------------------------------------------------------------

PUDestroyPlankBehavior::PUDestroyPlankBehavior() {
  // Splinters: squares in the plank's colour (white when usePlankColor is off), flung all round.
  particle = BurstEffect(ParticleName, 46, 1.0f, 4.5f, 0.22f, ParticleEffect::Shape::Square, {Kiln::Color{1, 1, 1, 1}});
}

bool PUDestroyPlankBehavior::ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3) {
  // The cast also yields nullptr for a null target, so one test covers a missing target and one of
  // the wrong kind.
  auto* plank = dynamic_cast<Velmora::PlankBehavior*>(clickableObject);
  // A plank already caught below the board has been counted once; it cannot be destroyed a second time.
  if (plank == nullptr || plank->IsBeingDisabled() || !plank->Data().has_value()) return false;
  const Kiln::Transform& t = plank->GetTransform();
  // The burst is set up before DestroyPlank because it reads the plank's position, colour, sprite
  // and scale.
  if (ParticleBurst* burst = PlayParticle(t.Position())) {
    // The burst has not emitted yet (it does at its next update), so its shape and colour still apply.
    if (usePlankColor) burst->SetStartColor(plank->Color());
    if (usePlankShape && plank->Sprite() != nullptr) {
      // The outline takes the plank's world scale and z rotation so that the splinters start over
      // the plank as it lies on the board.
      const Kiln::Vector3 scale = t.LossyScale();
      burst->SetEmissionShape(plank->Sprite()->Shape(), {scale.x, scale.y}, t.LocalEulerAngles().z);
    }
  }
  plank->DestroyPlank();
  return true;
}

// ---- extra hole -------------------------------------------------------------------------------------------

PUExtraHoleBehavior::PUExtraHoleBehavior() {
  particle = BurstEffect(ParticleName, 26, 1.5f, 3.5f, 0.16f, ParticleEffect::Shape::Circle,
                         {Kiln::Color{1.0f, 0.86f, 0.35f, 1}, Kiln::Color{1, 1, 1, 1}, Kiln::Color{0.55f, 0.4f, 0.25f, 1}});
}

bool PUExtraHoleBehavior::ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) {
  auto* base = dynamic_cast<Velmora::BaseBehavior*>(clickableObject);
  if (base == nullptr) return false;
  const Kiln::Collider2D* own = base->BoxCollider();
  // The query passes no layer mask. The board's own box is expected among the hits and is skipped;
  // a single other collider within 0.4 units refuses the hole.
  for (const Kiln::Collider2D* collider : Kiln::Physics2D::OverlapCircle({clickPosition.x, clickPosition.y}, ClearanceRadius)) {
    if (collider != own) return false;
  }
  // Only x and y come from the tap; the depth is replaced so that the burst shows in front of the
  // board.
  PlayParticle({clickPosition.x, clickPosition.y, ParticleDepth});
  Velmora::LevelController::PlaceAdditionalBaseHole(clickPosition);
  return true;
}

// ---- remove screw -----------------------------------------------------------------------------------------

namespace {

// Does nothing when no stage loader exists, so arming and disarming are harmless then; empty
// entries in the screw list are skipped.
template <class F>
void ForEachStageScrew(F f) {
  Velmora::StageLoader* loader = Velmora::LevelController::GetStageLoader();
  if (loader == nullptr) return;
  for (Velmora::ScrewBehavior* screw : loader->Screws()) {
    if (screw != nullptr) f(*screw);
  }
}

}  // namespace

PURemoveScrewBehavior::PURemoveScrewBehavior() {
  particle = BurstEffect(ParticleName, 22, 1.5f, 4.0f, 0.14f, ParticleEffect::Shape::Circle,
                         {Kiln::Color{0.8f, 0.82f, 0.86f, 1}, Kiln::Color{1, 1, 1, 1}, Kiln::Color{1.0f, 0.78f, 0.3f, 1}});
}

bool PURemoveScrewBehavior::ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3) {
  auto* screw = dynamic_cast<Velmora::ScrewBehavior*>(clickableObject);
  // A screw already on its way out is a wrong target: a second power-up would be spent on it for nothing.
  if (screw == nullptr || !screw->GetGameObject().ActiveInHierarchy() || screw->IsBeingRemoved()) return false;
  PlayParticle(screw->Position());
  screw->UnscrewAndDiscard();
  return true;
}

void PURemoveScrewBehavior::OnSelected() {
  PUBoardTargetBehavior::OnSelected();
  ForEachStageScrew([](Velmora::ScrewBehavior& screw) {
    if (screw.GetGameObject().ActiveInHierarchy()) screw.Highlight();
  });
}

// Clears the highlight on inactive screws too, since a screw may have been active when the
// power-up was armed and gone inactive since.
void PURemoveScrewBehavior::OnDeselected() {
  PUBehavior::OnDeselected();
  ForEachStageScrew([](Velmora::ScrewBehavior& screw) { screw.Unhighlight(); });
}

// ---- timer freeze -----------------------------------------------------------------------------------------

void PUTimerBehavior::Init() {
  // Points into the settings object that the base class keeps alive. It is nullptr when the
  // settings are of another type, and Activate then uses the duration of a default
  // PUTimerSettings.
  timerSettings = dynamic_cast<PUTimerSettings*>(&Settings());
  timer.reset();
}

bool PUTimerBehavior::IsActive() { return Velmora::GameController::Data().GameplayTimerEnabled(); }

// Pausing stops the level clock and the hold marks it as frozen; both last until OnFreezeCompleted
// or ResetBehavior ends the freeze.
bool PUTimerBehavior::Activate() {
  SetIsBusy(true);
  Velmora::GameplayTimer& levelTimer = Velmora::LevelController::Timer();
  levelTimer.Pause();
  levelTimer.SetHeld(true);
  const float duration = timerSettings != nullptr ? timerSettings->TimeFreezeDuration() : PUTimerSettings().TimeFreezeDuration();
  // The callback captures this, so the countdown must be disabled before the behaviour goes away;
  // OnDestroy does that.
  timer = std::make_unique<PUTimer>(duration, [this] { OnFreezeCompleted(); });
  return true;
}

void PUTimerBehavior::OnFreezeCompleted() {
  // The timer object is being completed from its own delayed call: keep it alive until that call returns.
  Brindle::Tween::NextFrame([expired = std::shared_ptr<PUTimer>(timer.release())] {});
  // The release above has already emptied timer, so GetTimer reports no countdown from here on and
  // a later ResetBehavior finds nothing to stop.
  SetIsBusy(false);
  Velmora::GameplayTimer& levelTimer = Velmora::LevelController::Timer();
  // The hold is dropped even with a popup open; only the restart depends on the popup.
  levelTimer.SetHeld(false);
  // A pause page or popup open now holds the clock itself and starts it again when it closes.
  if (!UIController::IsPopupOpened()) levelTimer.Resume();
}

// Drops the hold only if a freeze was running, so a reset at another time leaves the level timer
// alone. The busy flag is cleared either way, which also marks the button for redrawing.
void PUTimerBehavior::ResetBehavior() {
  if (timer != nullptr) {
    timer->Disable();
    timer.reset();
    Velmora::LevelController::Timer().SetHeld(false);
  }
  SetIsBusy(false);
}

// Disables the countdown before freeing it and leaves the level timer untouched.
void PUTimerBehavior::OnDestroy() {
  if (timer != nullptr) timer->Disable();
  timer.reset();
}

// Each template is stored under its class's TemplateName, the same string the prefab itself is
// named with.
void RegisterPowerUpBehaviors() {
  PUDatabase::RegisterBehaviorTemplate(PUDestroyPlankBehavior::TemplateName, BehaviorTemplate<PUDestroyPlankBehavior>());
  PUDatabase::RegisterBehaviorTemplate(PUExtraHoleBehavior::TemplateName, BehaviorTemplate<PUExtraHoleBehavior>());
  PUDatabase::RegisterBehaviorTemplate(PURemoveScrewBehavior::TemplateName, BehaviorTemplate<PURemoveScrewBehavior>());
  PUDatabase::RegisterBehaviorTemplate(PUTimerBehavior::TemplateName, BehaviorTemplate<PUTimerBehavior>());
}

}  // namespace Brindle
