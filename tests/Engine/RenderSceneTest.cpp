#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Engine/Render/TextRenderer.h"

namespace Kiln {
namespace {

// The palette entries differ by at least 90 in some channel, far more than the tolerance in Near,
// so one can't pass for another.
const Color Background = Color::FromBytes(0, 0, 0);
const Color Blue = Color::FromBytes(0, 0, 255);
const Color Red = Color::FromBytes(255, 0, 0);
const Color Green = Color::FromBytes(0, 255, 0);
const Color Grey = Color::FromBytes(90, 90, 90);

// A headless app at 540 × 960 with a camera of half-height 5 (96 pixels per world unit).
class RenderSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<App>(AppOptions{});
    render = std::make_unique<RenderSystem>(*app);
    // A fatal failure here makes the test framework skip the test body, which would otherwise use
    // a null renderer in Frame.
    ASSERT_NE(render->GetRenderer(), nullptr);
    render->SetClearColor(Background);
    render->Camera().SetSize(5.0f);
  }
  void TearDown() override {
    // The render system was built on a reference to the app, so it has to go first.
    render.reset();
    app.reset();
  }

  // The position is local to the parent, or a world position when there is no parent. The returned
  // component belongs to the new object, so tests reach the object through it.
  ShapeRenderer* Shape(const char* name, ShapeGeometry shape, Color color, int order, Vector3 position,
                       Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent);
    object->GetTransform().SetLocalPosition(position);
    auto* renderer = object->AddComponent<ShapeRenderer>();
    renderer->SetShape(std::move(shape));
    renderer->SetColor(color);
    renderer->SetSortingOrder(order);
    return renderer;
  }

  // A plank hole as the game builds it: a child with an outline ring one order above the plank and a mask
  // that reaches the plank's own order only.
  void Hole(ShapeRenderer* plank, Vector2 at) {
    // For a plank of order 2 the outline gets order 3 and the mask range runs from 1 to 2. That
    // leaves out a plank at order 0 below and one at order 4 above, which is why planks are spaced
    // two orders apart.
    int order = plank->SortingOrder();
    plank->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    Transform* parent = &plank->GetTransform();
    // The ring's inner radius equals the mask's radius of 0.2, so the outline begins exactly where
    // the cut ends. The small negative z is relative to the plank and puts the ring slightly
    // nearer.
    ShapeRenderer* outline = Shape("outline", ShapeGeometry::Ring(0.3f, 0.2f), Grey, order + 1,
                                   Vector3{at.x, at.y, -0.005f}, parent);
    auto* mask = outline->GetGameObject().AddComponent<SpriteMask>();
    mask->SetShape(ShapeGeometry::Circle(0.2f));
    mask->SetCustomRange(order - 1, order);
  }

  FrameImage Frame() {
    // The step has to come before the capture, because changes made to the scene since the last
    // frame are not in the image yet.
    app->Step();
    return render->GetRenderer()->Capture();
  }
  Color At(const FrameImage& frame, Vector2 world) {
    // At 96 pixels per unit, the point (1.5, 0.4) lies 144 pixels across and 38.4 pixels
    // vertically from the pixel of the world origin. The casts then drop the fraction, so sampled
    // points should keep more than a pixel away from an edge.
    Vector2 p = render->Camera().WorldToScreen(Vector3{world.x, world.y, 0});
    return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  static bool Near(const Color& a, const Color& b) {
    // Allows a rounding difference of 2 in each channel. Alpha is not compared.
    return std::abs(a.R8() - b.R8()) <= 2 && std::abs(a.G8() - b.G8()) <= 2 && std::abs(a.B8() - b.B8()) <= 2;
  }

  std::unique_ptr<App> app;
  std::unique_ptr<RenderSystem> render;
};

