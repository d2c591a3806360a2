#include "Framework/UI/CanvasGroup.h"

#include <algorithm>

namespace Brindle {

void CanvasGroup::SetAlpha(float value) { alpha = std::clamp(value, 0.0f, 1.0f); }

}  // namespace Brindle
