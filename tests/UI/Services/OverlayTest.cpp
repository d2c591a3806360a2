/*
 * Checks how the full-screen cover is chosen, shown and taken away, both through the static
 * Overlay calls and on the swap panel itself. The fixture builds a UI root on a 540 × 960 screen
 * with a 1080 × 1920 reference, so one pixel is two canvas units. Overlay::Init takes a panel from
 * the root's children or builds the fallback, and Show and Hide then animate that panel while the
 * tests step time and count callbacks. The chosen panel is state shared by the Overlay calls, so a
 * test must call Init before it relies on one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Render/Texture.h"
#include "Engine/Time.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RawImage.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UIController.h"
#include "Support/TestApp.h"
#include "UI/Services/Overlay/FallbackOverlayPanel.h"
#include "UI/Services/Overlay/Overlay.h"
#include "UI/Services/Overlay/SwapOverlayPanel.h"

namespace Velmora {
namespace {

using Brindle::Canvas;
using Brindle::CanvasScaler;
using Brindle::RectTransform;
using Brindle::Screen;
using Brindle::UIController;

// Supplies the root that Overlay::Init works on. SetUp adds no panel, so a test that adds none
// itself gets the fallback.
class OverlayTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    Screen::SetSize(540, 960);
    uiObject = Kiln::GameObject::Create("UI");
    RectTransform::Ensure(*uiObject);
    uiObject->AddComponent<Canvas>();
    auto* scaler = uiObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080.0f, 1920.0f};
    controller = uiObject->AddComponent<UIController>();
  }

  // A swap panel on its own canvas under parent, with a strip and an optional loading object.
  SwapOverlayPanel* AddSwapPanel(Kiln::GameObject& parent, std::vector<OverlayGradient::AlphaKey> alphaKeys) {
    Kiln::GameObject* object = Kiln::GameObject::Create("Swap Overlay", &parent.GetTransform());
    RectTransform::Ensure(*object)->Stretch();
    object->AddComponent<Canvas>();
    Kiln::GameObject* strip = Kiln::GameObject::Create("Strip", &object->GetTransform());
    RectTransform::Ensure(*strip);
    // The image and gradient are filled in before anyone calls Init, because Init sizes and paints
    // the strip from them. The caller starts the panel, either with panel->Init() or through
    // Overlay::Init.
    auto* panel = object->AddComponent<SwapOverlayPanel>();
    panel->image = strip->AddComponent<Brindle::RawImage>();
    panel->gradient.colorKeys = {{Kiln::Color{0.1f, 0.2f, 0.3f, 1.0f}, 0.0f}, {Kiln::Color{0.9f, 0.8f, 0.7f, 1.0f}, 1.0f}};
    panel->gradient.alphaKeys = std::move(alphaKeys);
    return panel;
  }

  Kiln::GameObject* uiObject = nullptr;
  // Sits on uiObject, so the direct children of uiObject are the candidates Overlay::Init looks
  // through.
  UIController* controller = nullptr;
};

// Alpha keys of a strip transparent at both ends and opaque in the middle half.
const std::vector<OverlayGradient::AlphaKey> MiddleBand{{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.0f, 1.0f}};

TEST_F(OverlayTest, WithoutAPanelTheFallbackIsBuiltAndFadesInUnscaledTime) {
  Overlay::Init(controller);
  auto* fallback = dynamic_cast<FallbackOverlayPanel*>(Overlay::Panel());
  ASSERT_NE(fallback, nullptr);
  Kiln::GameObject& object = fallback->GetGameObject();
  EXPECT_EQ(object.Name(), "[TEMP OVERLAY]");
  EXPECT_EQ(object.GetTransform().Parent(), &uiObject->GetTransform());
  EXPECT_EQ(object.Layer(), Overlay::UILayer);
  auto* canvas = object.GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingOrder, 999);
  EXPECT_NE(object.GetComponent<Brindle::GraphicRaycaster>(), nullptr);
  EXPECT_FALSE(canvas->Enabled()) << "Init leaves the panel switched off";
  Brindle::Image* image = fallback->OverlayImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetGameObject().Name(), "Overlay Image");
  EXPECT_TRUE(image->raycastTarget) << "the cover swallows taps";
  EXPECT_EQ(image->GetColor(), (Kiln::Color{0.0f, 0.0f, 0.0f, 0.0f}));

  // Game time stopped: the fade still runs on unscaled time, linearly.
  Kiln::Time::SetTimeScale(0.0f);
  // Counted rather than flagged, so a callback that ran twice would fail the test too.
  int shown = 0;
  Overlay::Show(1.0f, [&] { ++shown; }, true);
  EXPECT_TRUE(canvas->Enabled());
  StepSeconds(0.5);
  // Halfway through a one-second linear fade alpha is 0.5; the tolerance of 0.06 allows for about
  // 0.06 s of frame rounding.
  EXPECT_NEAR(image->GetColor().a, 0.5f, 0.06f);
  EXPECT_EQ(shown, 0);
  StepSeconds(0.6);
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(image->GetColor().a, 1.0f);

  int hidden = 0;
  Overlay::Hide(0.4f, [&] {
    ++hidden;
    EXPECT_FALSE(canvas->Enabled()) << "the panel is off before the caller hears of it";
  });
  // Hide must leave the canvas on while the fade runs; switching it off at once would make the
  // cover vanish instead of fading.
  EXPECT_TRUE(canvas->Enabled());
  StepSeconds(0.5);
  EXPECT_EQ(hidden, 1);
  EXPECT_FLOAT_EQ(image->GetColor().a, 0.0f);
}

TEST_F(OverlayTest, ANewFadeStopsTheRunningOneAndClearDestroysTheFallback) {
  Overlay::Init(controller);
  auto* fallback = dynamic_cast<FallbackOverlayPanel*>(Overlay::Panel());
  ASSERT_NE(fallback, nullptr);
  int shown = 0;
  int hidden = 0;
  Overlay::Show(1.0f, [&] { ++shown; }, false);
  StepSeconds(0.5);
  // The show fade is half done here and would need another 0.5 s. The 1.0 s stepped next outlasts
  // both that remainder and the 0.2 s hide, so a show fade left running would have reported in.
  Overlay::Hide(0.2f, [&] { ++hidden; });
  StepSeconds(1.0);
  EXPECT_EQ(shown, 0) << "the interrupted fade never completes";
  EXPECT_EQ(hidden, 1);
  EXPECT_FLOAT_EQ(fallback->OverlayImage()->GetColor().a, 0.0f);

  Overlay::Clear();
  EXPECT_EQ(Overlay::Panel(), nullptr);
  // The object is looked up only after a frame has passed, so the test doesn't demand that it
  // disappears within Clear itself. The panel pointer, in contrast, must be null at once.
  StepFrames(1);
  EXPECT_EQ(Kiln::GameObject::FindIncludingInactive("[TEMP OVERLAY]"), nullptr);
  // Without a panel a transition still goes on.
  Overlay::Show(0.3f, [&] { ++shown; }, false);
  // No time is stepped, so the callback has to run inside Show. The count was still 0 after the
  // interrupted fade, which makes this call the only source of the 1.
  EXPECT_EQ(shown, 1);
}

TEST_F(OverlayTest, InitTakesTheFirstDirectChildCarryingAPanel) {
  Kiln::GameObject* holder = Kiln::GameObject::Create("Holder", &uiObject->GetTransform());
  RectTransform::Ensure(*holder);
  AddSwapPanel(*holder, MiddleBand);  // a grandchild: not taken
  // A direct child without a panel, placed before the real candidates, shows that the search skips
  // it instead of stopping there.
  Kiln::GameObject* plain = Kiln::GameObject::Create("Plain", &uiObject->GetTransform());
  RectTransform::Ensure(*plain);
  SwapOverlayPanel* first = AddSwapPanel(*uiObject, MiddleBand);
  AddSwapPanel(*uiObject, MiddleBand);

  Overlay::Init(controller);
  EXPECT_EQ(Overlay::Panel(), first);
  EXPECT_EQ(Kiln::GameObject::FindIncludingInactive("[TEMP OVERLAY]"), nullptr);
  EXPECT_FALSE(first->GetComponent<Canvas>()->Enabled());
}

// Sizes are in canvas units. Height is 1920 divided by the opaque share of the strip: a band of
// one half gives 3840, and a strip counted whole gives 1920. Width is 1920 times the screen's
// aspect ratio plus 10: 540 / 960 gives 1080 + 10 = 1090, and a square screen gives 1920 + 10 =
// 1930.
TEST_F(OverlayTest, SwapPanelCoversTheScreenWithTheOpaqueBand) {
  struct Case {
    const char* name;
    int pixelWidth;
    int pixelHeight;
    std::vector<OverlayGradient::AlphaKey> keys;
    Kiln::Vector2 size;
    Kiln::Vector2 center;
  };
  const std::vector<Case> cases = {
      // Portrait: width is the reference width, the opaque half of the strip is the screen's height.
      {"middle band", 540, 960, MiddleBand, {1090.0f, 3840.0f}, {0.0f, 0.0f}},
      // Band in the upper half: the covering position sits lower by a quarter of the strip.
      {"upper band", 540, 960, {{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}}, {1090.0f, 3840.0f}, {0.0f, 960.0f}},
      // No opaque key: the whole strip counts as the band.
      {"no opaque key", 540, 960, {{0.5f, 0.0f}, {0.5f, 1.0f}}, {1090.0f, 1920.0f}, {0.0f, 0.0f}},
      // A tablet keeps the reference height and derives the width.
      {"tablet", 1000, 1000, MiddleBand, {1930.0f, 3840.0f}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen size has to be set before Init, which derives the strip's size from it.
    Screen::SetSize(c.pixelWidth, c.pixelHeight);
    SwapOverlayPanel* panel = AddSwapPanel(*uiObject, c.keys);
    panel->Init();
    EXPECT_NEAR(panel->Size().x, c.size.x, 0.01f);
    EXPECT_NEAR(panel->Size().y, c.size.y, 0.01f);
    EXPECT_NEAR(panel->Center().x, c.center.x, 0.01f);
    EXPECT_NEAR(panel->Center().y, c.center.y, 0.01f);
    RectTransform& rect = panel->image->Rect();
    EXPECT_EQ(rect.SizeDelta(), panel->Size());
    EXPECT_EQ(rect.AnchoredPosition(), (Kiln::Vector2{0.0f, panel->Size().y})) << "parked above the screen";
    // Removes this case's panel and lets a frame pass, so the next case starts with a root that
    // carries no leftover panel.
    Kiln::Destroy(&panel->GetGameObject());
    StepFrames(1);
  }
}

TEST_F(OverlayTest, SwapPanelStripIsPaintedFromTheGradientBottomFirst) {
  SwapOverlayPanel* panel = AddSwapPanel(*uiObject, MiddleBand);
  panel->Init();
  Brindle::RawImage& strip = *panel->image;
  ASSERT_EQ(strip.TextureWidth(), 1);
  // One column is enough because the colour changes only vertically. It also makes the byte offset
  // of a row simply row * 4, four bytes per pixel, which the pixel helper relies on.
  ASSERT_EQ(strip.TextureHeight(), 100);
  // Texture rows run top first, so gradient time 0 is the last row and time 1 the first.
  auto pixel = [&](int row) { return &strip.Pixels()[static_cast<size_t>(row) * 4]; };
  const Kiln::Color bottom = panel->gradient.Evaluate(0.0f);
  const Kiln::Color top = panel->gradient.Evaluate(1.0f);
  // Row r holds gradient time (99 - r) / 99, so row 50 is 49 / 99, about 0.495. That lies between
  // the opaque keys at 0.25 and 0.75, hence the alpha of 255 expected below.
  const Kiln::Color middle = panel->gradient.Evaluate(49.0f / 99.0f);
  EXPECT_EQ(pixel(99)[0], bottom.R8());
  EXPECT_EQ(pixel(99)[3], 0);
  EXPECT_EQ(pixel(0)[0], top.R8());
  EXPECT_EQ(pixel(0)[3], 0);
  EXPECT_EQ(pixel(50)[1], middle.G8());
  EXPECT_EQ(pixel(50)[3], 255) << "the middle of the strip is opaque";
}

TEST_F(OverlayTest, SwapPanelSlidesDownThroughTheScreenAndTogglesLoading) {
  SwapOverlayPanel* panel = AddSwapPanel(*uiObject, MiddleBand);
  Kiln::GameObject* loading = Kiln::GameObject::Create("Loading", &panel->GetTransform());
  // Assigned before Overlay::Init, since the check after it expects Init to have switched the
  // loading object off.
  panel->loadingObject = loading;
  Overlay::Init(controller);
  ASSERT_EQ(Overlay::Panel(), panel);
  EXPECT_FALSE(loading->ActiveSelf());
  RectTransform& rect = panel->image->Rect();
  const float height = panel->Size().y;

  int shown = 0;
  Overlay::Show(1.0f, [&] { ++shown; }, true);
  EXPECT_TRUE(panel->GetComponent<Canvas>()->Enabled());
  EXPECT_TRUE(loading->ActiveSelf());
  StepSeconds(0.5);
  // The strip travels from height down to Center().y, which is 0 for the middle band, so half the
  // time leaves it at 3840 / 2 = 1920. With an off-centre band this midpoint would be different.
  EXPECT_NEAR(rect.AnchoredPosition().y, height / 2.0f, height * 0.05f) << "linear motion";
  StepSeconds(0.6);
  EXPECT_EQ(shown, 1);
  EXPECT_NEAR(rect.AnchoredPosition().y, panel->Center().y, 0.01f);

  int hidden = 0;
  Overlay::Hide(0.5f, [&] { ++hidden; });
  StepSeconds(0.6);
  EXPECT_EQ(hidden, 1);
  // Hiding continues in the same direction, from 0 to -3840, instead of going back up.
  EXPECT_NEAR(rect.AnchoredPosition().y, -height, 0.01f) << "below the screen";
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_FALSE(panel->GetComponent<Canvas>()->Enabled());

  // A new show restarts from above even when the last one is still running.
  Overlay::Show(1.0f, [&] { ++shown; }, false);
  StepSeconds(0.2);
  Overlay::Show(1.0f, [&] { ++shown; }, false);
  // Checked without stepping time: the second Show itself must put the strip back at its starting
  // height.
  EXPECT_NEAR(rect.AnchoredPosition().y, height, 0.01f);
  StepSeconds(1.1);
  // One completion comes from the first show of this test and one from the last. The show
  // interrupted at 0.2 s adds nothing, although its full second has passed by now.
  EXPECT_EQ(shown, 2) << "the stopped motion never completes";
}

}  // namespace
}  // namespace Velmora
