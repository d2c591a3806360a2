#include <gtest/gtest.h>

#include <SDL.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Renderer.h"
#include "Engine/Render/ScreenAffine.h"
#include "Engine/Render/Texture.h"

namespace Kiln {
namespace {

constexpr int Width = 200;
constexpr int Height = 200;
// White on black makes a pixel's red channel its coverage, so the drawn image can be compared
// directly with the reference fractions.
const Color Black = Color::FromBytes(0, 0, 0);
const Color White = Color::FromBytes(255, 255, 255);

// Non-zero winding test of one closed outline.
bool InsidePolygon(const std::vector<PointF>& points, float x, float y) {
  int winding = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PointF a = points[i], b = points[(i + 1) % points.size()];
    // The half-open comparison gives a vertex lying exactly at y to one side, so a line passing
    // through it is not counted twice. A horizontal edge never gets in here, which keeps the
    // division below from dividing by zero.
    if ((a.y <= y) != (b.y <= y)) {
      const float cross = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
      // Counts crossings to the right of the point, downward edges as +1 and upward ones as -1. A
      // point outside the outline gets a sum of zero.
      if (cross > x) winding += b.y > a.y ? 1 : -1;
    }
  }
  return winding != 0;
}

// Moves the point to the nearest spot of the rectangle shrunk by the radius and measures the
// distance to it. With radius 0 that spot is the point itself, so this becomes a plain rectangle
// test, as the plate in Scene uses it. The radius must not exceed half of either side, or
// std::clamp gets its bounds in the wrong order.
bool InsideRoundedRect(const RectF& r, float radius, float x, float y) {
  if (x < r.x || x >= r.Right() || y < r.y || y >= r.Bottom()) return false;
  const float cx = std::clamp(x, r.x + radius, r.Right() - radius);
  const float cy = std::clamp(y, r.y + radius, r.Bottom() - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// One shape of the scene: how the renderer draws it and where it truly lies.
struct SceneShape {
  std::function<void(Renderer&)> draw;
  // Takes a point in output pixels, with fractions. It must describe the same outline as draw,
  // since the reference is built from it alone.
  std::function<bool(float, float)> inside;
};

std::vector<SceneShape> Scene() {
  // A turned concave outline, and a triangle reaching past the left and bottom edges of the frame.
  const ScreenAffine turn = ScreenAffine::Rotation(23.0f, PointF{60.0f, 105.0f});
  std::vector<PointF> notched;
  for (PointF p : {PointF{30, 95}, PointF{90, 95}, PointF{90, 115}, PointF{62, 115}, PointF{60, 104}, PointF{58, 115},
                   PointF{30, 115}}) {
    notched.push_back(turn.Apply(p));
  }
  const std::vector<PointF> offEdge{{-40.3f, 60.2f}, {25.7f, 152.4f}, {-12.0f, 170.0f}};
  const PointF circle{40.3f, 35.7f}, ring{110.6f, 38.2f}, hole{168.2f, 104.9f};
  const RectF rounded{140.4f, 10.3f, 52.5f, 50.2f}, plate{122.5f, 82.5f, 70.2f, 45.3f};
  const RectF window{50.3f, 150.6f, 45.2f, 36.1f}, bar{110.7f, 145.2f, 80.4f, 40.3f};
  const PointF lens{80.1f, 170.4f}, pair[] = {PointF{138.4f, 165.3f}, PointF{151.2f, 166.8f}};
  return {
      {[=](Renderer& r) { r.FillCircle(circle, 25.2f, White); },
       [=](float x, float y) { return std::hypot(x - circle.x, y - circle.y) < 25.2f; }},
      {[=](Renderer& r) { r.FillRing(ring, 24.0f, 12.5f, White); },
       [=](float x, float y) {
         const float d = std::hypot(x - ring.x, y - ring.y);
         return d < 24.0f && d >= 12.5f;
       }},
      {[=](Renderer& r) { r.FillPolygon(notched, White); }, [=](float x, float y) { return InsidePolygon(notched, x, y); }},
      {[=](Renderer& r) { r.FillPolygon(offEdge, White); }, [=](float x, float y) { return InsidePolygon(offEdge, x, y); }},
      {[=](Renderer& r) { r.FillRoundedRect(rounded, 14.0f, White); },
       [=](float x, float y) { return InsideRoundedRect(rounded, 14.0f, x, y); }},
      {[=](Renderer& r) {
         const ScreenShape mask = ScreenShape::Circle(hole, 13.3f);
         const ScreenShape* masks[] = {&mask};
         r.FillShape(ScreenShape::Rect(plate), White, masks, MaskMode::CutOut);
       },
       [=](float x, float y) { return InsideRoundedRect(plate, 0.0f, x, y) && std::hypot(x - hole.x, y - hole.y) >= 13.3f; }},
      // A shape kept inside its mask, and one cut by two overlapping masks (their union is removed).
      {[=](Renderer& r) {
         const ScreenShape mask = ScreenShape::Circle(lens, 19.6f);
         const ScreenShape* masks[] = {&mask};
         r.FillShape(ScreenShape::Rect(window), White, masks, MaskMode::KeepInside);
       },
       [=](float x, float y) { return InsideRoundedRect(window, 0.0f, x, y) && std::hypot(x - lens.x, y - lens.y) < 19.6f; }},
      {[=](Renderer& r) {
         const ScreenShape left = ScreenShape::Circle(pair[0], 9.7f), right = ScreenShape::Circle(pair[1], 9.7f);
         const ScreenShape* masks[] = {&left, &right};
         r.FillShape(ScreenShape::Rect(bar), White, masks, MaskMode::CutOut);
       },
       [=](float x, float y) {
         return InsideRoundedRect(bar, 0.0f, x, y) && std::hypot(x - pair[0].x, y - pair[0].y) >= 9.7f &&
                std::hypot(x - pair[1].x, y - pair[1].y) >= 9.7f;
       }},
  };
}

// The fraction of each pixel inside the scene, from 16 × 16 samples per pixel.
std::vector<float> SupersampledReference(const std::vector<SceneShape>& scene) {
  std::vector<float> coverage(static_cast<size_t>(Width) * Height);
  for (int py = 0; py < Height; ++py) {
    for (int px = 0; px < Width; ++px) {
      int hits = 0;
      for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
          // Samples sit at the centres of a 16 by 16 grid: the first is 0.03125 into the pixel and
          // the last 0.96875, so none lies on a pixel border.
          const float x = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 16.0f;
          const float y = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 16.0f;
          for (const SceneShape& shape : scene) {
            if (shape.inside(x, y)) {
              ++hits;
              // A sample counts once however many shapes hold it, so the result is the coverage of
              // their union and cannot pass 1.
              break;
            }
          }
        }
      }
      // Division by 256 is exact in float: 128 hits give 0.5 and 256 give exactly 1. The edge test
      // relies on full and empty pixels being exactly 1 and 0.
      coverage[static_cast<size_t>(py) * Width + px] = static_cast<float>(hits) / 256.0f;
    }
  }
  return coverage;
}

FrameImage Render(Renderer& renderer, const std::vector<SceneShape>& scene) {
  renderer.BeginFrame(Black);
  for (const SceneShape& shape : scene) shape.draw(renderer);
  // Captured while the frame is still open, so the image must already include the calls recorded
  // so far.
  FrameImage image = renderer.Capture();
  renderer.EndFrame();
  return image;
}

TEST(RenderCoverageTest, EdgesMatchASixteenTimesSupersampledReference) {
  std::string error;
  auto renderer = Renderer::CreateHeadless(Width, Height, error);
  ASSERT_NE(renderer, nullptr) << error;
  const std::vector<SceneShape> scene = Scene();
  const FrameImage image = Render(*renderer, scene);
  const std::vector<float> reference = SupersampledReference(scene);

  double edgeError = 0.0;
  int edgePixels = 0;
  float worstElsewhere = 0.0f;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const float expected = reference[static_cast<size_t>(y) * Width + x];
      const float drawn = image.At(x, y).r;
      // A pixel is an edge if either side is partial. A sliver that slips between the samples
      // gives a reference of 0 but a small drawn value, and it belongs to the average error rather
      // than to the strict check.
      const bool edge = (expected > 0.0f && expected < 1.0f) || (drawn > 0.0f && drawn < 1.0f);
      if (edge) {
        edgeError += std::fabs(drawn - expected);
        ++edgePixels;
      } else {
        // Both values are exactly 0 or 1 here, so the difference is either nothing or a whole
        // wrong pixel.
        worstElsewhere = std::max(worstElsewhere, std::fabs(drawn - expected));
      }
    }
  }
  // Stops before the divisions below, which would have no meaning without edge pixels, and catches
  // a scene that was hardly drawn.
  ASSERT_GT(edgePixels, 800) << "the scene has edges to measure";
  EXPECT_LE(edgeError / edgePixels, 1.0 / 16.0) << "mean absolute edge error over " << edgePixels << " pixels";
  // The tighter bound, 0.015625, equals 4 of the 256 samples. The looser one above reports
  // separately when the error is four times as large.
  EXPECT_LE(edgeError / edgePixels, 1.0 / 64.0) << "exact coverage keeps well inside the limit";
  EXPECT_EQ(worstElsewhere, 0.0f) << "inside is full and outside is untouched";
}

