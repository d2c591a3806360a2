#pragma once
// Building blocks of the game's screens: pages with their own canvas, panels, labels, buttons that look
// pressable (a darker lip under a rounded face, the face tinted while pressed), and the icons the screens
// draw inline in text (heart, pause, gear, home, restart, gift, store, close, clock, speaker, note, vibrate, signout,
// shield, document).
// Every element is placed from the layout data (UILayout) by its key. Main thread only.

#include <string>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Kiln {
class GameObject;
class Transform;
}  // namespace Kiln

namespace Brindle {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Velmora {

class UIKit {
 public:
  // Registers the screens' icons with the text engine (idempotent).
  static void RegisterIcons();

  // An empty rectangle placed by key ("" keeps the centre, 100 x 100).
  static Brindle::RectTransform* MakeRect(Kiln::Transform& parent, const std::string& name, const std::string& key);
  // A rectangle stretched over its parent.
  static Brindle::RectTransform* MakeStretched(Kiln::Transform& parent, const std::string& name);
  // A coloured panel (rounded when asked) placed by key; the layout's colour wins over color.
  static Brindle::Image* MakePanel(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                   Kiln::Color color, bool rounded);
  // A full-screen dim that catches taps.
  static Brindle::Image* MakeBackdrop(Kiln::Transform& parent, const std::string& name, Kiln::Color color);
  // A label placed by key, with the layout's font size and colour (fallbacks given).
  static Brindle::Text* MakeLabel(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                  const std::string& text, float fontSize, Kiln::Color color);
  // A button with a caption: face colour from the layout (colorName fallback), a darker lip below.
  // caption is rich text (icons allowed); captionOut receives the caption label when given.
  static Brindle::Button* MakeButton(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                     const std::string& caption, const std::string& colorName,
                                     Brindle::Text** captionOut = nullptr);
  // A round icon button (the caption is one icon).
  static Brindle::Button* MakeIconButton(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                         const std::string& icon, const std::string& colorName);
  // Adds a fade group to an object.
  static Brindle::CanvasGroup* AddGroup(Kiln::GameObject& object);
  // The icon markup for text.
  static std::string Icon(const std::string& name) { return "<sprite name=" + name + ">"; }
  // A darker shade of a colour (the lip under a button face).
  static Kiln::Color Darker(Kiln::Color color, float factor);
};

}  // namespace Velmora

#include <functional>

#include "Engine/Object.h"
#include "Framework/TweenCase.h"

namespace Velmora {

// The scale-in and scale-out of screen elements: in, from nothing past the multiplier back to full size;
// out, a small swell to the multiplier and down to nothing. Works on a transform's scale.
class UIScaleAnimation {
 public:
  UIScaleAnimation() = default;
  explicit UIScaleAnimation(Kiln::GameObject* target) : target(target) {}
  void SetTarget(Kiln::GameObject* value) { target = value; }
  Kiln::GameObject* Target() const { return target.Get(); }
  void Show(float multiplier, float duration, float delay = 0.0f, std::function<void()> onDone = nullptr);
  void Hide(float multiplier, float duration, float delay = 0.0f, std::function<void()> onDone = nullptr);
  // Full size / nothing at once (a running animation stops).
  void ShowImmediately();
  void HideImmediately();
  // Stops a running animation where it is.
  void Kill();

 private:
  void SetScale(float value);
  Kiln::ObjectPtr<Kiln::GameObject> target;
  Brindle::TweenCase tween;
};

}  // namespace Velmora
