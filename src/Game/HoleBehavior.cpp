/*
 * Gives a hole's world position straight from its component's transform.
 */
#include "Game/HoleBehavior.h"

#include "Engine/Transform.h"

namespace Velmora {

Kiln::Vector3 HoleBehavior::Position() const { return GetTransform().Position(); }

}  // namespace Velmora