// The dummy video driver lets the window open without a display. The final 0 passed to setenv
// keeps a driver that the environment has already chosen.
TEST(RenderCoverageTest, AWindowAndAHeadlessRunDrawTheSamePixels) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  auto headless = Renderer::CreateHeadless(Width, Height, error);
  ASSERT_NE(headless, nullptr) << error;
  WindowOptions options;
  options.width = Width;
  options.height = Height;
  auto windowed = Renderer::CreateWindowed(options, error);
  ASSERT_NE(windowed, nullptr) << error;
  std::vector<SceneShape> scene = Scene();
  // Adds a translucent sprite and text to the plain shapes. The inside function can return false
  // throughout because Render calls draw alone and no reference is made here.
  scene.push_back({[](Renderer& r) {
                     TextStyle style;
                     style.fontSize = 22;
                     r.DrawRoundedSprite(RectF{60, 60, 70, 30}, 12, Color::FromBytes(40, 160, 90, 200));
                     r.DrawText("Velmora", RectF{60, 60, 70, 30}, style);
                   },
                   [](float, float) { return false; }});
  const FrameImage a = Render(*headless, scene);
  const FrameImage b = Render(*windowed, scene);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_TRUE(a.rgba == b.rgba);
}

// A frame whose calls equal the previous frame's is not drawn again; any change, or a frame that does not
// start from a clear (so drawing again would blend twice), is.
TEST(RenderCoverageTest, AStillFrameIsNotDrawnAgainButAnyChangeIs) {
  std::string error;
  auto renderer = Renderer::CreateHeadless(64, 64, error);
  ASSERT_NE(renderer, nullptr) << error;
  auto frame = [&](float x) {
    renderer->BeginFrame(Black);
    renderer->FillCircle(PointF{x, 32}, 10, White);
    renderer->EndFrame();
  };
  frame(20);
  frame(20);
  frame(20);
  EXPECT_EQ(renderer->FramesDrawn(), 1u);
  EXPECT_EQ(renderer->Capture().At(20, 32), White) << "the skipped frame's pixels are the drawn one's";
  // A quarter of a pixel is enough to count as a change. The circle now ends at x 30.25, so the
  // pixel at 44 is still black.
  frame(20.25f);
  EXPECT_EQ(renderer->FramesDrawn(), 2u);
  EXPECT_EQ(renderer->Capture().At(44, 32), Black);
  frame(44);
  EXPECT_EQ(renderer->FramesDrawn(), 3u);
  EXPECT_EQ(renderer->Capture().At(44, 32), White);
  // The circle at 44 reaches left to x 34, so white at 20 would be left over from the earlier
  // frame.
  EXPECT_EQ(renderer->Capture().At(20, 32), Black);

  // Without BeginFrame nothing is cleared, so two equal frames must both be drawn: half white over
  // black gives 0.5, and half white over that gives 0.75.
  for (int i = 0; i < 2; ++i) {
    renderer->FillRect(RectF{0, 0, 8, 8}, White.WithAlpha(0.5f));
    renderer->EndFrame();
  }
  EXPECT_NEAR(renderer->Capture().At(2, 2).r, 0.75f, 0.01f) << "drawn twice over itself";

  renderer->BeginFrame(Black);
  renderer->EndFrame();
  // Read after an empty cleared frame. The next frame is equal to it and would be skipped, so the
  // extra count can come from RedrawNextFrame alone.
  const uint64_t drawn = renderer->FramesDrawn();
  renderer->RedrawNextFrame();
  renderer->BeginFrame(Black);
  renderer->EndFrame();
  EXPECT_EQ(renderer->FramesDrawn(), drawn + 1);
}

