/*
 * Checks pixel data against the stated size and turns it into immutable shared textures. Both
 * straight-alpha overloads end in one conversion to premultiplied pixels, while data already
 * premultiplied is moved in as it is. The private constructor gives each texture its serial.
 */
#include "Engine/Render/Texture.h"

namespace Kiln {
namespace {

uint64_t NextSerial() {
  // Counting starts at 1, so 0 is never handed out.
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

Texture::Texture(int width, int height, std::vector<uint32_t> argb)
    : width(width), height(height), pixels(std::make_shared<const std::vector<uint32_t>>(std::move(argb))),
      serial(NextSerial()) {}

std::unique_ptr<Texture> Texture::FromRgba(Renderer&, int width, int height, const std::vector<uint8_t>& rgba,
                                           std::string& error) {
  return FromRgba(width, height, rgba, error);
}

std::unique_ptr<Texture> Texture::FromRgba(int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  // Widening before the multiplication keeps large sizes from overflowing int.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    error = "texture size " + std::to_string(width) + "x" + std::to_string(height) +
            " does not match " + std::to_string(rgba.size()) + " bytes of pixels";
    return nullptr;
  }
  std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t a = rgba[i * 4 + 3];
    // Adding 127 rounds to the nearest value instead of down: colour 255 at alpha 128 gives (32640
    // + 127) / 255 = 128. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
    auto pre = [a](uint32_t c) { return (c * a + 127u) / 255u; };
    argb[i] = (a << 24) | (pre(rgba[i * 4]) << 16) | (pre(rgba[i * 4 + 1]) << 8) | pre(rgba[i * 4 + 2]);
  }
  return std::unique_ptr<Texture>(new Texture(width, height, std::move(argb)));
}

std::unique_ptr<Texture> Texture::FromPremultiplied(int width, int height, std::vector<uint32_t> argb) {
  if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * height) return nullptr;
  return std::unique_ptr<Texture>(new Texture(width, height, std::move(argb)));
}

}  // namespace Kiln
