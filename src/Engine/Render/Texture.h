#pragma once
// A picture the renderer can draw: made from 8-bit RGBA pixels (row by row, top row first) and drawn with
// Renderer::DrawTexture / DrawNineSlice. It lives in memory beside the frame (the renderer draws in
// software), stored with premultiplied alpha so that scaled and turned copies blend without dark fringes.
// Owned by the caller; usable with any renderer. Immutable once made. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kiln {

class Renderer;

class Texture {
 public:
  // Takes width × height pixels, 4 bytes each (R, G, B, A, straight alpha). Returns nullptr and sets error
  // when the size does not match the pixel count.
  static std::unique_ptr<Texture> FromRgba(Renderer& renderer, int width, int height,
                                           const std::vector<uint8_t>& rgba, std::string& error);
  static std::unique_ptr<Texture> FromRgba(int width, int height, const std::vector<uint8_t>& rgba,
                                           std::string& error);
  // Takes premultiplied pixels 0xAARRGGBB (what the renderer's frame holds), width × height of them.
  static std::unique_ptr<Texture> FromPremultiplied(int width, int height, std::vector<uint32_t> argb);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }
  // Premultiplied 0xAARRGGBB pixels, row by row.
  const std::shared_ptr<const std::vector<uint32_t>>& Pixels() const { return pixels; }
  // A number no other texture of this process has, so a frame can tell textures apart after one is freed.
  uint64_t Serial() const { return serial; }

 private:
  Texture(int width, int height, std::vector<uint32_t> argb);
  int width;
  int height;
  std::shared_ptr<const std::vector<uint32_t>> pixels;
  uint64_t serial;
};

}  // namespace Kiln