TEST_F(RenderSceneTest, PlankHoleCutsItsOwnPlankOnly) {
  ShapeRenderer* lower = Shape("lower", ShapeGeometry::Box(Vector2{4, 1}), Blue, 0, Vector3{0, 0, -0.01f});
  ShapeRenderer* upper = Shape("upper", ShapeGeometry::Box(Vector2{1, 4}), Red, 2, Vector3{0, 0, -0.02f});
  // Covers x from 0.1 to 0.3 and y from 0.15 to 0.35, which is only the right part of the upper
  // plank's hole. The left part stays open, so one hole can show both the plank beneath and the
  // plank above.
  Shape("above", ShapeGeometry::Box(Vector2{0.2f, 0.2f}), Green, 4, Vector3{0.2f, 0.25f, -0.03f});
  Hole(upper, Vector2{0, 0.25f});    // over the lower plank
  Hole(lower, Vector2{0, -0.25f});   // under the upper plank
  Hole(lower, Vector2{1.5f, 0});     // over nothing
  FrameImage frame = Frame();

  EXPECT_TRUE(Near(At(frame, {-0.1f, 0.25f}), Blue)) << "the upper plank's hole shows the plank beneath";
  EXPECT_TRUE(Near(At(frame, {0.15f, 0.25f}), Green)) << "a plank above the hole is not cut";
  // This point is 0.25 from the hole's centre, between the ring's radii of 0.2 and 0.3.
  EXPECT_TRUE(Near(At(frame, {-0.25f, 0.25f}), Grey)) << "the hole's outline is not cut";
  EXPECT_TRUE(Near(At(frame, {0, -0.25f}), Red)) << "a lower plank's hole does not cut the plank above";
  EXPECT_TRUE(Near(At(frame, {1.5f, 0}), Background)) << "a hole over nothing shows the background";
  // Still on the lower plank, whose top edge is at 0.5, but 0.4 from the centre of its hole and so
  // beyond the ring.
  EXPECT_TRUE(Near(At(frame, {1.5f, 0.4f}), Blue));
  EXPECT_TRUE(Near(At(frame, {0, 1.5f}), Red));
}

TEST_F(RenderSceneTest, SortingOrderThenDepthDecideWhatIsOnTop) {
  struct Case {
    const char* name;
    int firstOrder;
    float firstZ;
    int secondOrder;
    float secondZ;
    bool firstOnTop;
  };
  const Case cases[] = {
      {"higher order on top although made first", 5, 0, 1, 0, true},
      {"same order: nearer (smaller z) on top", 0, -0.5f, 0, 0.5f, true},
      {"order beats depth", 0, -5, 1, 5, false},
      {"full tie: later enabled on top", 0, 0, 0, 0, false},
  };
  // Both circles have the same size and centre, so the middle pixel shows just the one on top.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRenderer* first = Shape("first", ShapeGeometry::Circle(1), Red, c.firstOrder, Vector3{0, 0, c.firstZ});
    ShapeRenderer* second = Shape("second", ShapeGeometry::Circle(1), Blue, c.secondOrder, Vector3{0, 0, c.secondZ});
    FrameImage frame = Frame();
    EXPECT_TRUE(Near(At(frame, {0, 0}), c.firstOnTop ? Red : Blue));
    Destroy(&first->GetGameObject());
    Destroy(&second->GetGameObject());
    // Gives the app a frame to remove both circles. Left in place, they would compete with the
    // next case's pair at the same spot.
    app->Step();
  }
}

TEST_F(RenderSceneTest, WorldTransformPlacesRotatesAndScalesShapes) {
  ShapeRenderer* bar = Shape("bar", ShapeGeometry::Box(Vector2{4, 0.4f}), Red, 0, Vector3{-1, 2, 0});
  // Turned by 90 degrees the bar covers x from -1.2 to -0.8 and y from 0 to 4. The point (-1, 3.8)
  // is on it only when turned, and (-0.5, 2) only when not turned.
  bar->GetTransform().SetLocalEulerAngles(Vector3{0, 0, 90});
  ShapeRenderer* oval = Shape("oval", ShapeGeometry::Circle(0.5f), Blue, 0, Vector3{1, -2, 0});
  // The radius of 0.5 becomes 1.5 along x and stays 0.5 along y. So 1.3 to the right of the centre
  // is inside, and 0.7 above it is outside.
  oval->GetTransform().SetLocalScale(Vector3{3, 1, 1});
  // The high order would put this circle on top if it were drawn at all, and no other shape covers
  // the origin.
  ShapeRenderer* hidden = Shape("hidden", ShapeGeometry::Circle(0.5f), Green, 9, Vector3{0, 0, 0});
  hidden->GetGameObject().SetActive(false);
  FrameImage frame = Frame();
  EXPECT_TRUE(Near(At(frame, {-1, 3.8f}), Red));        // turned upright
  EXPECT_TRUE(Near(At(frame, {-0.5f, 2}), Background));
  EXPECT_TRUE(Near(At(frame, {2.3f, -2}), Blue));       // stretched along x
  EXPECT_TRUE(Near(At(frame, {1, -1.3f}), Background));
  EXPECT_TRUE(Near(At(frame, {0, 0}), Background));     // inactive objects are not drawn
}