// A frame whose first calls equal the last frame's starts from a copy of what they drew: every frame of a
// sequence (the still part kept, grown, changed; a frame read half-drawn; one forced in full) has exactly
// the pixels of the same frame drawn alone on a fresh renderer.
TEST(RenderCoverageTest, AFrameThatChangesAfterItsStillPartHasThePixelsOfOneDrawnAlone) {
  struct Step {
    Color board;      // the first, still part
    int stillCircles;  // more still calls after the board
    float moving;     // x of the part that moves
    bool readHalfway;  // Capture after the still part, before the rest is recorded
    bool redraw;       // RedrawNextFrame before the frame
  };
  const Color wood = Color::FromBytes(150, 100, 60);
  // Frames 0 to 2 move the last part, 3 adds still circles, 5 is read halfway, 6 has fewer
  // circles, 7 changes the board, which is among the first calls, 8 is forced in full, and 9 goes
  // back to wood.
  const std::vector<Step> steps = {
      {wood, 2, 20.0f, false, false}, {wood, 2, 24.5f, false, false}, {wood, 2, 30.25f, false, false},
      {wood, 4, 30.25f, false, false}, {wood, 4, 36.0f, false, false}, {wood, 4, 40.0f, true, false},
      {wood, 1, 44.0f, false, false},  {White, 1, 44.0f, false, false}, {White, 1, 48.0f, false, true},
      {wood, 3, 20.0f, false, false},
  };
  // Takes readHalfway apart from the step so that the lone renderer can draw the same step without
  // the early read.
  auto draw = [](Renderer& r, const Step& step, bool readHalfway) {
    r.BeginFrame(Black);
    r.FillRoundedRect(RectF{4.5f, 4.5f, 90.0f, 60.0f}, 8.0f, step.board);
    const ScreenShape hole = ScreenShape::Circle(PointF{70.3f, 40.2f}, 6.0f);
    const ScreenShape* holes[] = {&hole};
    r.FillShape(ScreenShape::Rect(RectF{50.5f, 20.5f, 40.0f, 40.0f}), Color::FromBytes(40, 90, 200, 200), holes,
                MaskMode::CutOut);
    for (int i = 0; i < step.stillCircles; ++i) {
      r.FillCircle(PointF{12.0f + 9.0f * static_cast<float>(i), 56.0f}, 4.0f, Color::FromBytes(220, 220, 230, 180));
    }
    // The image is dropped. The call matters because it makes the renderer produce pixels before
    // the moving part has been recorded.
    if (readHalfway) (void)r.Capture();
    // The translucent colour exposes mistakes: drawn over its own leftovers or drawn twice, it
    // gives a different pixel, where an opaque one could hide it.
    r.FillShape(ScreenShape::Polygon({{step.moving, 10.0f}, {step.moving + 30.0f, 22.0f}, {step.moving + 5.0f, 50.0f}}),
                Color::FromBytes(240, 200, 30, 230));
    r.FillCircle(PointF{step.moving + 8.0f, 30.0f}, 7.5f, Color::FromBytes(230, 70, 60));
    r.EndFrame();
  };
  std::string error;
  auto renderer = Renderer::CreateHeadless(100, 70, error);
  ASSERT_NE(renderer, nullptr) << error;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    if (steps[i].redraw) renderer->RedrawNextFrame();
    draw(*renderer, steps[i], steps[i].readHalfway);
    // A new renderer has no earlier frame to start from, so its pixels come from this step's calls
    // alone.
    auto alone = Renderer::CreateHeadless(100, 70, error);
    ASSERT_NE(alone, nullptr) << error;
    draw(*alone, steps[i], false);
    EXPECT_EQ(renderer->Capture().rgba, alone->Capture().rgba);
  }
}

