#include "App/BoardCamera.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Transform.h"
#include "Framework/UI/Screen.h"

namespace Velmora {

namespace {

constexpr float ReferenceWidth = 1080.0f;
constexpr float ReferenceHeight = 1920.0f;

}  // namespace

Kiln::RectF BoardFit::ScreenArea(int width, int height, const Kiln::RectF& safeArea) const {
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  const float x0 = std::clamp(safeArea.x, 0.0f, w), x1 = std::clamp(safeArea.Right(), x0, w);
  const float y0 = std::clamp(safeArea.y, 0.0f, h), y1 = std::clamp(safeArea.Bottom(), y0, h);
  const float uiScale = std::min(w / ReferenceWidth, h / ReferenceHeight);
  float top = y0 + topBand * uiScale;
  float bottom = y1 - bottomBand * uiScale;
  const float least = (y1 - y0) / 3.0f;
  if (bottom - top < least) {
    // Bands taller than the screen allows give up space evenly rather than hide the board.
    const float middle = (top + bottom) * 0.5f;
    top = std::max(y0, middle - least * 0.5f);
    bottom = std::min(y1, top + least);
  }
  return Kiln::RectF{x0, top, x1 - x0, bottom - top};
}

Kiln::RectF BoardFit::WorldArea() const {
  const float w = std::max(boardSize.x, 0.01f) + 2.0f * std::max(margin, 0.0f);
  const float h = std::max(boardSize.y, 0.01f) + 2.0f * std::max(margin, 0.0f);
  return Kiln::RectF{boardCentre.x - w * 0.5f, boardCentre.y - h * 0.5f, w, h};
}

void BoardFit::Compute(int width, int height, const Kiln::RectF& safeArea, float& halfHeight,
                       Kiln::Vector2& centre) const {
  Kiln::OrthoCamera camera;
  camera.SetViewport(std::max(width, 1), std::max(height, 1));
  camera.SetFit(WorldArea(), [&](int w, int h) { return ScreenArea(w, h, safeArea); });
  halfHeight = camera.Size();
  centre = camera.Position();
}

void BoardFit::Compute(int width, int height, float& halfHeight, Kiln::Vector2& centre) const {
  Compute(width, height, Kiln::RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, halfHeight,
          centre);
}

void BoardCamera::Apply() {
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  if (render == nullptr) return;
  // The safe area is read at every refit, so a notch reported later still moves the board.
  const BoardFit copy = fit;
  render->Camera().SetFit(copy.WorldArea(), [copy](int w, int h) {
    Kiln::RectF safe = Brindle::Screen::SafeArea();
    // A safe area of another screen size (set for a size the output no longer has) means none.
    if (safe.Right() > static_cast<float>(w) + 0.5f || safe.Bottom() > static_cast<float>(h) + 0.5f) {
      safe = Kiln::RectF{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    }
    return copy.ScreenArea(w, h, safe);
  });
  LateUpdate();
}

void BoardCamera::LateUpdate() {
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  Kiln::GameObject* zone = catcher.Get();
  if (render == nullptr || zone == nullptr) return;
  const Kiln::OrthoCamera& camera = render->Camera();
  const float bottom = camera.Position().y - camera.Size();
  zone->GetTransform().SetPosition({camera.Position().x, bottom - catcherBelowScreen, 0.0f});
}

void BoardCamera::OnDestroy() {
  // The camera outlives the scene; a fit left behind would pin the next scene's view.
  if (Kiln::RenderSystem* render = Kiln::RenderSystem::Current()) render->Camera().ClearFit();
}

}  // namespace Velmora
