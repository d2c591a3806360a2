#pragma once
// The board's input module: the pointer's screen position ("Point", kept every frame as MousePosition) and
// whether the "Click" action was pressed this frame. A press that lands on UI never counts for the board.

#include "Engine/Component.h"
#include "Engine/Vector.h"

namespace Velmora {

class InputController final : public Kiln::Component {
 public:
  // The action that gives the pointer's screen position.
  static constexpr const char* PointActionName = "Point";
  // The action whose press is a tap.
  static constexpr const char* ClickActionName = "Click";

  // Pointer position in screen pixels, as of this frame.
  static Kiln::Vector2 MousePosition() { return mousePosition; }
  // True in the frame "Click" was pressed on the board (not on UI).
  static bool ClickPressedThisFrame();

  void Update() override;

 private:
  static Kiln::Vector2 mousePosition;
};

}  // namespace Velmora
