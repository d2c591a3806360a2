#pragma once
// A picture from pixels made in code (the overlay's gradient strip), stretched over the rectangle and
// tinted by the colour. The texture is uploaded to the renderer on first draw and again after SetPixels.

#include <cstdint>
#include <memory>
#include <vector>

#include "Framework/UI/Graphic.h"

namespace Kiln {
class Texture;
}

namespace Brindle {

class RawImage final : public Graphic {
 public:
  ~RawImage() override;

  // Replaces the picture: width × height RGBA pixels, top row first.
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  int TextureWidth() const { return width; }
  int TextureHeight() const { return height; }
  // The pixels as set.
  const std::vector<uint8_t>& Pixels() const { return pixels; }

  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;

 private:
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::unique_ptr<Kiln::Texture> texture;
  const Kiln::Renderer* uploadedTo = nullptr;
};

}  // namespace Brindle
