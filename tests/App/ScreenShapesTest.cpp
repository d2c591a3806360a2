// The board and the demo's UI at the screen shapes players have, from a 4:3 tablet to a 20:9 phone: the
// board is wholly on screen (inside the safe area when one is set) and fills it, and no two texts overlap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/AppRuntime.h"
#include "App/DemoScene.h"
#include "App/StageRunner.h"
#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Render/Renderer.h"
#include "Engine/StaticReset.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Game/BoardAssets.h"
#include "Game/LevelDatabase.h"

namespace Velmora {
namespace {

struct Size {
  int width;
  int height;
};
const Size Sizes[] = {{540, 960}, {1080, 1920}, {1080, 2400}, {720, 1600}, {768, 1024}, {1536, 2048}};

// Pixels of a PNG as a frame image; empty when it cannot be read.
Kiln::FrameImage LoadPng(const std::string& path) {
  Kiln::FrameImage image;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return image;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y) {
    std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, rgba->w * 4,
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  return image;
}

// The smallest rectangle holding every pixel that is not the background.
Kiln::RectF DrawnBounds(const Kiln::FrameImage& image, const Kiln::Color& background) {
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.CountPixelsNot(Kiln::RectF{static_cast<float>(x), static_cast<float>(y), 1, 1}, background, 6) == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return Kiln::RectF{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                     static_cast<float>(y1 - y0 + 1)};
}

class ScreenShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiln::StaticReset::ResetAll();
    Kiln::Log::SetConsoleEnabled(false);
    dir = std::filesystem::temp_directory_path() / ("velmora-shapes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    Kiln::StaticReset::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  RuntimeOptions Options(Size size) const {
    RuntimeOptions options;
    options.headless = true;
    options.width = size.width;
    options.height = size.height;
    options.dataDir = dir.string();
    return options;
  }
  std::filesystem::path dir;
};

// The shipped level whose first stage has the most planks.
int BusiestLevelNumber(const std::string& file) {
  LevelDatabase levels;
  std::string error;
  if (!BoardAssets::TryLoadLevelsFile(file, levels, error)) return 0;
  int best = 0;
  size_t most = 0;
  for (size_t i = 0; i < levels.Levels().size(); ++i) {
    const size_t planks = levels.Levels()[i].stages.front().planksData.size();
    if (planks > most) {
      most = planks;
      best = static_cast<int>(i);
    }
  }
  return best + 1;
}

TEST_F(ScreenShapesTest, TheBusiestBoardIsWhollyOnScreenAndFillsItAtEveryShape) {
  const std::string levels = (std::filesystem::path(Kiln::Application::AssetsPath()) / "game" / "levels.json").string();
  const int level = BusiestLevelNumber(levels);
  ASSERT_GT(level, 0);
  struct Case {
    Size size;
    float safeTop;  // pixels a notch takes from the top (0: none)
  };
  std::vector<Case> cases;
  for (Size size : Sizes) cases.push_back({size, 0.0f});
  cases.push_back({{1080, 2400}, 140.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " safe top " +
                 std::to_string(static_cast<int>(c.safeTop)));
    Brindle::Screen::ResetStatic();
    if (c.safeTop > 0.0f) {
      Brindle::Screen::SetSafeArea(Kiln::RectF{0.0f, c.safeTop, static_cast<float>(c.size.width),
                                               static_cast<float>(c.size.height) - c.safeTop});
    }
    RuntimeOptions options = Options(c.size);
    const std::string shot = (dir / "board.png").string();
    options.screenshotOnExit = shot;
    ASSERT_EQ(StageRunner::Run(levels, level, options, 30), 0);
    Kiln::StaticReset::ResetAll();
    const Kiln::FrameImage image = LoadPng(shot);
    ASSERT_EQ(image.width, c.size.width);
    // The clear colour of the top-left pixel is the background; the first and last rows and columns show
    // nothing else, so no plank or board edge leaves the screen.
    const Kiln::Color background = image.At(0, static_cast<int>(c.safeTop));
    const Kiln::RectF drawn = DrawnBounds(image, background);
    const float w = static_cast<float>(c.size.width), h = static_cast<float>(c.size.height);
    EXPECT_GT(drawn.x, 0.0f);
    EXPECT_GT(drawn.y, c.safeTop) << "the board stays below the notch";
    EXPECT_LT(drawn.Right(), w);
    EXPECT_LT(drawn.Bottom(), h);
    // Fitted, not lost in a corner: it spans most of the screen along the side that limits it.
    EXPECT_TRUE(drawn.w > 0.85f * w || drawn.h > 0.85f * (h - c.safeTop)) << drawn.w << " x " << drawn.h;
  }
}

// Each text's ink, found by drawing the UI once with that text alone and comparing with the UI without texts.
std::vector<Kiln::RectF> TextInk(Kiln::Renderer& renderer) {
  std::vector<Brindle::Text*> texts = Kiln::GameObject::FindObjectsOfType<Brindle::Text>();
  auto draw = [&](Brindle::Text* only) {
    for (Brindle::Text* t : texts) t->SetEnabled(t == only);
    renderer.BeginFrame(Kiln::Color::FromBytes(0, 0, 0));
    Brindle::Canvas::DrawAll(renderer);
    Kiln::FrameImage image = renderer.Capture();
    renderer.EndFrame();
    return image;
  };
  const Kiln::FrameImage bare = draw(nullptr);
  std::vector<Kiln::RectF> ink;
  for (Brindle::Text* text : texts) {
    const Kiln::FrameImage with = draw(text);
    int x0 = with.width, y0 = with.height, x1 = -1, y1 = -1;
    for (size_t i = 0; i < with.rgba.size(); i += 4) {
      if (std::equal(with.rgba.begin() + static_cast<std::ptrdiff_t>(i), with.rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3,
                     bare.rgba.begin() + static_cast<std::ptrdiff_t>(i))) {
        continue;
      }
      const int x = static_cast<int>(i / 4) % with.width, y = static_cast<int>(i / 4) / with.width;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
    if (x1 >= 0) {
      ink.push_back(Kiln::RectF{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                                static_cast<float>(y1 - y0 + 1)});
    }
  }
  for (Brindle::Text* t : texts) t->SetEnabled(true);
  return ink;
}

bool Overlap(const Kiln::RectF& a, const Kiln::RectF& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

TEST_F(ScreenShapesTest, TheDemoTextsNeverOverlapAndStayOnScreenAtEveryShape) {
  std::vector<Size> sizes(std::begin(Sizes), std::end(Sizes));
  sizes.push_back({900, 1200});  // another 4:3 size, where one rounding of the font size once wrapped the title
  for (Size size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Brindle::Screen::ResetStatic();
    {
      AppRuntime runtime(Options(size));
      DemoScene::Register();
      DemoScene::Start(runtime);
      runtime.Run(60);
      const std::vector<Kiln::RectF> ink = TextInk(*runtime.GetRender().GetRenderer());
      EXPECT_GE(ink.size(), 6u) << "title, two counters, the button's caption and two toasts";
      for (size_t i = 0; i < ink.size(); ++i) {
        EXPECT_GE(ink[i].x, 0.0f);
        EXPECT_LE(ink[i].Right(), static_cast<float>(size.width));
        for (size_t j = i + 1; j < ink.size(); ++j) {
          EXPECT_FALSE(Overlap(ink[i], ink[j])) << "texts " << i << " and " << j << " overlap at y " << ink[i].y
                                                << " / " << ink[j].y;
        }
      }
    }
    Kiln::StaticReset::ResetAll();
  }
}

}  // namespace
}  // namespace Velmora
