#include <gtest/gtest.h>

#include <memory>

#include "Engine/Errors.h"
#include "Engine/Render/Renderer.h"
#include "Engine/GameObject.h"
#include "Engine/Render/TextEngine.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/Screen.h"
#include "Support/TestApp.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Brindle {
namespace {

class ToastRenderTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    std::string error;
    renderer = Kiln::Renderer::CreateHeadless(540, 960, error);
    // CreateHeadless reports failure through a null result and the error text, which is printed
    // here before any test can use the renderer.
    ASSERT_NE(renderer, nullptr) << error;
  }
  void TearDown() override {
    // The app is torn down while the renderer still exists, the reverse of the order in SetUp.
    TestApp::TearDown();
    renderer.reset();
  }
  Kiln::FrameImage Draw() {
    renderer->BeginFrame(Background);
    Canvas::DrawAll(*renderer);
    // Captured after drawing but before EndFrame closes the frame.
    Kiln::FrameImage image = renderer->Capture();
    renderer->EndFrame();
    return image;
  }

  static constexpr Kiln::Color Background{0.2f, 0.4f, 0.8f, 1.0f};
  std::unique_ptr<Kiln::Renderer> renderer;
};

TEST_F(ToastRenderTest, ToastIsDrawnAtItsAnchorWithItsText) {
  Toast::Show("Payment successful");
  // Has to outlast the 0.15 s fade-in, so that the colours are compared at full strength.
  StepFrames(20);
  ASSERT_NE(Toast::Instance(), nullptr);
  ASSERT_EQ(Toast::Instance()->Queue().Visible().size(), 1u);
  const Kiln::FrameImage image = Draw();

  // Canvas 1080 × 1920 at scale 0.5; the centre sits at 55 % of the height: pixel (270, 432).
  const Kiln::RectF middle{200.0f, 420.0f, 140.0f, 24.0f};
  // The background seen through black at 85 % opacity: each channel keeps 15 %, so 0.2 becomes
  // 0.03.
  const Kiln::Color dimmed{0.2f * 0.15f, 0.4f * 0.15f, 0.8f * 0.15f, 1.0f};
  const Kiln::Color white{1.0f, 1.0f, 1.0f, 1.0f};
  // The rectangle holds 140 × 24 = 3360 pixels. Asking for only 1000 leaves room for blended glyph
  // edges that match neither colour.
  EXPECT_GT(image.CountPixels(middle, dimmed, 12) + image.CountPixels(middle, white, 60), 1000)
      << "the dark background covers the middle of the toast";
  EXPECT_GT(image.CountPixels(middle, white, 60), 20) << "its text is drawn in white";
  EXPECT_EQ(image.CountPixelsNot(Kiln::RectF{0, 0, 540, 300}, Background, 4), 0) << "nothing else is drawn";

  // After its hold and fade-out it is gone.
  StepSeconds(2.0);
  EXPECT_TRUE(Toast::Instance()->Queue().Visible().empty());
  EXPECT_EQ(Draw().CountPixelsNot(middle, Background, 4), 0);
}

TEST_F(ToastRenderTest, SafeAreaAndBlankTextsAndMissingFormat) {
  // These checks come first because they need Instance() to be null, and ShowAmount below creates
  // it. The last string holds Unicode spaces outside ASCII.
  for (const char* blank : {"", "   ", "\t\n", "\u00A0\u3000\u2009"}) {
    Toast::Show(blank);
    EXPECT_EQ(Toast::Instance(), nullptr) << "blank text creates nothing: \"" << blank << "\"";
  }
  EXPECT_THROW(Toast::ShowAmount(5, nullptr), Kiln::ArgumentError);

  Toast::ShowAmount(5, [](int64_t a) { return "coin +" + std::to_string(a); });
  StepFrames(2);
  const float before = Toast::Instance()->Queue().Visible()[0]->Center.y;
  // A notch: the top 200 pixels are no longer safe; the toast moves down without a new submission.
  Screen::SetSafeArea(Kiln::RectF{0, 200, 540, 760});
  StepFrames(1);
  // The safe height falls from 1920 to 1520 canvas units, and 55 % of that is 836 instead of 1056.
  EXPECT_LT(Toast::Instance()->Queue().Visible()[0]->Center.y, before);
}

// A short message stays on one line at every screen shape: a toast narrower than its widest is made as wide
// as its text measures, and that must hold the line as it is broken when drawn, whichever way the font's
// pixel size rounds.
TEST_F(ToastRenderTest, AShortMessageKeepsToOneLineAtEveryScreenSize) {
  const struct {
    int w, h;
  } sizes[] = {{540, 960}, {720, 1600}, {1080, 2400}, {768, 1024}, {1536, 2048}, {1000, 1777}};
  for (const auto& size : sizes) {
    Screen::SetSize(size.w, size.h);
    Screen::ResetSafeArea();
    Toast::HideAll();
    for (const char* message : {"Purchase completed", "This gift code is not valid", "Enter a gift code first"}) {
      Toast::Show(message);
      StepFrames(1);
    }
    StepFrames(30);
    int checked = 0;
    for (Text* label : Toast::Instance()->GetGameObject().GetComponentsInChildren<Text>()) {
      if (label->text.empty()) continue;
      const float scale = label->ScaleFactor();
      const float box = label->Rect().ScreenRect().w;
      const float inner = box - (label->marginLeft + label->marginRight) * scale;
      // A toast at its widest (0.8 of the screen) may wrap its text; a narrower one was sized to its line.
      if (box >= 0.8f * static_cast<float>(size.w) - 1.0f) continue;
      EXPECT_EQ(Kiln::TextEngine::LineCount(label->text, label->StyleAt(scale), inner), 1)
          << size.w << "x" << size.h << " \"" << label->text << "\" at " << scale * label->fontSize << " px";
      ++checked;
    }
    EXPECT_GE(checked, 2) << size.w << "x" << size.h;
  }
}

}  // namespace
}  // namespace Brindle
