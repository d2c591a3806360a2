#include "Game/ScrewBehavior.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Game/StageLoader.h"
#include "Game/LevelController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/GameObject.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardFeedback.h"
#include "Game/BoardLayers.h"
#include "Game/GameController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewAnimator.h"
#include "Game/StageHoleIndex.h"
#include "Engine/StaticReset.h"

namespace Velmora {

namespace {
// Leaves z out, so a screw and a hole at the same spot match even when they sit at different
// depths.
float DistanceXY(Kiln::Vector3 a, Kiln::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

ScrewBehavior* ScrewBehavior::selectedScrew = nullptr;

void ScrewBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::Screw);
  visuals = GetTransform().Find("Visuals");
  if (visuals == nullptr) visuals = &GetTransform();
  if (Kiln::Transform* shadow = GetTransform().Find("Visuals/Shadow")) {
    shadowSpriteRenderer = shadow->GetGameObject().GetComponent<Kiln::ShapeRenderer>();
  }
  animator = GetGameObject().GetComponentInChildren<ScrewAnimator>(true);
  if (animator != nullptr) {
    ScrewAnimCallbackHandler* handler = animator->GetComponent<ScrewAnimCallbackHandler>();
    if (handler == nullptr) handler = animator->GetGameObject().AddComponent<ScrewAnimCallbackHandler>();
    handler->behavior = this;
    animator->SetEndEvent([handler] { handler->OnUnscrewPUAnimEnded(); });
  }
  // The picture's rest position: the shake swings around it, the glide ends at it and Discard
  // returns to it.
  cachedVisualsLocalPos = visuals->LocalPosition();
  screwCollider = GetComponent<Kiln::CircleCollider2D>();
  // Stays off until EnableCollider is called; Discard switches it off again for the next use.
  if (screwCollider != nullptr) screwCollider->SetEnabled(false);
}

void ScrewBehavior::OnDestroy() {
  moveTweenCase.Kill();
  // Without this the static pointer would outlive the screw it points to.
  if (selectedScrew == this) selectedScrew = nullptr;
}

void ScrewBehavior::Init(StageHoleIndex& holes) {
  const GameData& settings = GameController::Data();
  isHighlighted = false;
  unscrewed.Clear();
  selected.Clear();
  deselected.Clear();
  if (shadowSpriteRenderer != nullptr) {
    shadowSpriteRenderer->SetColor(settings.screwShadowColor);
    shadowSpriteRenderer->GetTransform().SetLocalScale({1, 1, 1});
  }
  highlightBreathingState = 0.0f;

  const Kiln::Vector3 here = GetTransform().Position();
  if (BaseHoleBehavior* hole = holes.FirstBaseHoleNear(here, HoleSnapDistance)) {
    hole->SetActive(true);
    connectedHoles.push_back(hole);
  }
  std::vector<PlankHoleBehavior*> plankHoles;
  holes.PlankHolesNear(here, HoleSnapDistance, plankHoles);
  for (PlankHoleBehavior* hole : plankHoles) {
    connectedHoles.push_back(hole);
    PlankBehavior* plank = hole->Plank();
    const uint64_t before = plank != nullptr ? plank->GetTransform().Revision() : 0;
    hole->ActivateJoint(screwCollider, here);
    // A plank hanging on one screw turns to meet this one; later screws find its holes where they are now.
    if (plank != nullptr && plank->GetTransform().Revision() != before) holes.PlankMoved(*plank);
  }
}

void ScrewBehavior::Init(const std::vector<BaseHoleBehavior*>& baseHoles, const std::vector<PlankBehavior*>& planks) {
  StageHoleIndex holes(baseHoles, planks);
  Init(holes);
}

void ScrewBehavior::EnableCollider() {
  if (screwCollider != nullptr) screwCollider->SetEnabled(true);
}

void ScrewBehavior::OnObjectClicked(Kiln::Vector3) {
  // A tap would replace the removal's animation with the lift-out one and its end event would never come:
  // the power-up spent, the screw still there.
  if (IsMoving() || isBeingRemoved) return;
  if (selectedScrew == this) {
    Deselect();
  } else {
    Select();
  }
}

Kiln::Vector3 ScrewBehavior::Position() const { return GetTransform().Position(); }

bool ScrewBehavior::IsMoving() const { return moveTweenCase.IsActive(); }

bool ScrewBehavior::HitsHead(Kiln::Vector3 point) const {
  return DistanceXY(point, GetTransform().Position()) <= clickRadius;
}

void ScrewBehavior::Select() {
  // The previous screw must be deselected before the assignment below: Deselect sets selectedScrew
  // to nullptr and would wipe the new selection if it ran afterwards.
  if (selectedScrew != nullptr && selectedScrew != this) selectedScrew->Deselect();
  selectedScrew = this;
  if (animator != nullptr) {
    animator->SetFloat("Unscrew Speed Multiplier", GameController::Data().unscrewAnimationSpeedMultiplier);
    animator->SetTrigger("Unscrew");
  }
  BoardFeedback::PlaySound(BoardSound::ScrewPick);
  BoardFeedback::LightHaptic();
  selected.Raise();
}

void ScrewBehavior::Deselect() {
  if (animator != nullptr) {
    animator->SetFloat("Screw In Speed Multiplier", GameController::Data().screwInAnimationSpeedMultiplier);
    animator->SetTrigger("Screw In");
  }
  BoardFeedback::PlaySound(BoardSound::ScrewPlace);
  selectedScrew = nullptr;
  deselected.Raise();
}

// Releases the plank joints and frees the board hole but leaves connectedHoles filled. ChangeHoles
// overwrites the list right after, and Discard still reads it to find the planks that ignore this
// screw's collider.
void ScrewBehavior::Unscrew() {
  for (HoleBehavior* hole : connectedHoles) {
    if (auto* plankHole = dynamic_cast<PlankHoleBehavior*>(hole)) {
      plankHole->DisableJoint(screwCollider, true);
    } else if (auto* baseHole = dynamic_cast<BaseHoleBehavior*>(hole)) {
      baseHole->SetActive(false);
    }
  }
  unscrewed.Raise();
}

namespace {

// A loose plank that came to rest on a screw goes to sleep in the physics world, and a screw that jumps away
// does not wake it: it would hang in the air where the screw was. Every plank of the stage is woken when a
// screw leaves its spot.
void WakeStagePlanks() {
  const StageLoader* loader = LevelController::GetStageLoader();
  if (loader == nullptr) return;
  for (PlankBehavior* plank : loader->Planks()) {
    if (plank->GetGameObject().ActiveInHierarchy() && plank->Body() != nullptr) plank->Body()->WakeUp();
  }
}

}  // namespace

void ScrewBehavior::ChangeHoles(const std::vector<HoleBehavior*>& newHoles) {
  if (newHoles.empty()) return;
  Unscrew();
  connectedHoles = newHoles;
  Kiln::Transform& t = GetTransform();
  const Kiln::Vector3 current = t.Position();
  const Kiln::Vector3 last = newHoles.back()->Position();
  const Kiln::Vector3 target{last.x, last.y, current.z};
  // The picture stays where it was while the screw itself jumps; the glide below brings it over.
  if (shakeSecondsLeft > 0.0f) visuals->SetLocalPosition(cachedVisualsLocalPos);
  visuals->SetLocalPosition(visuals->LocalPosition() - (target - current));
  t.SetPosition(target);
  WakeStagePlanks();
  for (HoleBehavior* hole : newHoles) {
    if (auto* plankHole = dynamic_cast<PlankHoleBehavior*>(hole)) {
      plankHole->ActivateJoint(screwCollider, target);
    } else if (auto* baseHole = dynamic_cast<BaseHoleBehavior*>(hole)) {
      baseHole->SetActive(true);
    }
  }
  BoardFeedback::LightHaptic();
  moveTweenCase.Kill();
  shakeSecondsLeft = 0.0f;
  Kiln::ObjectPtr<ScrewBehavior> self(this);
  moveTweenCase = Brindle::Tween::DoLocalPosition(*visuals, cachedVisualsLocalPos, GameController::Data().screwMovementDuration)
                      .SetEasing(Brindle::Ease::Type::SineInOut)
                      .OnComplete([self] {
                        // Another screw picked during the glide has already screwed this one in (selecting
                        // it deselects this one); its selection stays.
                        ScrewBehavior* screw = self.Get();
                        if (screw != nullptr && selectedScrew == screw) screw->Deselect();
                      });
}

namespace {

// The refusal shake: three swings that die away, small enough to read as "no" rather than as a move.
constexpr float ShakeSeconds = 0.3f;
constexpr float ShakeSwings = 3.0f;
constexpr float ShakeAmplitudeWorldUnits = 0.07f;

}  // namespace

void ScrewBehavior::RefuseMove() {
  BoardFeedback::PlaySound(BoardSound::MoveRefused);
  BoardFeedback::LightHaptic();
  // The sound and haptic answer the tap in any case, but the shake is skipped during a glide
  // because both write the picture's local position.
  if (IsMoving() || visuals == nullptr) return;
  shakeSecondsLeft = ShakeSeconds;
}

void ScrewBehavior::StepShake() {
  if (shakeSecondsLeft <= 0.0f) return;
  // Real time, so a paused or slowed game still answers the tap.
  shakeSecondsLeft = std::max(0.0f, shakeSecondsLeft - Kiln::Time::UnscaledDeltaTime());
  // t runs from 0 to 1 over the shake. After 0.025 s it is 1/12, where the sine peaks at 1 and the
  // offset is 0.07 * 11/12, about 0.064; at t = 1 the fading factor is 0, so the picture ends
  // exactly at rest.
  const float t = 1.0f - shakeSecondsLeft / ShakeSeconds;
  const float offset =
      ShakeAmplitudeWorldUnits * std::sin(t * ShakeSwings * 2.0f * std::numbers::pi_v<float>) * (1.0f - t);
  visuals->SetLocalPosition(cachedVisualsLocalPos + Kiln::Vector3{offset, 0.0f, 0.0f});
}

void ScrewBehavior::UnscrewAndDiscard() {
  isBeingRemoved = true;
  if (animator == nullptr) {
    OnUnscrewPUAnimEnded();
    return;
  }
  animator->SetFloat("Unscrew PU Speed Multiplier", GameController::Data().unscrewPUAnimationSpeedMultiplier);
  animator->SetTrigger("Unscrew PU");
}

void ScrewBehavior::OnUnscrewPUAnimEnded() {
  // The order matters: Unscrew needs connectedHoles, which Discard empties, and the planks are
  // woken last, when the screw is inactive and its collider is off, so nothing is left to rest on.
  Unscrew();
  Discard();
  WakeStagePlanks();
}

void ScrewBehavior::Discard() {
  std::vector<HoleBehavior*> held;
  held.swap(connectedHoles);
  isBeingRemoved = false;
  GetGameObject().SetActive(false);
  moveTweenCase.Kill();
  shakeSecondsLeft = 0.0f;
  visuals->SetLocalPosition(cachedVisualsLocalPos);
  if (animator != nullptr) animator->ResetPose();
  if (screwCollider != nullptr) screwCollider->SetEnabled(false);
  // The planks this screw still goes through ignore its collider; both go back to their pools, and a
  // later stage that hands out the same two must see them collide like any other plank and screw. Done
  // once the collider has left the physics world, so none of its pieces is touched for it (a stage unload
  // discards every screw, and each touched piece lengthens the broad phase's list of moved ones).
  for (HoleBehavior* hole : held) {
    auto* plankHole = dynamic_cast<PlankHoleBehavior*>(hole);
    if (plankHole != nullptr && plankHole->Plank() != nullptr && screwCollider != nullptr) {
      plankHole->Plank()->StopIgnoringCollider(*screwCollider);
    }
  }
}

void ScrewBehavior::Highlight() {
  if (isHighlighted) return;
  // Set before the shadow check, so IsHighlighted reports the right state for a screw without a
  // shadow too.
  isHighlighted = true;
  if (shadowSpriteRenderer == nullptr) return;
  const GameData& settings = GameController::Data();
  shadowSpriteRenderer->SetColor(settings.screwHighlightColor);
  const float k = settings.highlightSizeMultiplier;
  shadowSpriteRenderer->GetTransform().SetLocalScale({k, k, k});
}

void ScrewBehavior::Unhighlight() {
  if (!isHighlighted) return;
  isHighlighted = false;
  highlightBreathingState = 0.0f;
  if (shadowSpriteRenderer == nullptr) return;
  shadowSpriteRenderer->SetColor(GameController::Data().screwShadowColor);
  shadowSpriteRenderer->GetTransform().SetLocalScale({1, 1, 1});
}

void ScrewBehavior::Update() {
  // Runs before the early return below, since a screw that is not highlighted must shake as well.
  StepShake();
  const GameData& settings = GameController::Data();
  if (!isHighlighted || !settings.highlightBreathingEffect || shadowSpriteRenderer == nullptr) return;
  // The state sets the blend: 0 shows the full highlight colour and 1 shows it at alpha 0.5. It
  // follows game time rather than a timer per screw, so highlighted screws pulse together.
  highlightBreathingState = Brindle::Ease::PingPong(Kiln::Time::GameTime() * HighlightPulseSpeed, 1.0f);
  const Kiln::Color full = settings.screwHighlightColor;
  shadowSpriteRenderer->SetColor(full.Lerp(full.WithAlpha(0.5f), highlightBreathingState));
}

void ScrewAnimCallbackHandler::OnUnscrewPUAnimEnded() {
  if (behavior != nullptr) behavior->OnUnscrewPUAnimEnded();
}

KILN_STATIC_RESET("ScrewBehavior", Kiln::ResetScope::Session, &ScrewBehavior::UnloadStatic, [] { return Kiln::ResetStateText(ScrewBehavior::SelectedScrew() != nullptr); })

}  // namespace Velmora
