#pragma once
// What a tap on the board can reach.

#include "Engine/Vector.h"

namespace Velmora {

class IClickableObject {
 public:
  virtual ~IClickableObject() = default;
  // A tap reached this object at a world position.
  virtual void OnObjectClicked(Kiln::Vector3 clickPosition) = 0;
  // World position of the object's origin; z is its depth (front objects have smaller z).
  virtual Kiln::Vector3 Position() const = 0;
};

}  // namespace Velmora
