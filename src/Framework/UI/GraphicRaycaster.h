#pragma once
// Marks a canvas as one whose graphics pointer presses can hit (see EventSystem). A canvas without one,
// and without an ancestor canvas that has one, is display only.

#include "Engine/Component.h"

namespace Brindle {

class GraphicRaycaster final : public Kiln::Component {};

}  // namespace Brindle
