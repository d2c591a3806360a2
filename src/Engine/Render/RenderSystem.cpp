#include "Engine/Render/RenderSystem.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <vector>

#include "Engine/App.h"
#include "Engine/Input/Input.h"
#include "Engine/Log.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Engine/Render/WorldRenderer.h"

namespace Kiln {
namespace {

RenderSystem* current = nullptr;

}  // namespace

RenderSystem::RenderSystem(App& owner) : app(owner) {
  assert(current == nullptr && "only one RenderSystem may exist at a time");
  current = this;
  const AppOptions& options = app.Options();
  camera.SetViewport(options.width, options.height);
  if (options.headless) {
    std::string error;
    renderer = Renderer::CreateHeadless(options.width, options.height, error);
    if (!renderer) Log::Error("[Render] " + error);
  }
  app.SetWindowFactory([this](const AppOptions& o) {
    if (renderer) return true;
    std::string error;
    if (OpenWindow(o.width, o.height, error)) return true;
    Log::Error("[Render] " + error);
    return false;
  });
  app.SetScreenshotHandler([this](const std::string& path, std::string& error) { return WriteScreenshot(path, error); });
  hookId = app.AddHook(FramePhase::Render, 0, [this] { RenderFrame(); });
  // The camera follows a resized window at once, so taps of the same frame map through the new aspect.
  resizeListenerId = app.AddResizeListener([this](int width, int height) { FollowResize(width, height); });
  Input::SetWorldToScreen(&camera);
}

RenderSystem::~RenderSystem() {
  app.RemoveHook(hookId);
  app.RemoveResizeListener(resizeListenerId);
  app.SetScreenshotHandler(nullptr);
  app.SetWindowFactory(nullptr);
  if (Input::WorldToScreen() == &camera) Input::SetWorldToScreen(nullptr);
  if (current == this) current = nullptr;
}

RenderSystem* RenderSystem::Current() { return current; }

bool RenderSystem::OpenWindow(int width, int height, std::string& error) {
  WindowOptions options;
  options.width = width;
  options.height = height;
  renderer = Renderer::CreateWindowed(options, error);
  if (!renderer) return false;
  // A renderer that waits for the display sets the pace itself; the cap at the display's rate only stops
  // a driver that claims vsync without waiting (or a hidden window) from spinning. Otherwise: 60 a second.
  int refresh = renderer->DisplayRefreshRate();
  app.SetFrameRateCap(renderer->PresentsWithVsync() && refresh > 0 ? refresh : 60.0);
  camera.SetViewport(renderer->Width(), renderer->Height());
  return true;
}

void RenderSystem::FollowResize(int width, int height) {
  // The window's renderer already draws at the new size; the headless output keeps the size it was made at.
  if (renderer) {
    camera.SetViewport(renderer->Width(), renderer->Height());
  } else {
    camera.SetViewport(width, height);
  }
}

int RenderSystem::AddScreenLayer(int order, LayerDrawer drawer) {
  int id = nextLayerId++;
  Layer layer{id, order, std::move(drawer)};
  auto at = std::upper_bound(layers.begin(), layers.end(), order,
                             [](int o, const Layer& l) { return o < l.order; });
  layers.insert(at, std::move(layer));
  return id;
}

void RenderSystem::RemoveScreenLayer(int id) {
  layers.erase(std::remove_if(layers.begin(), layers.end(), [id](const Layer& l) { return l.id == id; }),
               layers.end());
}

void RenderSystem::DrawScene() {
  camera.SetViewport(renderer->Width(), renderer->Height());
  renderer->BeginFrame(clearColor);

  // Each mask is projected once per frame; renderers then pick the masks that reach them.
  const std::vector<SpriteMask*>& masks = SpriteMask::EnabledMasks();
  std::vector<ScreenShape> projected;
  projected.reserve(masks.size());
  for (SpriteMask* mask : masks) projected.push_back(mask->ProjectedShape(camera));
  // Which masks reach a renderer (SpriteMask::Affects), found without asking every mask for every renderer: a
  // board has a mask per plank hole, each reaching the renderers of one sorting order. A mask with a target
  // reaches that renderer alone; one without a range reaches every renderer; a ranged one reaches the sorting
  // orders in (back, front], and renderers come in order of sorting order, so ranged masks open as the sweep
  // passes their back and close after their front. Each renderer gets its masks in list order, as before.
  std::unordered_map<const WorldRenderer*, std::vector<size_t>> targeted;
  std::vector<size_t> everywhere;
  std::vector<size_t> ranged;
  for (size_t i = 0; i < masks.size(); ++i) {
    if (WorldRenderer* only = masks[i]->Target()) {
      targeted[only].push_back(i);
    } else if (!masks[i]->HasCustomRange()) {
      everywhere.push_back(i);
    } else {
      ranged.push_back(i);
    }
  }
  std::stable_sort(ranged.begin(), ranged.end(), [&masks](size_t a, size_t b) {
    return masks[a]->BackSortingOrder() < masks[b]->BackSortingOrder();
  });
  size_t nextRanged = 0;
  std::vector<size_t> open;
  std::vector<size_t> reaching;
  std::vector<const ScreenShape*> applying;
  for (WorldRenderer* r : WorldRenderer::SortedForDrawing()) {
    applying.clear();
    const int order = r->SortingOrder();
    for (; nextRanged < ranged.size() && masks[ranged[nextRanged]]->BackSortingOrder() < order; ++nextRanged) {
      open.push_back(ranged[nextRanged]);
    }
    std::erase_if(open, [&masks, order](size_t i) { return masks[i]->FrontSortingOrder() < order; });
    if (r->MaskInteraction() != SpriteMaskInteraction::None) {
      reaching.assign(everywhere.begin(), everywhere.end());
      reaching.insert(reaching.end(), open.begin(), open.end());
      if (auto it = targeted.find(r); it != targeted.end()) reaching.insert(reaching.end(), it->second.begin(), it->second.end());
      std::sort(reaching.begin(), reaching.end());
      for (size_t i : reaching) applying.push_back(&projected[i]);
    }
    r->Draw(*renderer, camera, applying);
  }

  // A layer may add or remove layers while drawing; draw from a copy.
  std::vector<Layer> drawing = layers;
  for (const Layer& layer : drawing) {
    renderer->ClearClip();
    layer.drawer(*renderer);
  }
  renderer->ClearClip();
}

void RenderSystem::RenderFrame() {
  if (!renderer) return;
  DrawScene();
  renderer->EndFrame();
}

bool RenderSystem::WriteScreenshot(const std::string& path, std::string& error) {
  if (!renderer) {
    error = "no renderer";
    return false;
  }
  if (renderer->IsHeadless()) return renderer->SavePng(path, error);
  // A presented window frame cannot be read back reliably; draw the same state again and read it first.
  DrawScene();
  bool saved = renderer->SavePng(path, error);
  renderer->EndFrame();
  return saved;
}

}  // namespace Kiln
