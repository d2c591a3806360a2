#pragma once
// The overlay panel built in code when the UI has none: a full-screen black image that catches every tap
// and fades between transparent and opaque in unscaled time.

#include "Engine/Object.h"
#include "Framework/TweenCase.h"
#include "UI/Services/Overlay/OverlayPanel.h"

namespace Brindle {
class Image;
}

namespace Velmora {

class FallbackOverlayPanel final : public OverlayPanel {
 public:
  // Builds the "Overlay Image" child (if not there yet).
  void Init() override;
  // Stops the fade and destroys the panel's canvas object.
  void Clear() override;
  // Fades the image to opaque linearly (stopping a running fade), then runs onCompleted.
  void Show(float durationSeconds, std::function<void()> onCompleted) override;
  // Fades the image to transparent the same way.
  void Hide(float durationSeconds, std::function<void()> onCompleted) override;
  // Enables or disables its canvas.
  void SetState(bool enabled) override;
  // No loading animation.
  void SetLoadingState(bool) override {}

  // The full-screen image (null before Init).
  Brindle::Image* OverlayImage() const { return image.Get(); }

 private:
  void FadeTo(float alpha, float durationSeconds, std::function<void()> onCompleted);

  Kiln::ObjectPtr<Brindle::Image> image;
  Brindle::TweenCase fade;
};

}  // namespace Velmora