// A big frame is drawn in bands on several threads; every kind of call gives the pixels one thread gives,
// in a frame drawn whole and in the next one drawn after its still part.
TEST(RenderCoverageTest, AFrameDrawnInBandsOnSeveralThreadsHasThePixelsOfOneThread) {
  std::vector<uint8_t> checker(16 * 16 * 4);
  for (int i = 0; i < 16 * 16; ++i) {
    // Makes squares of 4 by 4 texels: i = 4 gives 1 + 0, odd, so light; i = 68 is column 4 of row
    // 4 and gives 1 + 1, even, so dark.
    const bool dark = ((i % 16) / 4 + (i / 16) / 4) % 2 == 0;
    checker[static_cast<size_t>(i) * 4] = dark ? 60 : 220;
    // Runs from 0 to 255 over the 256 texels, so no two are equal and reading a wrong one changes
    // the result.
    checker[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(i);
    checker[static_cast<size_t>(i) * 4 + 2] = 90;
    checker[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(dark ? 255 : 160);
  }
  std::string error;
  const std::shared_ptr<Texture> texture = Texture::FromRgba(16, 16, checker, error);
  ASSERT_NE(texture, nullptr) << error;
  // Draws the label and its sprite last, as they alone depend on moved. The calls before them are
  // the still part that a following frame can keep.
  auto draw = [&](Renderer& r, float moved) {
    r.BeginFrame(Color::FromBytes(30, 34, 44));
    const ScreenShape board = ScreenShape::RoundedRect(RectF{20.5f, 15.25f, 440.0f, 330.0f}, 24.0f);
    r.FillShapeTextured(board, *texture, ScreenAffine{3.3f, 0.0f, 0.0f, 3.3f, 20.5f, 15.25f}, Color{1, 0.9f, 0.8f, 1});
    // Six columns and four rows of planks, from (40, 40) to (390, 265), each turned 17 degrees
    // further than the one before, so slanted edges and holes fall over much of the frame's
    // height.
    for (int i = 0; i < 24; ++i) {
      const float x = 40.0f + static_cast<float>(i % 6) * 70.0f, y = 40.0f + static_cast<float>(i / 6) * 75.0f;
      const ScreenShape plank = ScreenShape::Polygon({{x, y}, {x + 90, y + 20}, {x + 80, y + 55}, {x + 45, y + 30}, {x - 8, y + 40}})
                                    .Transformed(ScreenAffine::Rotation(static_cast<float>(i) * 17.0f, PointF{x, y}));
      const ScreenShape hole = ScreenShape::Circle(PointF{x + 40.3f, y + 25.1f}, 9.5f);
      const ScreenShape* holes[] = {&hole};
      r.FillShape(plank, Color::FromBytes(static_cast<uint8_t>(40 + 8 * i), 150, 200, i % 2 ? 230 : 255), holes,
                  i % 3 ? MaskMode::CutOut : MaskMode::KeepInside);
      r.FillShapeMasked(ScreenShape::Ring(PointF{x + 40.3f, y + 25.1f}, 14.0f, 9.5f), Color::FromBytes(20, 20, 20, 200),
                        holes, {});
    }
    r.SetAntiAliasing(false);
    r.FillCircle(PointF{400.2f, 300.7f}, 33.3f, Color::FromBytes(250, 250, 250, 128));
    r.SetAntiAliasing(true);
    r.SetClip(RectF{100.5f, 100.5f, 150.0f, 120.0f});
    r.SetTransform(ScreenAffine::Rotation(30.0f, PointF{170.0f, 160.0f}));
    r.DrawTexture(*texture, nullptr, RectF{120.0f, 120.0f, 100.0f, 80.0f}, Color{1, 1, 1, 0.8f});
    // Transform, clip and anti-aliasing are put back before the moving part, which would otherwise
    // be turned and cut like the texture.
    r.ClearTransform();
    r.ClearClip();
    r.DrawRoundedSprite(RectF{moved, 250.3f, 120.0f, 60.0f}, 18.0f, Color::FromBytes(255, 200, 40, 240));
    TextStyle style;
    style.fontSize = 22.0f;
    r.DrawText("Bands <color=#ffd700>+25</color>", RectF{moved, 180.0f, 200.0f, 40.0f}, style);
    r.EndFrame();
  };
  auto one = Renderer::CreateHeadless(480, 360, error);
  auto several = Renderer::CreateHeadless(480, 360, error);
  ASSERT_NE(one, nullptr) << error;
  ASSERT_NE(several, nullptr) << error;
  one->SetDrawingThreads(1);
  several->SetDrawingThreads(4);
  for (float moved : {30.0f, 30.0f, 71.5f}) {
    SCOPED_TRACE("label at " + std::to_string(moved));
    // The second frame at 30 equals the first and would be skipped, so both are forced to draw in
    // full. The frame at 71.5 is left alone and may start from its still part.
    if (moved == 30.0f) {
      one->RedrawNextFrame();
      several->RedrawNextFrame();
    }
    draw(*one, moved);
    draw(*several, moved);
    EXPECT_EQ(one->Capture().rgba, several->Capture().rgba);
  }
}

// A process forked after the renderer's threads started draws and closes that renderer without them (they
// stayed in the parent) instead of waiting for them for ever. ThreadSanitizer cannot follow threads started
// after a fork of a threaded process, so it skips this.
TEST(RenderCoverageTest, AForkedProcessDrawsWithARendererWhoseThreadsStayedBehind) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "threads after a fork are outside ThreadSanitizer";
#else
  std::string error;
  auto renderer = Renderer::CreateHeadless(540, 960, error);
  ASSERT_NE(renderer, nullptr) << error;
  renderer->SetDrawingThreads(3);
  auto frame = [&](float x) {
    renderer->BeginFrame(Black);
    // Twelve circles from y 40 to 810 spread the work down the tall frame, so it does not all fall
    // near the top.
    for (int i = 0; i < 12; ++i) renderer->FillCircle(PointF{x, 40.0f + 70.0f * static_cast<float>(i)}, 30, White);
    renderer->EndFrame();
  };
  // Drawn before the fork so that the threads are already running when the process is copied.
  frame(100);
  // Text still waiting in a stream would otherwise be copied into the child along with its memory.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a child stuck waiting is killed, and the parent sees it
    // Placed elsewhere than the parent's frame, so it cannot be skipped as equal and has to be
    // drawn in the child.
    frame(300);
    const bool drawn = renderer->Capture().At(300, 40) == White && renderer->Capture().At(100, 40) == Black;
    // Closing the renderer is part of what is checked, so it happens while the alarm still runs.
    // The child then leaves through _exit, without running the parent's exit handlers or going on
    // with the other tests, and reports by its exit code.
    renderer.reset();
    ::_exit(drawn ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by the alarm ends by signal, so this fails with the signal's number instead of
  // the test hanging in waitpid.
  ASSERT_TRUE(WIFEXITED(status)) << "the child did not finish (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's frame is drawn";
  frame(200);
  EXPECT_EQ(renderer->Capture().At(200, 40), White) << "the parent keeps its threads";
#endif
}

// In a window a still frame is not uploaded or presented again, unless the window lost its contents.
TEST(RenderCoverageTest, AStillWindowPresentsAgainOnlyWhenUncovered) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  WindowOptions options;
  options.width = 64;
  options.height = 64;
  std::string error;
  auto renderer = Renderer::CreateWindowed(options, error);
  ASSERT_NE(renderer, nullptr) << error;
  auto frame = [&] {
    renderer->BeginFrame(Black);
    renderer->FillCircle(PointF{32, 32}, 10, White);
    renderer->EndFrame();
  };
  frame();
  frame();
  frame();
  EXPECT_EQ(renderer->FramesDrawn(), 1u);
  EXPECT_EQ(renderer->FramesPresented(), 1u);
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  // The event has to carry this window's id to count as an exposure of this window.
  exposed.window.windowID = SDL_GetWindowID(renderer->Window());
  ASSERT_EQ(SDL_PushEvent(&exposed), 1);
  // SDL shows an event to its watchers during the push. Emptying the queue afterwards means the
  // second present cannot come from reading the event there later.
  SDL_FlushEvent(SDL_WINDOWEVENT);
  frame();
  EXPECT_EQ(renderer->FramesDrawn(), 1u) << "nothing is drawn again";
  EXPECT_EQ(renderer->FramesPresented(), 2u) << "but the window is shown again";
}

}  // namespace
}  // namespace Kiln
