#pragma once
// A screw: it stands at one spot and goes through the board hole and the plank holes there, each plank hole
// pinning its plank. The player selects one screw at a time and taps a free spot; the screw moves there,
// releasing the holes it left and pinning the planks at the new spot, while its picture glides over.
// Pooled by the skin manager; placed by the stage loader. Main thread only.

#include <memory>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Framework/CallbackList.h"
#include "Framework/TweenCase.h"
#include "Game/IClickableObject.h"

namespace Kiln {
class CircleCollider2D;
class ShapeRenderer;
class Transform;
}  // namespace Kiln

namespace Velmora {

class BaseHoleBehavior;
class HoleBehavior;
class PlankBehavior;
class ScrewAnimator;
class StageHoleIndex;

class ScrewBehavior final : public Kiln::Component, public IClickableObject {
 public:
  // Holes within this distance (x and y) of a screw lie at its position.
  static constexpr float HoleSnapDistance = 0.1f;
  // Speed of the highlight pulse.
  static constexpr float HighlightPulseSpeed = 1.2f;

  // clickRadius: the head a tap hits (world units).
  explicit ScrewBehavior(float clickRadius) : clickRadius(clickRadius) {}

  // Takes the first board hole within 0.1 and, per plank, its first hole within 0.1, pinning those planks
  // (holes: the stage's, filed once for all its screws).
  void Init(StageHoleIndex& holes);
  // The same over lists filed for this screw alone.
  void Init(const std::vector<BaseHoleBehavior*>& baseHoles, const std::vector<PlankBehavior*>& planks);
  // Switches the physical collider on (0.2 s after the stage was built).
  void EnableCollider();
  // A tap: ignored while the move glide runs; otherwise toggles the selection.
  void OnObjectClicked(Kiln::Vector3 clickPosition) override;
  Kiln::Vector3 Position() const override;
  void Select();
  void Deselect();
  void Highlight();
  void Unhighlight();
  // Moves the screw into newHoles (front to back, ending with the board hole).
  void ChangeHoles(const std::vector<HoleBehavior*>& newHoles);
  // The spot the player chose cannot take the screw: it shakes briefly from side to side and a soft sound
  // says no; it stays selected.
  void RefuseMove();
  // True while the refusal shake plays.
  bool IsShaking() const { return shakeSecondsLeft > 0.0f; }
  // The remove-screw power-up: plays "Unscrew PU"; its end event releases the holes and discards the screw.
  // Taps on the screw are ignored from then on, so the removal always ends.
  void UnscrewAndDiscard();
  // True from UnscrewAndDiscard until the screw is discarded.
  bool IsBeingRemoved() const { return isBeingRemoved; }
  // Back to the pool. Does not free holes.
  void Discard();
  // End event of the "Unscrew PU" clip.
  void OnUnscrewPUAnimEnded();

  // The selected screw, or nullptr.
  static ScrewBehavior* SelectedScrew() { return selectedScrew; }
  // Clears the selection without any animation (in-process restart, tests).
  static void UnloadStatic() { selectedScrew = nullptr; }

  Brindle::CallbackList<>& Unscrewed() { return unscrewed; }
  Brindle::CallbackList<>& Selected() { return selected; }
  Brindle::CallbackList<>& Deselected() { return deselected; }
  const std::vector<HoleBehavior*>& ConnectedHoles() const { return connectedHoles; }
  bool IsHighlighted() const { return isHighlighted; }
  bool IsMoving() const;
  Kiln::CircleCollider2D* Collider() const { return screwCollider; }
  Kiln::ShapeRenderer* Shadow() const { return shadowSpriteRenderer; }
  Kiln::Transform* Visuals() const { return visuals; }
  ScrewAnimator* Animator() const { return animator; }
  float HighlightBreathingState() const { return highlightBreathingState; }
  // True when the world point lies on the screw's head.
  bool HitsHead(Kiln::Vector3 point) const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Unscrew();
  void StepShake();

  float clickRadius;
  Kiln::CircleCollider2D* screwCollider = nullptr;
  Kiln::ShapeRenderer* shadowSpriteRenderer = nullptr;
  Kiln::Transform* visuals = nullptr;
  ScrewAnimator* animator = nullptr;
  std::vector<HoleBehavior*> connectedHoles;
  bool isHighlighted = false;
  bool isBeingRemoved = false;
  Brindle::TweenCase moveTweenCase;
  float highlightBreathingState = 0.0f;
  float shakeSecondsLeft = 0.0f;
  Kiln::Vector3 cachedVisualsLocalPos;
  Brindle::CallbackList<> unscrewed;
  Brindle::CallbackList<> selected;
  Brindle::CallbackList<> deselected;

  static ScrewBehavior* selectedScrew;
};

// Sits on the screw's animated child and passes the "Unscrew PU" end event raised there to its screw.
class ScrewAnimCallbackHandler final : public Kiln::Component {
 public:
  // The screw it reports to.
  ScrewBehavior* behavior = nullptr;
  // Forwards the end event.
  void OnUnscrewPUAnimEnded();
};

}  // namespace Velmora
