#pragma once
// A picture uploaded to one renderer: made from 8-bit RGBA pixels (row by row, top row first) and drawn
// with Renderer::DrawTexture / DrawNineSlice. Owned by the caller; must not outlive its renderer.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;

namespace Kiln {

class Renderer;

class Texture {
 public:
  // Uploads width × height pixels, 4 bytes each (R, G, B, A). Returns nullptr and sets error when the size
  // does not match the pixel count or the renderer cannot make the texture.
  static std::unique_ptr<Texture> FromRgba(Renderer& renderer, int width, int height,
                                           const std::vector<uint8_t>& rgba, std::string* error = nullptr);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }
  // The SDL texture underneath (engine use).
  SDL_Texture* Handle() const { return texture; }

 private:
  friend class Renderer;
  Texture(SDL_Texture* texture, int width, int height) : texture(texture), width(width), height(height) {}
  SDL_Texture* texture;
  int width;
  int height;
};

}  // namespace Kiln
