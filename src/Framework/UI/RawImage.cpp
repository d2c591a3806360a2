/*
 * Keeps the pixels in memory and makes a texture from them only when drawn, so a picture can be
 * set with no renderer at hand.
 */
#include "Framework/UI/RawImage.h"

#include "Engine/Log.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Texture.h"

namespace Brindle {

RawImage::~RawImage() = default;

void RawImage::SetPixels(int newWidth, int newHeight, std::vector<uint8_t> rgba) {
  width = newWidth;
  height = newHeight;
  pixels = std::move(rgba);
  texture.reset();
  uploadedTo = nullptr;
}

void RawImage::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float) {
  const Kiln::Color color = DrawColor(inheritedAlpha);
  if (color.IsInvisible()) return;
  if (pixels.empty()) {
    renderer.FillRect(screenRect, color);
    return;
  }
  // The texture is tied to the renderer it was made with, so drawing with another one uploads
  // again.
  if (!texture || uploadedTo != &renderer) {
    std::string error;
    texture = Kiln::Texture::FromRgba(renderer, width, height, pixels, error);
    uploadedTo = &renderer;
    if (!texture) {
      Kiln::Log::Error("[UI] Raw image texture failed: " + error);
      // Without pixels, later draws take the plain fill above instead of retrying the upload.
      pixels.clear();
      return;
    }
  }
  renderer.DrawTexture(*texture, nullptr, screenRect, color);
}

}  // namespace Brindle
