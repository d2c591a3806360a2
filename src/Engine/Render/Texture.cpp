#include "Engine/Render/Texture.h"

#include <SDL.h>

#include "Engine/Render/Renderer.h"

namespace Kiln {

std::unique_ptr<Texture> Texture::FromRgba(Renderer& renderer, int width, int height,
                                           const std::vector<uint8_t>& rgba, std::string* error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    if (error) *error = "texture size " + std::to_string(width) + "x" + std::to_string(height) +
                        " does not match " + std::to_string(rgba.size()) + " bytes of pixels";
    return nullptr;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer.Handle(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4) != 0) {
    if (error) *error = std::string("cannot create texture: ") + SDL_GetError();
    if (texture) SDL_DestroyTexture(texture);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return std::unique_ptr<Texture>(new Texture(texture, width, height));
}

Texture::~Texture() {
  if (texture) SDL_DestroyTexture(texture);
}

}  // namespace Kiln
