#include "Engine/Render/ShapeRenderer.h"

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Transform.h"

namespace Kiln {

ScreenShape ShapeRenderer::ProjectedShape(const OrthoCamera& camera) const {
  return shape.Project(GetTransform().LocalToWorldMatrix(), camera);
}

void ShapeRenderer::Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const> masks) {
  if (color.IsInvisible()) return;
  renderer.FillShape(ProjectedShape(camera), color, masks, ModeForMasks());
}

}  // namespace Kiln
