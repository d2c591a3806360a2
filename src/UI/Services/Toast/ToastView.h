#pragma once
// The scene objects of one toast: "Toast" (rectangle, background image, canvas group) with a "Text" child
// stretched over it. Made under the toast root when the pool is empty and reused for the life of the
// overlay; destroyed with it.

#include "Engine/Object.h"
#include "UI/Services/Toast/IToastView.h"

namespace Kiln {
class GameObject;
class Transform;
}

namespace Brindle {

class CanvasGroup;
class Image;
class RectTransform;
class Text;

class ToastView final : public IToastView {
 public:
  // Builds the objects under root (inactive until activated).
  explicit ToastView(Kiln::Transform& root);

  void SetActive(bool active) override;
  void MoveToFront() override;
  void SetAlpha(float alpha) override;
  void SetStyle(const Kiln::Color& background, const Kiln::Color& text, float lineSpacing) override;
  void SetText(const std::string& text) override;
  void ApplyLayout(const ToastViewLayout& layout) override;
  void SetCenter(Kiln::Vector2 center) override;

  // The view's objects (null once destroyed).
  Kiln::GameObject* Object() const { return object.Get(); }
  Image* Background() const { return background.Get(); }
  Text* Label() const { return label.Get(); }
  CanvasGroup* Group() const { return group.Get(); }

 private:
  Kiln::ObjectPtr<Kiln::GameObject> object;
  Kiln::ObjectPtr<RectTransform> rect;
  Kiln::ObjectPtr<Image> background;
  Kiln::ObjectPtr<CanvasGroup> group;
  Kiln::ObjectPtr<Text> label;
};

}  // namespace Brindle
