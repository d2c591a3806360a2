/*
 * Runs the UI, tweens and object pool inside a headless app: a test builds objects, installs
 * scripted input or calls the input functions itself, steps frames, then checks state or counts
 * pixels of a captured frame. Canvas units grow upwards from the lower-left corner, while pointer
 * and frame pixels grow downwards from the top, at half the scale. A canvas point (x, y) is
 * therefore pixel (x / 2, 960 - y / 2). EventSystem, UIController, TextInputQueue and Tween are
 * used through static functions, so their state is shared by the objects of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Prefab.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Time.h"
#include "Framework/ObjectPool.h"
#include "Framework/Tween.h"
#include "Framework/TweenScheduler.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/ScrollRect.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TextInputQueue.h"
#include "Framework/UI/UIController.h"
#include "Framework/UI/UIPage.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

// A 540 × 960 headless screen (scale 0.5 against 1080 × 1920) with a main canvas that takes taps.
class UITest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    canvasObject = Kiln::GameObject::Create("Main Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<CanvasScaler>();
    canvasObject->AddComponent<GraphicRaycaster>();
    EventSystem::Init();
  }
  // A child of parent with a rectangle anchored at the lower-left corner: (x, y) and size in canvas units.
  template <class T>
  T* AddBox(Kiln::GameObject& parent, const char* name, Kiln::Vector2 min, Kiln::Vector2 size) {
    Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent.GetTransform());
    auto* rect = RectTransform::Ensure(*object);
    // Both anchors sit on one point, so the size delta is the whole size. With the pivot in the
    // same corner, the anchored position is the box's own lower-left corner.
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition(min);
    rect->SetSizeDelta(size);
    return object->AddComponent<T>();
  }
  // Takes screen pixels, not canvas units. It only replaces the app's input source; the tap
  // happens during the StepFrames calls that follow. A failed ASSERT leaves this helper but not
  // the test that called it.
  void Tap(float x, float y) {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("tap " + std::to_string(x) + " " + std::to_string(y), commands, error))
        << error;
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
  }

  // The canvases drawn on a fresh 540 × 960 black frame.
  Kiln::FrameImage Draw() {
    std::string error;
    // A renderer of its own, so the capture holds just what Canvas::DrawAll puts on the black
    // background.
    auto renderer = Kiln::Renderer::CreateHeadless(540, 960, error);
    renderer->BeginFrame(Kiln::Color::FromBytes(0, 0, 0));
    Canvas::DrawAll(*renderer);
    return renderer->Capture();
  }

  Kiln::GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(UITest, TurnedElementsDrawAndCatchTapsWhereTheyAppear) {
  // A 40 × 400 unit bar (20 × 200 pixels) centred on the screen, turned a quarter: it lies across.
  Kiln::GameObject* holder = Kiln::GameObject::Create("Holder", &canvasObject->GetTransform());
  // The holder's centre is the screen's centre, so turning the holder turns the bar around pixel
  // (270, 480).
  RectTransform::Ensure(*holder)->SetCentered({600, 600});
  holder->GetTransform().SetLocalEulerAngles({0, 0, 90});
  Kiln::GameObject* bar = Kiln::GameObject::Create("Bar", &holder->GetTransform());
  RectTransform::Ensure(*bar)->SetCentered({40, 400});
  auto* image = bar->AddComponent<Image>();
  image->SetColor(Kiln::Color::FromBytes(255, 0, 0));
  const Kiln::Color red = Kiln::Color::FromBytes(255, 0, 0);

  Kiln::FrameImage frame = Draw();
  // Lying across, the bar covers x 170 to 370 and y 470 to 490. The counted area is inset from
  // those edges, and up to 9 pixels may miss.
  EXPECT_GT(frame.CountPixels(Kiln::RectF{180, 472, 180, 16}, red), 180 * 16 - 10) << "across";
  // An upright bar would cover x 260 to 280 and y 380 to 580 and so fill this area; the turned one
  // starts at y 470.
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{260, 380, 20, 80}, red), 0) << "no longer upright";
  // The first point lies only in the turned bar and the second only in the upright one, so a hit
  // test that ignored the rotation would fail both checks.
  EXPECT_EQ(EventSystem::Raycast({200, 480}), image);
  EXPECT_EQ(EventSystem::Raycast({270, 400}), nullptr);

  // A child turned back by its own pivot stands upright again inside the turned parent.
  bar->GetTransform().SetLocalEulerAngles({0, 0, -90});
  frame = Draw();
  // 90 and -90 degrees cancel out: the bar covers x 260 to 280 and y 380 to 580 again, this time
  // counted with an inset.
  EXPECT_GT(frame.CountPixels(Kiln::RectF{262, 390, 16, 180}, red), 16 * 180 - 10);
  EXPECT_EQ(EventSystem::Raycast({270, 400}), image);
}

TEST_F(UITest, CanvasScalesWithTheScreenMatchingHalfway) {
  struct Case { int w, h; float scale; };
  // The scale is the geometric mean of width / 1080 and height / 1920. For 1080 x 1080 that is
  // sqrt(1 * 0.5625) = 0.75, and for 1440 x 1920 it is sqrt(1.3333 * 1), about 1.155.
  for (const Case& c : {Case{540, 960, 0.5f}, Case{1080, 1920, 1.0f}, Case{1080, 1080, std::sqrt(0.5625f)},
                        Case{1440, 1920, std::sqrt(1440.0f / 1080.0f)}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4);
    // Canvas units times the scale must give the pixels back: at 0.75, a 1080 pixel width is 1440
    // units.
    EXPECT_NEAR(canvas->Size().x * c.scale, c.w, 1e-2);
  }
}

TEST_F(UITest, RectTransformPlacesAnchorsOffsetsPivotAndScale) {
  Kiln::GameObject* panel = Kiln::GameObject::Create("Panel", &canvasObject->GetTransform());
  auto* rect = RectTransform::Ensure(*panel);
  rect->SetAnchors({0.1f, 0.35f}, {0.9f, 0.65f});
  // With the anchors apart, the size delta is added to the span between them, so zero means
  // exactly that span.
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  // Canvas is 1080 × 1920 units on a 540 × 960 screen.
  const Kiln::RectF screen = rect->ScreenRect();
  // The anchors span 0.1 to 0.9 of 540 pixels, so x starts at 54 and the width is 432. In height
  // they span 0.3 of 960, which is 288.
  EXPECT_NEAR(screen.x, 54.0f, 1e-3);
  EXPECT_NEAR(screen.w, 432.0f, 1e-3);
  EXPECT_NEAR(screen.y, 960.0f * 0.35f, 1e-3);
  EXPECT_NEAR(screen.h, 288.0f, 1e-3);

  // Offsets move the corners relative to their anchors. A positive minimum and a negative maximum
  // both shrink the rectangle, here by 20 units across and 40 units in height.
  rect->SetOffsetMin({10, 20});
  rect->SetOffsetMax({-10, -20});
  EXPECT_NEAR(rect->Size().x, 864.0f - 20.0f, 1e-3);
  EXPECT_NEAR(rect->Size().y, 576.0f - 40.0f, 1e-3);

  // Scale 2 around the centre pivot: same centre, double size; children scale with it.
  rect->SetOffsetMin({0, 0});
  rect->SetOffsetMax({0, 0});
  panel->GetTransform().SetLocalScale({2, 2, 1});
  auto* child = AddBox<Image>(*panel, "Child", {0, 0}, {100, 100});
  const UIRect scaled = rect->CanvasRect();
  EXPECT_NEAR(scaled.Center().x, 540.0f, 1e-3);
  // The unscaled width is 0.8 * 1080 = 864, and doubled 1728. The left edge moves to 540 - 864 =
  // -324, and the child stays in that corner at twice its 100 units.
  EXPECT_NEAR(scaled.size.x, 1728.0f, 1e-3);
  EXPECT_NEAR(child->Rect().CanvasRect().size.x, 200.0f, 1e-3);
  EXPECT_NEAR(child->Rect().CanvasRect().min.x, scaled.min.x, 1e-3);
}

TEST_F(UITest, TapOnUIIsConsumedAndClicksTheButtonUnderIt) {
  // Lower-left box of 400 × 400 canvas units: pixels (0..200, 760..960) on screen.
  auto* image = AddBox<Image>(*canvasObject, "Button", {0, 0}, {400, 400});
  auto* button = image->GetGameObject().AddComponent<Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });

  struct Case { const char* name; float x, y; bool overUI; int clicks; };
  const Case cases[] = {{"on the button", 100, 900, true, 1}, {"beside it", 400, 900, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts from zero, since the button and its listener are shared by all of them.
    clicks = 0;
    Tap(c.x, c.y);
    StepFrames(1);
    // One frame is enough for the press, so the flags are read here. The click needs the release
    // as well and is checked two frames later.
    EXPECT_EQ(EventSystem::PressConsumedByUI(), c.overUI);
    EXPECT_EQ(EventSystem::IsPointerOverUI(), c.overUI);
    StepFrames(2);
    EXPECT_EQ(clicks, c.clicks);
  }

  // Only the click is switched off; the image stays a raycast target and shows the disabled tint.
  button->SetInteractable(false);
  Tap(100, 900);
  StepFrames(3);
  EXPECT_EQ(clicks, 0) << "a disabled button still blocks the tap but does not click";
  EXPECT_FLOAT_EQ(image->Tint().a, Button::DisabledTintAlpha);
}

TEST_F(UITest, HitTestSkipsWhatDoesNotCatchPresses) {
  auto* below = AddBox<Image>(*canvasObject, "Below", {0, 0}, {400, 400});
  // Covers the same spot and is added after the image, so it would be the one hit if text caught
  // presses.
  auto* label = AddBox<Text>(*canvasObject, "Label", {0, 0}, {400, 400});
  EXPECT_EQ(EventSystem::Raycast({100, 900}), below) << "text is not a raycast target";

  auto* group = below->GetGameObject().AddComponent<CanvasGroup>();
  // The group works on its own object, so the image stops catching presses. The label above it
  // catches none either, which leaves nothing to hit.
  group->blocksRaycasts = false;
  EXPECT_EQ(EventSystem::Raycast({100, 900}), nullptr);
  group->blocksRaycasts = true;

  // A higher canvas over the same spot wins; a disabled one is ignored; one without a raycaster is display only.
  Kiln::GameObject* top = Kiln::GameObject::Create("Top");
  auto* topCanvas = top->AddComponent<Canvas>();
  topCanvas->sortingOrder = 10;
  // The same scaling as the main canvas makes the cover's 400 units land on the same pixels as the
  // box below.
  top->AddComponent<CanvasScaler>();
  auto* cover = AddBox<Image>(*top, "Cover", {0, 0}, {400, 400});
  EXPECT_EQ(EventSystem::Raycast({100, 900}), below);
  top->AddComponent<GraphicRaycaster>();
  EXPECT_EQ(EventSystem::Raycast({100, 900}), cover);
  topCanvas->SetEnabled(false);
  EXPECT_EQ(EventSystem::Raycast({100, 900}), below);
  (void)label;
}

// A page that reports its animations at once and counts them.
class CountingPage final : public UIPage {
 public:
  // Calls to Init so far; the page test expects UIController::Init to make exactly one.
  int inits = 0;
  void Init() override { ++inits; }
};
// A popup without animation: showing and hiding report to the controller within the same call, so
// a test can check the result without stepping frames. Each report goes out twice, once for the
// popup and once for the page, because the controller tracks open popups separately from displayed
// pages.
class PopupPage final : public UIPage {
 public:
  void PlayShowAnimation() override {
    UIController::OnPopupWindowOpened(this);
    UIController::OnPageOpened(this);
  }
  void PlayHideAnimation() override {
    UIController::OnPopupWindowClosed(this);
    UIController::OnPageClosed(this);
  }
};

TEST_F(UITest, AScrollViewClipsItsContentAndMovesItByDragOrWheelWithoutClicking) {
  // The view: pixels (0..540, 160..560). Its content is twice as tall: red over blue, each a button; the blue
  // half starts below the view.
  auto* view = AddBox<ScrollRect>(*canvasObject, "View", {0, 800}, {1080, 800});
  Kiln::GameObject* content = Kiln::GameObject::Create("Content", &view->GetTransform());
  auto* contentRect = RectTransform::Ensure(*content);
  // Anchored along the view's top edge with the pivot at its own top, the content starts flush
  // with the top of the view. A width delta of 0 keeps it as wide as the view.
  contentRect->SetAnchors({0, 1}, {1, 1});
  contentRect->SetPivot({0.5f, 1});
  contentRect->SetSizeDelta({0, 1600});
  view->content = contentRect;
  const Kiln::Color red = Kiln::Color::FromBytes(255, 0, 0), blue = Kiln::Color::FromBytes(0, 0, 255);
  int clicks[2] = {0, 0};
  Image* halves[2] = {AddBox<Image>(*content, "Red", {0, 800}, {1080, 800}), AddBox<Image>(*content, "Blue", {0, 0}, {1080, 800})};
  for (int i = 0; i < 2; ++i) {
    halves[i]->SetColor(i == 0 ? red : blue);
    // The index is captured by value because the loop variable is gone when a click arrives; the
    // counters are captured by reference.
    halves[i]->GetGameObject().AddComponent<Button>()->AddListener([&clicks, i] { ++clicks[i]; });
  }
  StepFrames(1);
  // The content's 1600 units less the view's 800 leave 800 to scroll.
  EXPECT_FLOAT_EQ(view->MaxOffset(), 800.0f);

  Kiln::FrameImage frame = Draw();
  EXPECT_GT(frame.CountPixels(Kiln::RectF{0, 160, 540, 400}, red), 540 * 400 - 20);
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{0, 0, 540, 960}, blue), 0) << "drawn outside the view";
  // Unclipped, the blue half would lie at y 560 to 960 and catch this point.
  EXPECT_EQ(EventSystem::Raycast({270, 700}), nullptr) << "hit outside the view";

  // A finger drags 200 pixels up, starting on the red button: the content follows (and runs on a little
  // after the release), the button is not clicked.
  std::string script = "press 270 500\n";
  // Ten moves of 20 pixels, one per frame, take the pointer from 500 to 300. Moving in small steps
  // gives the view a speed to carry on with after the release.
  for (int y = 480; y >= 300; y -= 20) script += "wait 1\nmove 270 " + std::to_string(y) + "\n";
  script += "wait 1\nrelease 270 300\n";
  std::vector<Kiln::ScriptedInputSource::Command> commands;
  std::string error;
  ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse(script, commands, error)) << error;
  GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
  // The press, ten moves and the release take twelve frames; one more follows.
  StepFrames(13);
  EXPECT_FALSE(view->IsDragging());
  // 200 pixels at scale 0.5 are 400 units. One unit of slack is left for rounding.
  EXPECT_GE(view->ScrollOffset(), 399.0f);
  const float released = view->ScrollOffset();
  StepFrames(120);
  EXPECT_GT(view->ScrollOffset(), released);
  EXPECT_LE(view->ScrollOffset(), 800.0f);
  EXPECT_EQ(view->Velocity(), 0.0f) << "the fling comes to rest";
  EXPECT_EQ(clicks[0], 0);

  frame = Draw();
  // The content's top is at 160 minus half the offset, and the red half is 400 pixels tall, so
  // blue begins at 560 minus half the offset. At offset 500 that is 310.
  const float blueTop = 560.0f - view->ScrollOffset() * 0.5f;
  EXPECT_GT(frame.CountPixels(Kiln::RectF{0, blueTop + 2, 540, 560 - blueTop - 4}, blue), 0);
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{0, 562, 540, 398}, blue), 0) << "drawn below the view";
  // A tap that does not move still clicks what is in view.
  Tap(270, 540);
  StepFrames(3);
  // At this offset blue begins above y 361, so the tap at 540 lands on the blue button. The
  // earlier drag must not stop a later press from clicking.
  EXPECT_EQ(clicks[1], 1);

  // The mouse wheel over the view: a notch away from the player scrolls up, towards the top; beside the view
  // it does nothing.
  view->SetScrollOffset(400.0f);
  ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("move 270 300\nwheel 1\nwait 1\nmove 270 700\nwheel 1\nwait 1", commands, error));
  GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
  // The script's first frame holds the move into the view and its notch. The second moves to y
  // 700, below the view's edge at 560, before its notch.
  StepFrames(1);
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 400.0f - view->wheelStep);
  StepFrames(1);
  EXPECT_FLOAT_EQ(view->ScrollOffset(), 400.0f - view->wheelStep);

  // Dragged far past its start, the content stops at offset 0.
  view->SetScrollOffset(100.0f);
  ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("press 270 200\nwait 1\nmove 270 400\nwait 1\nmove 270 900\nwait 1\nrelease 270 900", commands, error));
  GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
  // The 200 pixels down to y 400 are worth 400 units, more than the 100 left above, so the content
  // is already held at the start before the pointer leaves the view.
  StepFrames(30);
  EXPECT_EQ(view->ScrollOffset(), 0.0f);
}

TEST_F(UITest, PageControllerShowsHidesAndTracksPopups) {
  canvasObject->AddComponent<UIController>();
  // The tag is a null pointer that is never read; it only carries the page type into the generic
  // lambda. The canvas is added along with the page because showing and hiding switch that canvas
  // on and off.
  auto makePage = [&](const char* name, auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    Kiln::GameObject* object = Kiln::GameObject::Create(name, &canvasObject->GetTransform());
    RectTransform::Ensure(*object)->Stretch();
    object->AddComponent<Canvas>();
    return object->AddComponent<T>();
  };
  auto* menu = makePage("Menu", static_cast<CountingPage*>(nullptr));
  auto* pause = makePage("Pause", static_cast<PopupPage*>(nullptr));
  std::vector<std::string> events;
  UIController::PageOpened().Add([&](UIPage* p) { events.push_back("open " + p->GetGameObject().Name()); });
  UIController::PageClosed().Add([&](UIPage* p) { events.push_back("close " + p->GetGameObject().Name()); });
  // Called once the pages exist: it initialises them and leaves their canvases off until they are
  // shown.
  UIController::Init();
  EXPECT_EQ(menu->inits, 1);
  EXPECT_FALSE(menu->GetCanvas()->Enabled());

  UIController::ShowPage<CountingPage>();
  UIController::ShowPage<CountingPage>();  // already displayed: nothing
  EXPECT_TRUE(UIController::IsDisplayed<CountingPage>());
  EXPECT_FALSE(UIController::IsPopupOpened());
  UIController::ShowPage(pause);
  EXPECT_TRUE(UIController::IsPopupOpened());
  int closedCallbacks = 0;
  UIController::HidePage<PopupPage>([&] { ++closedCallbacks; });
  UIController::HidePage<PopupPage>([&] { ++closedCallbacks; });  // not displayed: no callback
  EXPECT_FALSE(UIController::IsPopupOpened());
  EXPECT_EQ(closedCallbacks, 1);
  EXPECT_FALSE(pause->GetCanvas()->Enabled());
  // The second ShowPage adds no event, and opening the popup does not close the menu beneath it.
  EXPECT_EQ(events, (std::vector<std::string>{"open Menu", "open Pause", "close Pause"}));

  // Reports the menu as a popup without any ShowPage or hide, so ResetPages itself has to clear
  // the open popups along with the displayed pages.
  UIController::OnPopupWindowOpened(menu);
  UIController::ResetPages();
  EXPECT_FALSE(UIController::IsPopupOpened());
  EXPECT_FALSE(UIController::IsDisplayed<CountingPage>());
}

TEST_F(UITest, AFreedPageLeavesThePageListAndTheOpenPopups) {
  canvasObject->AddComponent<UIController>();
  Kiln::GameObject* object = Kiln::GameObject::Create("Pause", &canvasObject->GetTransform());
  RectTransform::Ensure(*object)->Stretch();
  object->AddComponent<Canvas>();
  auto* pause = object->AddComponent<PopupPage>();
  UIController::Init();
  UIController::ShowPage(pause);
  ASSERT_TRUE(UIController::IsPopupOpened());

  Kiln::Destroy(object);
  // Destroy takes effect at the end of the frame, so the page leaves the lists only after a step.
  StepFrames(1);
  EXPECT_TRUE(UIController::Pages().empty());
  EXPECT_EQ(UIController::GetPage<PopupPage>(), nullptr);
  EXPECT_FALSE(UIController::IsPopupOpened()) << "a freed popup page must not block the board for good";
  UIController::ResetPages();  // walks the pages: must not touch the freed one
}

TEST_F(UITest, ButtonShowsPressedTintOnlyWhileHeldOverIt) {
  auto* image = AddBox<Image>(*canvasObject, "Button", {0, 0}, {400, 400});
  auto* button = image->GetGameObject().AddComponent<Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  // The pointer step driven by hand, one input frame at a time.
  enum class Act { Press, Move, Release };
  struct Step { const char* name; Act act; Kiln::Vector2 at; float tintGrey; int clicks; };
  // Dragging off takes the tint away but does not end the press: coming back restores it, and the
  // release there still clicks. The click count changes at the release, not at the press.
  const Step steps[] = {{"held on it", Act::Press, {100, 900}, Button::PressedTintGrey, 0},
                        {"dragged off", Act::Move, {400, 900}, 1.0f, 0},
                        {"back on it", Act::Move, {100, 900}, Button::PressedTintGrey, 0},
                        {"released on it", Act::Release, {100, 900}, 1.0f, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The order matters: BeginFrame opens a new input frame, the event is recorded in it, and
    // ProcessPointer then acts on it. No app frame runs in between.
    Kiln::Input::BeginFrame();
    if (step.act == Act::Press) Kiln::Input::PointerDown(step.at);
    if (step.act == Act::Move) Kiln::Input::PointerMove(step.at);
    if (step.act == Act::Release) Kiln::Input::PointerUp(step.at);
    EventSystem::ProcessPointer();
    EXPECT_FLOAT_EQ(image->Tint().r, step.tintGrey);
    // Alpha stays at 1 throughout, as the pressed tint is grey only; a lower alpha belongs to the
    // disabled state.
    EXPECT_FLOAT_EQ(image->Tint().a, 1.0f);
    EXPECT_EQ(clicks, step.clicks);
  }
}

TEST_F(UITest, InputFieldTypesWithinItsLimitAndKeepsFocus) {
  auto* background = AddBox<Image>(*canvasObject, "Input", {0, 0}, {400, 100});
  auto* field = background->GetGameObject().AddComponent<InputField>();
  auto* label = AddBox<Text>(background->GetGameObject(), "Text", {0, 0}, {400, 100});
  field->SetTextComponent(label);
  // The limit counts UTF-16 units, not bytes or visible characters.
  field->characterLimit = 5;
  std::vector<std::string> changes;
  field->AddValueChanged([&](const std::string& t) { changes.push_back(t); });

  Tap(50, 940);
  StepFrames(1);
  EXPECT_TRUE(field->IsFocused());
  EXPECT_TRUE(TextInputQueue::IsKeyboardVisible());
  // The line break is dropped and the limit cuts the rest, giving "abcde"; the backspace leaves
  // "abcd".
  TextInputQueue::PushText("ab\ncdefg");
  TextInputQueue::PushKey(TextInputEvent::Kind::Backspace);
  // 4 + 2 units would exceed 5, and the character is refused whole rather than split. After the
  // next backspace 3 + 2 = 5 fits exactly.
  TextInputQueue::PushText("\xF0\x9F\x98\x80");  // two UTF-16 units: no room in "abcd"
  TextInputQueue::PushKey(TextInputEvent::Kind::Backspace);
  TextInputQueue::PushText("\xF0\x9F\x98\x80");  // fits after "abc"
  StepFrames(1);
  EXPECT_EQ(field->GetText(), "abc\xF0\x9F\x98\x80");
  EXPECT_EQ(label->text, field->GetText());
  // The five queued events are handled in one frame, and listeners hear of the final text alone.
  EXPECT_EQ(changes.size(), 1u) << "one change per frame of typing";

  // Text set from code is cut to the same limit as typed text.
  field->SetText(std::string(200, 'x'));
  EXPECT_EQ(field->GetText(), "xxxxx");
  Tap(500, 100);
  StepFrames(1);
  EXPECT_FALSE(field->IsFocused()) << "a press elsewhere takes the focus away";
  TextInputQueue::PushText("zz");
  StepFrames(1);
  // Without focus the field takes nothing from the queue.
  EXPECT_EQ(field->GetText(), "xxxxx");
}

TEST_F(UITest, TweensRunInGameOrRealTimeFromTheFrameLoop) {
  int gameCalls = 0;
  int realCalls = 0;
  Tween::DelayedCall(0.1f, [&] { ++gameCalls; });
  Tween::DelayedCall(0.1f, [&] { ++realCalls; }, true);
  auto* image = AddBox<Image>(*canvasObject, "Fade", {0, 0}, {10, 10});
  // DoAlpha runs in game time unless told otherwise, so this fade needs the unscaled mode to go on
  // at time scale 0.
  TweenCase fade = Tween::DoAlpha(*image, 0.0f, 0.1f).SetUnscaledMode(true);
  Kiln::Time::SetTimeScale(0.0f);
  StepFrames(10);
  EXPECT_EQ(gameCalls, 0);
  EXPECT_EQ(realCalls, 1);
  EXPECT_FLOAT_EQ(image->GetColor().a, 0.0f);
  Kiln::Time::SetTimeScale(1.0f);
  StepFrames(10);
  // The frozen call was held back, not lost: it runs once game time moves again.
  EXPECT_EQ(gameCalls, 1);

  // A tween of an object that is destroyed stops without completing.
  bool completed = false;
  Tween::DoAnchoredPosition(image->Rect(), {100, 0}, 1.0f).OnComplete([&] { completed = true; });
  Kiln::Destroy(&image->GetGameObject());
  StepFrames(70);
  EXPECT_FALSE(completed);
  // Counts the whole shared scheduler, so the earlier calls and the fade must be finished as well.
  EXPECT_EQ(Tween::Scheduler().ActiveCount(), 0u);
}

TEST_F(UITest, TweenOfADestroyedComponentStopsWhileItsObjectLivesOn) {
  auto* image = AddBox<Image>(*canvasObject, "Fill", {0, 0}, {10, 10});
  struct Case {
    const char* name;
    std::function<TweenCase(Image&)> start;
  };
  const Case cases[] = {
      {"alpha", [](Image& i) { return Tween::DoAlpha(i, 0.0f, 0.1f); }},
      {"colour", [](Image& i) { return Tween::DoColor(i, Kiln::Color{1, 0, 0, 1}, 0.1f); }},
      {"fill", [](Image& i) { return Tween::DoFillAmount(i, 0.0f, 0.1f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A second image on the same object, so that the component can be destroyed while the object
    // stays. A check of the object alone would not notice that the target is gone.
    Image* target = image->GetGameObject().AddComponent<Image>();
    bool completed = false;
    c.start(*target).OnComplete([&] { completed = true; });
    // Lets the tween get under way before its target goes.
    StepFrames(1);
    Kiln::Destroy(target);
    StepFrames(20);
    EXPECT_FALSE(completed) << "the tween must not write into the freed component";
    EXPECT_EQ(Tween::Scheduler().ActiveCount(), 0u);
  }
}

TEST_F(UITest, ObjectPoolReusesInactiveObjectsAndDestroysItsOwn) {
  Kiln::GameObject* container = Kiln::GameObject::Create("Container");
  Kiln::Prefab prefab("Item", [](Kiln::GameObject&) {});
  // Declared outside the block to outlive the pool. Unlike a raw pointer, it reads as null once
  // its object has been freed.
  Kiln::ObjectPtr<Kiln::GameObject> first;
  {
    ObjectPool pool(prefab, &container->GetTransform());
    first = pool.Get();
    Kiln::GameObject* second = pool.Get();
    EXPECT_NE(first.Get(), second);
    EXPECT_EQ(pool.CreatedCount(), 2u);
    first->SetActive(false);
    EXPECT_EQ(pool.Get(), first.Get()) << "the inactive object comes back";
    EXPECT_EQ(pool.CreatedCount(), 2u);
    // Everything handed out becomes inactive and sits under the pool's container.
    pool.ReturnToPoolEverything();
    EXPECT_EQ(pool.ActiveCount(), 0u);
    EXPECT_EQ(first->GetTransform().Parent(), &container->GetTransform());
  }
  StepFrames(1);
  EXPECT_FALSE(first) << "destroying the pool destroys its objects";
}

// The pool hands out the first inactive object in creation order however objects were returned, skips
// objects others destroyed, and keeps that order when it drops their slots (past 64 objects).
TEST_F(UITest, ObjectPoolHandsOutTheFirstInactiveObjectInCreationOrder) {
  Kiln::Prefab prefab("Item", [](Kiln::GameObject&) {});
  ObjectPool pool(prefab);
  std::vector<Kiln::GameObject*> made;
  for (int i = 0; i < 100; ++i) made.push_back(pool.Get());
  // Switched off out of order on purpose: a pool that went by the order of return would hand out
  // 70 first.
  for (int i : {70, 3, 41, 5}) made[i]->SetActive(false);
  // Made active again by someone else: it is in use, not free.
  made[3]->SetActive(true);
  EXPECT_EQ(pool.Get(), made[5]);
  EXPECT_EQ(pool.Get(), made[41]);
  // Destroyed by others, active or not: gone from the pool, never handed out.
  made[70]->SetActive(true);
  // Every object is active before this loop. It switches off 0 to 59 and destroys the 30 even ones
  // among them, so the odd ones from 1 to 59 are free.
  for (int i = 0; i < 60; ++i) {
    made[i]->SetActive(false);
    if (i % 2 == 0) Kiln::Destroy(made[i]);
  }
  StepFrames(1);
  // 100 - 30 destroyed leaves 70, of which 60 to 99, 40 in all, are active.
  EXPECT_EQ(pool.Count(), 70u);
  EXPECT_EQ(pool.ActiveCount(), 40u);
  EXPECT_EQ(pool.Get(), made[1]);
  EXPECT_EQ(pool.Get(), made[3]);
  // New objects go after the survivors; dropping the destroyed slots keeps the order.
  for (int i = 0; i < 100; ++i) made.push_back(pool.Get());
  // After 1 and 3 were taken, 28 free objects remained. The 100 requests used those first and then
  // created 72, which makes 172. The count covers all objects ever created, the destroyed ones
  // included.
  EXPECT_EQ(pool.CreatedCount(), 100u + 100u - 28u);
  made[59]->SetActive(false);
  made[7]->SetActive(false);
  // Entries 100 to 127 of the list are the 28 reused objects, so 150 is one of the new ones and
  // must come after the survivors 7 and 59.
  made[150]->SetActive(false);
  EXPECT_EQ(pool.Get(), made[7]);
  EXPECT_EQ(pool.Get(), made[59]);
  EXPECT_EQ(pool.Get(), made[150]);
}

// A pool cleared or destroyed before its objects are freed is never called back by them.
TEST_F(UITest, ObjectsOutlivingTheirPoolDoNotCallItBack) {
  Kiln::Prefab prefab("Item", [](Kiln::GameObject&) {});
  // A raw pointer is enough here: the pool's destructor only schedules the freeing, so the object
  // can be used until the frame is stepped.
  Kiln::GameObject* object = nullptr;
  {
    ObjectPool pool(prefab);
    object = pool.Get();
  }
  // Freed at the end of the frame; until then it may still be switched off.
  object->SetActive(false);
  StepFrames(1);
  ObjectPool other(prefab);
  Kiln::GameObject* kept = other.Get();
  // The same rule for a pool that lives on: once cleared, it must ignore the object being switched
  // off and freed.
  other.Clear();
  kept->SetActive(false);
  StepFrames(1);
  EXPECT_EQ(other.Count(), 0u);
}

}  // namespace
}  // namespace Brindle
