#pragma once
// The common part of board holes and plank holes: whether a screw is in the hole.

#include "Engine/Component.h"
#include "Game/IClickableObject.h"

namespace Velmora {

class HoleBehavior : public Kiln::Component, public IClickableObject {
 public:
  // True while a screw is in the hole.
  bool IsActive() const { return isActive; }
  // Sets the occupied mark without telling anyone (screws and the hole classes).
  void SetIsActive(bool value) { isActive = value; }
  // Holes ignore plain taps.
  void OnObjectClicked(Kiln::Vector3) override {}
  Kiln::Vector3 Position() const override;
  // Returns the hole to its pool.
  virtual void Discard() {}

 protected:
  bool isActive = false;
};

}  // namespace Velmora