TEST_F(RenderSceneTest, WorldTextAndScreenLayersAreDrawnOverTheWorld) {
  GameObject* label = GameObject::Create("label");
  label->GetTransform().SetLocalPosition(Vector3{0, 3, 0});
  auto* text = label->AddComponent<TextRenderer>();
  text->SetText("Level 12");
  text->SetFontSize(0.5f);
  text->SetColor(Color::FromBytes(255, 255, 255));
  Shape("board", ShapeGeometry::Box(Vector2{2, 2}), Blue, 0, Vector3{0, -3, 1});
  // Screen layers draw in pixels, not world units: this fills a strip of 60 rows across the full
  // width of 540.
  render->AddScreenLayer(0, [](Renderer& r) { r.FillRect(RectF{0, 900, 540, 60}, Green); });
  FrameImage frame = Frame();
  Vector2 centre = render->Camera().WorldToScreen(Vector3{0, 3, 0});
  EXPECT_GT(frame.CountPixelsNot(RectF{centre.x - 150, centre.y - 30, 300, 60}, Background), 100);
  EXPECT_TRUE(Near(At(frame, {0, -3}), Blue));
  // The strip has 32400 pixels, and up to 9 of them may miss the colour.
  EXPECT_GT(frame.CountPixels(RectF{0, 900, 540, 60}, Green), 540 * 60 - 10);
  // Input must convert world points with the camera that draws the scene, or world taps would land
  // beside what is shown.
  EXPECT_EQ(Input::WorldToScreen(), &render->Camera());
}

TEST_F(RenderSceneTest, WorldTextTurnsWithItsObject) {
  GameObject* label = GameObject::Create("label");
  label->GetTransform().SetLocalEulerAngles(Vector3{0, 0, 90});
  auto* text = label->AddComponent<TextRenderer>();
  text->SetText("WWWWWWWW");
  text->SetFontSize(0.5f);
  // In pixels the box is 480 by 96 before the turn, which leaves the 48-pixel text room to stay on
  // one line.
  text->SetBoxSize(Vector2{5, 1});
  text->SetColor(Color::FromBytes(255, 255, 255));
  FrameImage frame = Frame();
  Vector2 centre = render->Camera().WorldToScreen(Vector3{0, 0, 0});
  // Upright the line would run 100+ pixels to each side; turned a quarter it runs up and down instead.
  EXPECT_EQ(frame.CountPixelsNot(RectF{centre.x - 200, centre.y - 20, 140, 40}, Background), 0);
  EXPECT_EQ(frame.CountPixelsNot(RectF{centre.x + 60, centre.y - 20, 140, 40}, Background), 0);
  // Looks from 60 to 160 pixels away from the centre on both vertical sides, so text that merely
  // sat in the middle would not pass.
  EXPECT_GT(frame.CountPixelsNot(RectF{centre.x - 30, centre.y - 160, 60, 100}, Background), 100);
  EXPECT_GT(frame.CountPixelsNot(RectF{centre.x - 30, centre.y + 60, 60, 100}, Background), 100);
}

// Which renderer a mask cuts: the ones its range of sorting orders holds, the one it targets, or every one that
// interacts with masks. Six boxes side by side (sorting orders 0 to 5; the last ignores masks) under three strips
// of mask across all of them.
TEST_F(RenderSceneTest, MasksCutTheRenderersTheirRangeOrTargetReaches) {
  auto column = [](int i) { return 0.9f * (static_cast<float>(i) - 2.5f); };
  std::vector<ShapeRenderer*> boxes;
  for (int i = 0; i < 6; ++i) {
    boxes.push_back(Shape("box", ShapeGeometry::Box(Vector2{0.7f, 2}), Blue, i,
                          Vector3{column(i), 0, -0.01f * static_cast<float>(i)}));
    if (i < 5) boxes.back()->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
  }
  auto strip = [&](float y) {
    GameObject* object = GameObject::Create("strip");
    object->GetTransform().SetLocalPosition({0, y, 0});
    auto* mask = object->AddComponent<SpriteMask>();
    mask->SetShape(ShapeGeometry::Box(Vector2{6, 0.3f}));
    return mask;
  };
  strip(0.5f)->SetCustomRange(1, 3);   // orders 2 and 3
  strip(0.0f)->SetTarget(boxes[1]);    // order 1 only
  strip(-0.5f);                        // every box that interacts
  FrameImage frame = Frame();

  const bool cutAbove[] = {false, false, true, true, false, false};
  const bool cutMiddle[] = {false, true, false, false, false, false};
  const bool cutBelow[] = {true, true, true, true, true, false};
  for (int i = 0; i < 6; ++i) {
    const float x = column(i);
    EXPECT_TRUE(Near(At(frame, {x, 0.5f}), cutAbove[i] ? Background : Blue)) << "ranged strip, box " << i;
    EXPECT_TRUE(Near(At(frame, {x, 0.0f}), cutMiddle[i] ? Background : Blue)) << "targeted strip, box " << i;
    EXPECT_TRUE(Near(At(frame, {x, -0.5f}), cutBelow[i] ? Background : Blue)) << "plain strip, box " << i;
    EXPECT_TRUE(Near(At(frame, {x, 0.8f}), Blue)) << "outside the strips, box " << i;
  }
}

}  // namespace
}  // namespace Kiln
