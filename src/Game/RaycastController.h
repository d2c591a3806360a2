#pragma once
// Turns a tap into exactly one receiver on the board: a screw (select or deselect), a spot the selected screw
// may move to, or the target of an armed power-up. Screws are hit first: a tap on a screw's head reaches that
// screw whatever lies in front of it. Otherwise the clickables under the pointer are listed front to back by
// depth, and a tap on a board hole goes to the front-most object over the hole's inner circle.
// While a power-up is armed the receiver gets the power-up instead of the tap.
// Added by the level controller to its object. Main thread only.

#include <vector>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"

namespace Velmora {

class IClickableObject;

class RaycastController final : public Kiln::Component {
 public:
  // Sets isActive.
  void Init() { isActive = true; }
  // Sets isActive and raises OnInputActivated.
  static void Enable();
  // Clears isActive.
  static void Disable() { isActive = false; }
  // Does nothing.
  static void ResetControl() {}
  static bool IsActive() { return isActive; }
  static Brindle::CallbackList<>& OnInputActivated() { return onInputActivated; }

  // The clickables of every collider in the layer mask that overlaps the circle, in depth order.
  static std::vector<IClickableObject*> HasOverlapCircle2D(Kiln::Vector2 point, float radius, int mask);
  // The clickables of every collider in the layer mask that contains the point, in depth order.
  static std::vector<IClickableObject*> OverlapPoint2D(Kiln::Vector2 point, int mask);
  // Sorts front (smallest z) first by the truncated comparison value (int)((a.z - b.z) * 100); among equal
  // values holes come before other objects, otherwise the order is kept.
  static void SortByDepth(std::vector<IClickableObject*>& list);
  // Resolves one tap at a world point (what Update does for a pointer press that passed the gates).
  static void ProcessTap(Kiln::Vector3 worldPoint);
  // True when every gate lets taps through this frame (a press aside).
  static bool GatesOpen();
  // Clears the static state (in-process restart, tests).
  static void UnloadStatic();

  void Update() override;

 private:
  static void Deliver(IClickableObject& target, Kiln::Vector3 position);
  static bool isActive;
  static Brindle::CallbackList<> onInputActivated;
};

}  // namespace Velmora
