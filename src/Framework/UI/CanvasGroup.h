#pragma once
// Opacity and input switches for an object and everything below it. Alphas of nested groups multiply.

#include "Engine/Component.h"

namespace Brindle {

class CanvasGroup final : public Kiln::Component {
 public:
  // Opacity of the subtree, 0-1.
  float Alpha() const { return alpha; }
  void SetAlpha(float value);
  // False: nothing in the subtree is hit by pointer presses.
  bool blocksRaycasts = true;
  // False: buttons and inputs in the subtree do not react.
  bool interactable = true;

 private:
  float alpha = 1.0f;
};

}  // namespace Brindle
