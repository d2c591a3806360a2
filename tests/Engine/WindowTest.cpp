#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/SdlPlatformSource.h"
#include "Engine/Log.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Time.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

const Color Red = Color::FromBytes(255, 0, 0);

// Red channel of one pixel of a PNG file, or -1 when it cannot be read.
int RedAt(const std::string& path, int x, int y) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return -1;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return -1;
  int red = -1;
  if (x >= 0 && y >= 0 && x < rgba->w && y < rgba->h) {
    red = static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4];
  }
  SDL_FreeSurface(rgba);
  return red;
}

// A real SDL window on the dummy video driver (540 × 960), its renderer, and the SDL platform source, as a
// windowed run has them; or the headless equivalent.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    StaticReset::ResetAll();
    Log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    logs = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    Stop();
    StaticReset::ResetAll();
    logs.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  void Start(bool headless) {
    AppOptions options;
    options.headless = headless;
    options.dataDirectory = dataDir;
    app = std::make_unique<App>(options);
    render = std::make_unique<RenderSystem>(*app);
    if (headless) return;
    std::string error;
    ASSERT_TRUE(render->OpenWindow(540, 960, error)) << error;
    app->SetPlatformSource(std::make_unique<SdlPlatformSource>(540, 960));
  }
  void Stop() {
    if (app) app->Shutdown();
    render.reset();
    app.reset();
  }
  static void PushWindowEvent(SDL_Window* window, Uint8 kind, int data1, int data2) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(window);
    ev.window.event = kind;
    ev.window.data1 = data1;
    ev.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  }

  std::string dataDir;
  std::unique_ptr<LogCapture> logs;
  std::unique_ptr<App> app;
  std::unique_ptr<RenderSystem> render;
};

TEST_F(WindowTest, AResizedWindowKeepsDrawingCameraTouchAndUiHitTestingAligned) {
  Start(false);
  EXPECT_GT(app->FrameRateCap(), 0.0) << "a window is paced";
  // A main canvas with a red 100-unit square in its top-right corner (50 pixels at either size).
  GameObject* canvasObject = GameObject::Create("Main Canvas");
  canvasObject->AddComponent<Brindle::Canvas>();
  canvasObject->AddComponent<Brindle::CanvasScaler>();
  canvasObject->AddComponent<Brindle::GraphicRaycaster>();
  Brindle::EventSystem::Init();
  render->AddScreenLayer(1000, [](Renderer& r) { Brindle::Canvas::DrawAll(r); });
  GameObject* corner = GameObject::Create("Corner", &canvasObject->GetTransform());
  auto* rect = Brindle::RectTransform::Ensure(*corner);
  rect->SetAnchors({1, 1}, {1, 1});
  rect->SetPivot({1, 1});
  rect->SetAnchoredPosition({0, 0});
  rect->SetSizeDelta({100, 100});
  auto* image = corner->AddComponent<Brindle::Image>();
  image->SetColor(Red);
  app->StepFrames(1);
  ASSERT_EQ(Brindle::EventSystem::Raycast({520, 20}), image);

  // The window becomes landscape; SDL's own notice is replaced by one pushed through the event queue.
  SDL_Window* window = render->GetRenderer()->Window();
  SDL_SetWindowSize(window, 960, 540);
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 960, 540);
  app->StepFrames(1);

  EXPECT_EQ(app->Options().width, 960);
  EXPECT_EQ(app->Options().height, 540);
  EXPECT_EQ(render->GetRenderer()->Width(), 960);
  EXPECT_EQ(render->GetRenderer()->Height(), 540);
  const OrthoCamera& camera = render->Camera();
  EXPECT_EQ(camera.ViewportWidth(), 960);
  EXPECT_EQ(camera.ViewportHeight(), 540);
  EXPECT_NEAR(camera.HalfWidth(), camera.Size() * 960.0f / 540.0f, 1e-4f) << "the world keeps its aspect";
  EXPECT_EQ(Brindle::Screen::Width(), 960);
  EXPECT_EQ(Brindle::Screen::Height(), 540);
  EXPECT_EQ(Brindle::EventSystem::Raycast({940, 20}), image) << "the square moved with the corner";
  EXPECT_EQ(Brindle::EventSystem::Raycast({520, 20}), nullptr);

  const std::string shot = dataDir + "/resized.png";
  std::string error;
  ASSERT_TRUE(render->WriteScreenshot(shot, error)) << error;
  EXPECT_EQ(RedAt(shot, 940, 20), 255) << "drawn where it is hit";
  EXPECT_NE(RedAt(shot, 520, 20), 255);

  // A finger in the middle of the window lands in the middle of the new size.
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 1;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.5f;
  ASSERT_EQ(SDL_PushEvent(&finger), 1);
  app->StepFrames(1);
  EXPECT_FLOAT_EQ(Input::PointerPosition().x, 480.0f);
  EXPECT_FLOAT_EQ(Input::PointerPosition().y, 270.0f);
}

TEST_F(WindowTest, ResizeEventsOfNoSizeOrTheSameSizeChangeNothing) {
  Start(false);
  int heard = 0;
  app->AddResizeListener([&](int, int) { ++heard; });
  SDL_Window* window = render->GetRenderer()->Window();
  PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 540, 960);
  PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 0, 960);
  app->StepFrames(1);
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(app->Options().width, 540);
}

// The exit screenshot must show the scene a person last saw: a red frame is drawn only while the marker
// object exists, and every object is destroyed when the app quits.
TEST_F(WindowTest, TheExitScreenshotShowsTheLastFrameBeforeTheObjectsGo) {
  struct Case {
    const char* name;
    bool headless;
    bool quit;  // false: Run ends at its frame limit
  };
  const Case cases[] = {{"window closed", false, true}, {"headless quit", true, true}, {"headless frame limit", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.headless);
    ObjectPtr<GameObject> marker(GameObject::Create("marker"));
    render->AddScreenLayer(0, [marker](Renderer& r) {
      if (marker) r.FillRect(RectF{0, 0, 540, 960}, Red);
    });
    const std::string path = dataDir + "/" + c.name + ".png";
    app->SetExitScreenshot(path);
    if (c.quit && !c.headless) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      ASSERT_EQ(SDL_PushEvent(&quit), 1);
    } else if (c.quit) {
      app->AddHook(FramePhase::AfterUpdate, 0, [] {
        if (Time::FrameCount() == 3) Application::Quit();
      });
    }
    // Headless runs without a platform source stop after one frame unless given a limit.
    int64_t frames = app->Run(!c.headless ? -1 : c.quit ? 10 : 4);
    EXPECT_EQ(frames, !c.headless ? 1 : c.quit ? 3 : 4);
    EXPECT_EQ(app->ScreenshotsWritten(), 1);
    EXPECT_EQ(RedAt(path, 270, 480), 255);
    app->Shutdown();
    EXPECT_EQ(app->ScreenshotsWritten(), 1) << "written once";
    Stop();
    StaticReset::ResetAll();
  }
}

}  // namespace
}  // namespace Kiln
