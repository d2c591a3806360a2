/*
 * Draws small scenes on a 200 by 100 headless renderer and probes single pixels, covering shapes,
 * masks, clipping, blending, sprites, PNG output and extreme coordinates. The fixture opens a
 * frame before a test starts; the test adds draw calls, takes a copy with Grab and then asks Is
 * about places in that copy. A windowed renderer is tried as well, without the fixture's own. The
 * camera tests at the end draw nothing and check the mapping between world and screen by its
 * numbers.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <filesystem>
#include <string>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Texture.h"

namespace Kiln {
namespace {

const Color Background = Color::FromBytes(20, 30, 40);
const Color Red = Color::FromBytes(255, 0, 0);
const Color Blue = Color::FromBytes(0, 0, 255);

class RenderDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer = Renderer::CreateHeadless(200, 100, error);
    // A failure here makes gtest skip the test's body, so the tests can use the renderer without
    // checking it for null.
    ASSERT_NE(renderer, nullptr) << error;
    renderer->BeginFrame(Background);
  }
  // Counts matches in a one-pixel area, so 1 means that this pixel has the colour. It reads the
  // last grabbed image: anything drawn after Grab is not seen.
  bool Is(int x, int y, const Color& c) {
    return image.CountPixels(RectF{static_cast<float>(x), static_cast<float>(y), 1, 1}, c, 2) == 1;
  }
  void Grab() { image = renderer->Capture(); }

  std::unique_ptr<Renderer> renderer;
  FrameImage image;
};

TEST_F(RenderDrawingTest, ShapesCoverTheirInsideAndLeaveTheirOutside) {
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    PointF inside;
    PointF outside;
  };
  const PointF lShape[] = {{10, 10}, {60, 10}, {60, 30}, {30, 30}, {30, 60}, {10, 60}};
  // The probes sit where a wrong shape would show. The rectangle ends at (40, 30), so (39, 29) is
  // its last pixel and (40, 30) the first beyond. The outside point of the circle, at (34, 34),
  // lies within the bounding square but about 21.9 from the centre, past the radius of 20. The
  // point (45, 45) is in the notch of the L.
  const Case cases[] = {
      {"rect", [](Renderer& r) { r.FillRect(RectF{10, 10, 30, 20}, Red); }, {39, 29}, {40, 30}},
      {"circle", [](Renderer& r) { r.FillCircle(PointF{50, 50}, 20, Red); }, {50, 31}, {34, 34}},
      {"ring keeps its centre empty", [](Renderer& r) { r.FillRing(PointF{50, 50}, 20, 10, Red); }, {50, 35},
       {50, 50}},
      {"rounded rect cuts its corners",
       [](Renderer& r) { r.FillRoundedRect(RectF{10, 10, 80, 60}, 20, Red); }, {50, 10}, {11, 11}},
      {"concave polygon leaves its notch empty", [&](Renderer& r) { r.FillPolygon(lShape, Red); }, {15, 55},
       {45, 45}},
      {"thick diagonal line", [](Renderer& r) { r.DrawLine(PointF{10, 10}, PointF{90, 90}, 6, Red); }, {50, 50},
       {50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's shape, which could otherwise satisfy or spoil the next probe.
    renderer->BeginFrame(Background);
    c.draw(*renderer);
    Grab();
    EXPECT_TRUE(Is(static_cast<int>(c.inside.x), static_cast<int>(c.inside.y), Red));
    EXPECT_TRUE(Is(static_cast<int>(c.outside.x), static_cast<int>(c.outside.y), Background));
  }
}

// Coordinates far outside the int range (a stage with a plank at 7e20, a collapsed transform giving infinities
// or NaN) are drawn clipped to the output, never converted to pixels they have no value in.
TEST_F(RenderDrawingTest, HugeInfiniteAndNanCoordinatesAreClippedNotConverted) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    bool coversAll;
  };
  // The first rectangle runs from -7e20 to 7e20 and so covers the output. The infinite one has its
  // right edge at -inf + inf, which is NaN, so no coverage is expected of it. Cases marked false
  // have no pixels checked; they have to get through drawing and capture.
  const Case cases[] = {
      {"rect spanning 7e20", [](Renderer& r) { r.FillRect(RectF{-7e20f, -7e20f, 1.4e21f, 1.4e21f}, Red); }, true},
      {"infinite rect", [&](Renderer& r) { r.FillRect(RectF{-inf, -inf, inf, inf}, Red); }, false},
      {"circle of infinite radius", [&](Renderer& r) { r.FillCircle(PointF{50, 50}, inf, Red); }, false},
      {"circle far away", [](Renderer& r) { r.FillCircle(PointF{7e20f, -7e20f}, 3e20f, Red); }, false},
      {"polygon through NaN", [&](Renderer& r) {
         const PointF points[] = {{10, 10}, {nan, 10}, {60, nan}, {10, 60}};
         r.FillPolygon(points, Red);
       }, false},
      {"rounded rect of NaN size", [&](Renderer& r) { r.FillRoundedRect(RectF{nan, 0, nan, 40}, 5, Red); }, false},
      {"circle under a huge transform", [](Renderer& r) {
         r.SetTransform(ScreenAffine{7e20f, 0, 0, 7e20f, 0, 0});
         r.FillCircle(PointF{0, 0}, 1, Red);
         // The transform stays set on the renderer, so it is cleared before the next case draws.
         r.ClearTransform();
       }, false},
      {"ring under a NaN transform", [&](Renderer& r) {
         r.SetTransform(ScreenAffine{nan, 0, 0, nan, 0, 0});
         r.FillRing(PointF{50, 50}, 20, 10, Red);
         r.ClearTransform();
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer->BeginFrame(Background);
    c.draw(*renderer);
    Grab();
    if (c.coversAll) {
      EXPECT_EQ(image.CountPixels(RectF{0, 0, 200, 100}, Red, 2), 200 * 100);
    }
  }
  // NaN has no nearest pixel and becomes 0. Values too large either way stop at 2^30, half of what
  // an int can hold, while ordinary ones such as -3 pass unchanged.
  EXPECT_EQ(PixelCoordinate(nan), 0);
  EXPECT_EQ(PixelCoordinate(inf), 1 << 30);
  EXPECT_EQ(PixelCoordinate(-7e20f), -(1 << 30));
  EXPECT_EQ(PixelCoordinate(-3.0f), -3);
}

TEST_F(RenderDrawingTest, AlphaBlendsOnlyBelowOneAndZeroDrawsNothing) {
  // Blue lies under the first two red areas. Half red over it gives 0.5 red and 0.5 blue, and zero
  // alpha leaves it as it was. The opaque red lies over the background and has to replace it
  // fully.
  renderer->FillRect(RectF{0, 0, 100, 100}, Blue);
  renderer->FillRect(RectF{0, 0, 50, 100}, Red.WithAlpha(0.5f));
  renderer->FillRect(RectF{50, 0, 50, 100}, Red.WithAlpha(0.0f));
  renderer->FillRect(RectF{100, 0, 100, 100}, Red);
  Grab();
  Color mixed = image.At(10, 10);
  EXPECT_NEAR(mixed.r, 0.5f, 0.02f);
  EXPECT_NEAR(mixed.b, 0.5f, 0.02f);
  EXPECT_TRUE(Is(60, 10, Blue));
  EXPECT_TRUE(Is(150, 10, Red));
}

// A translucent colour over pixels that all differ gives every channel of every pixel the rounded
// straight-alpha "over", whatever its place in a run (runs are blended several pixels at a time).
TEST_F(RenderDrawingTest, TranslucentRunsBlendEveryChannelOfEveryPixelExactly) {
  // Paints 23 columns of different colours. The formulas stay within a byte up to x = 22, where
  // red is 242 and green 96. As 23 is prime, batches of 2, 4, 8 or 16 pixels leave a remainder, so
  // the end of a run is tested too.
  for (int x = 0; x < 23; ++x) {
    renderer->FillRect(RectF{static_cast<float>(x), 0, 1, 4},
                       Color::FromBytes(static_cast<uint8_t>(11 * x), static_cast<uint8_t>(250 - 7 * x),
                                        static_cast<uint8_t>(x * x % 256)));
  }
  const Color over = Color::FromBytes(200, 30, 120, 94);
  renderer->FillRect(RectF{0, 0, 23, 4}, over);
  Grab();
  // Adding 127 before dividing by 255 rounds to the nearest value. Red at x = 0 is 200 * 94 =
  // 18800, or 73.7 after division: this gives 74, where plain integer division would give 73.
  auto expected = [](int source, int dest, int alpha) { return (source * alpha + dest * (255 - alpha) + 127) / 255; };
  for (int x = 0; x < 23; ++x) {
    // Reads row 2 of the four painted rows, at four bytes per pixel in the order red, green, blue,
    // alpha.
    const uint8_t* p = &image.rgba[static_cast<size_t>(2 * image.width + x) * 4];
    EXPECT_EQ(p[0], expected(200, 11 * x, 94)) << "red at " << x;
    EXPECT_EQ(p[1], expected(30, 250 - 7 * x, 94)) << "green at " << x;
    EXPECT_EQ(p[2], expected(120, x * x % 256, 94)) << "blue at " << x;
    EXPECT_EQ(p[3], 255) << "alpha at " << x;
  }
}

TEST_F(RenderDrawingTest, MaskCutsOnlyTheShapeItIsGivenTo) {
  renderer->FillRect(RectF{0, 0, 200, 100}, Blue);  // what lies below
  ScreenShape hole = ScreenShape::Circle(PointF{50, 50}, 15);
  const ScreenShape* masks[] = {&hole};
  renderer->FillShape(ScreenShape::Rect(RectF{20, 20, 60, 60}), Red, masks, MaskMode::CutOut);
  // The circle ends at x 65 and this rectangle starts at 120, so keeping what lies inside the mask
  // leaves nothing to draw.
  renderer->FillShape(ScreenShape::Rect(RectF{120, 20, 60, 60}), Red, masks, MaskMode::KeepInside);
  Grab();
  EXPECT_TRUE(Is(50, 50, Blue));   // the hole shows what was below, not the background
  EXPECT_TRUE(Is(25, 25, Red));    // the rest of the cut shape is drawn
  EXPECT_EQ(image.CountPixels(RectF{120, 20, 60, 60}, Red), 0);  // the mask lies outside this one
}

TEST_F(RenderDrawingTest, ClipLimitsShapesAndTextures) {
  renderer->SetClip(RectF{0, 0, 50, 100});
  renderer->FillRect(RectF{0, 0, 200, 100}, Red);
  // Drawn over the red rectangle with the same size, so blue at x 25 proves that the sprite was
  // drawn, and background at x 100 proves that both calls stopped at the clip edge.
  renderer->DrawRoundedSprite(RectF{0, 0, 200, 100}, 10, Blue);
  renderer->ClearClip();
  Grab();
  EXPECT_TRUE(Is(25, 50, Blue));
  EXPECT_TRUE(Is(100, 50, Background));
}

TEST_F(RenderDrawingTest, RoundedSpriteNineSliceKeepsCornersRoundAtAnySize) {
  // Covers x 10 to 190 and y 10 to 90, so (189, 89) is the last pixel of the bottom right corner.
  // It is about 26 from the centre of that corner's arc, beyond the radius of 20.
  renderer->DrawRoundedSprite(RectF{10, 10, 180, 80}, 20, Red);
  Grab();
  EXPECT_TRUE(Is(11, 11, Background));   // corner outside the radius
  EXPECT_TRUE(Is(100, 50, Red));         // stretched centre
  EXPECT_TRUE(Is(100, 11, Red));         // stretched top edge
  EXPECT_TRUE(Is(189, 89, Background));
}

TEST_F(RenderDrawingTest, TextureSizeMismatchIsRefusedWithAReason) {
  std::string error;
  // A 4 by 4 image needs 64 bytes at four per pixel. With 10 the call returns null and says why in
  // error.
  EXPECT_EQ(Texture::FromRgba(*renderer, 4, 4, std::vector<uint8_t>(10), error), nullptr);
  EXPECT_NE(error.find("does not match"), std::string::npos);
}

TEST_F(RenderDrawingTest, PngCaptureHoldsTheFrame) {
  renderer->FillRect(RectF{0, 0, 100, 100}, Red);
  renderer->EndFrame();
  // The process id in the name keeps test runs at the same time from overwriting each other's
  // file.
  auto path = std::filesystem::temp_directory_path() / ("velmora-render-" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(renderer->SavePng(path.string(), error)) << error;
  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // Gives the bytes a fixed order of red, green, blue, alpha, whatever format the loader chose, so
  // p[0] is red and p[2] is blue.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  // Steps down by pitch rather than width * 4, since SDL may pad its rows. This is pixel (10, 10)
  // in the red half; q below is (150, 10) in the untouched half.
  const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + 10 * rgba->pitch + 10 * 4;
  EXPECT_EQ(rgba->w, 200);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 0);
  const uint8_t* q = static_cast<const uint8_t*>(rgba->pixels) + 10 * rgba->pitch + 150 * 4;
  EXPECT_EQ(q[0], Background.R8());
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);
  // The directory does not exist, so the file cannot be opened, and the failure has to come back
  // as false with a reason.
  EXPECT_FALSE(renderer->SavePng("/nonexistent-dir/x.png", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(RenderDrawingTest, WindowedRendererDrawsWithTheDummyDriver) {
  WindowOptions options;
  options.width = 120;
  options.height = 200;
  std::string error;
  auto windowed = Renderer::CreateWindowed(options, error);
  ASSERT_NE(windowed, nullptr) << error;
  EXPECT_EQ(windowed->Width(), 120);
  windowed->BeginFrame(Background);
  windowed->FillCircle(PointF{60, 100}, 30, Red);
  FrameImage frame = windowed->Capture();
  windowed->EndFrame();
  // The farthest corner of this block is about 7 from the circle's centre, well within the radius
  // of 30, so all 100 pixels have to be red.
  EXPECT_EQ(frame.CountPixels(RectF{55, 95, 10, 10}, Red), 100);
}

TEST(RenderCameraTest, WorldAndScreenMapBothWays) {
  OrthoCamera camera;
  camera.SetViewport(540, 960);
  // The size is half the visible height: 8 units fill 480 pixels, or 60 pixels per unit. Half the
  // width is then 8 * 540 / 960 = 4.5.
  camera.SetSize(8.0f);
  camera.SetPosition(Vector2{1.0f, -2.0f});
  // The point has the camera's x and y, so it lands in the middle of the viewport; its depth of 5
  // must not shift it.
  Vector2 centre = camera.WorldToScreen(Vector3{1.0f, -2.0f, 5.0f});
  EXPECT_FLOAT_EQ(centre.x, 270.0f);
  EXPECT_FLOAT_EQ(centre.y, 480.0f);
  Vector2 top = camera.WorldToScreen(Vector3{1.0f, 6.0f, 0.0f});  // half-height above the centre
  EXPECT_NEAR(top.y, 0.0f, 1e-3f);
  EXPECT_NEAR(camera.HalfWidth(), 4.5f, 1e-5f);
  // The second point lies outside the view, which ends at x -3.5 and y 6, so the mapping has to
  // hold beyond the screen as well.
  for (Vector3 p : {Vector3{0.3f, 0.7f}, Vector3{-4.0f, 9.5f}, Vector3{3.25f, -7.0f}}) {
    Vector3 back = camera.ScreenToWorld(camera.WorldToScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
  }
}

}  // namespace
}  // namespace Kiln

namespace Kiln {
namespace {

// A fitted world area lands inside its screen area, as large as fits and centred, after every viewport
// change; setting the size by hand ends the fit.
TEST(RenderCameraTest, AFittedAreaFillsItsScreenAreaAtEveryViewport) {
  OrthoCamera camera;
  const RectF world{-3.0f, -4.0f, 6.0f, 10.0f};  // centre (0, 1)
  // The screen area is given as a function of the viewport's size, so the camera can work it out
  // again when the size changes. It leaves 100 pixels free at the top and 200 at the bottom.
  camera.SetFit(world, [](int w, int h) { return RectF{0.0f, 100.0f, static_cast<float>(w), static_cast<float>(h) - 300.0f}; });
  // The sizes cover both limits. At 540x960 the area is 540 by 660, which allows 90 pixels per
  // unit across but 66 down, so height decides. At 1080x2400 it is 180 across against 210 down, so
  // width decides.
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 2400}, std::pair{768, 1024}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    camera.SetViewport(w, h);
    const RectF area{0.0f, 100.0f, static_cast<float>(w), static_cast<float>(h) - 300.0f};
    // World y points up and screen y down, so the top left on screen is the world area's low x
    // with its high y.
    const Vector2 topLeft = camera.WorldToScreen(Vector3{world.x, world.y + world.h, 0.0f});
    const Vector2 bottomRight = camera.WorldToScreen(Vector3{world.x + world.w, world.y, 0.0f});
    EXPECT_GE(topLeft.x, area.x - 0.01f);
    EXPECT_GE(topLeft.y, area.y - 0.01f);
    EXPECT_LE(bottomRight.x, area.Right() + 0.01f);
    EXPECT_LE(bottomRight.y, area.Bottom() + 0.01f);
    const bool fillsWidth = std::fabs(bottomRight.x - topLeft.x - area.w) < 0.01f;
    const bool fillsHeight = std::fabs(bottomRight.y - topLeft.y - area.h) < 0.01f;
    // Together with the four bounds above this means as large as fits: nothing sticks out, and at
    // least one direction has no room left.
    EXPECT_TRUE(fillsWidth || fillsHeight);
    EXPECT_NEAR((topLeft.x + bottomRight.x) * 0.5f, area.x + area.w * 0.5f, 0.01f);
    // The area's middle is not the viewport's: at 960 high it is 100 + 330 = 430, not 480, so the
    // camera has to move as well as scale.
    EXPECT_NEAR((topLeft.y + bottomRight.y) * 0.5f, area.y + area.h * 0.5f, 0.01f);
  }
  camera.SetSize(2.0f);
  // A viewport change would work out the fit again if it were still set, so a size that stays at 2
  // shows that it is gone.
  camera.SetViewport(540, 960);
  EXPECT_FALSE(camera.HasFit());
  EXPECT_FLOAT_EQ(camera.Size(), 2.0f);
}

}  // namespace
}  // namespace Kiln
