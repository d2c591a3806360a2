#pragma once
// Clips its object's subtree to the object's drawn rectangle: graphics below it are drawn only inside it, and
// a press outside it does not reach them (see UITree::ClipRect). Masks nest: a graphic is limited to the
// intersection of every mask above it. A disabled mask clips nothing. Unturned rectangles only: the clip is
// the axis-aligned screen rectangle.

#include "Engine/Component.h"

namespace Brindle {

class RectMask final : public Kiln::Component {};

}  // namespace Brindle
