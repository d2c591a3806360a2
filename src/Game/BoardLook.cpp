#include "Game/BoardLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Engine/Render/Texture.h"

namespace Velmora {
namespace {

constexpr int GrainSize = 256;

// A fixed pseudo-random value in [0, 1) for a lattice point; the same point always gives the same value,
// so the grain is the same on every run and every machine.
float Lattice(int x, int y, int period) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

// Smooth noise that repeats every period lattice cells, sampled at (x, y) in cells.
float ValueNoise(float x, float y, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  const float top = Lattice(x0, y0, period) + (Lattice(x0 + 1, y0, period) - Lattice(x0, y0, period)) * sx;
  const float bottom = Lattice(x0, y0 + 1, period) + (Lattice(x0 + 1, y0 + 1, period) - Lattice(x0, y0 + 1, period)) * sx;
  return top + (bottom - top) * sy;
}

}  // namespace

std::shared_ptr<const Kiln::Texture> BoardLook::WoodGrain() {
  static std::shared_ptr<const Kiln::Texture> grain = [] {
    constexpr float Tau = 2.0f * std::numbers::pi_v<float>;
    constexpr int BoardHeight = 64;  // four boards per tile
    std::vector<uint8_t> rgba(static_cast<size_t>(GrainSize) * GrainSize * 4);
    for (int y = 0; y < GrainSize; ++y) {
      const int board = y / BoardHeight;
      for (int x = 0; x < GrainSize; ++x) {
        const float u = static_cast<float>(x) / GrainSize, v = static_cast<float>(y) / GrainSize;
        // Each board has its own grain: long wavy lines along x, bent by slow noise, with fine fibres.
        const float bend = ValueNoise(u * 4.0f + static_cast<float>(board) * 1.7f, v * 4.0f, 4) * 2.2f;
        const float lines = std::sin(Tau * (v * 22.0f + bend + static_cast<float>(board) * 0.37f));
        const float fibre = ValueNoise(u * 64.0f, v * 8.0f + static_cast<float>(board) * 3.0f, 64) - 0.5f;
        const float tone = (Lattice(board, 7, 4) - 0.5f) * 0.06f;  // boards differ a little in tone
        float value = 0.9f + 0.045f * lines + 0.05f * fibre + tone;
        // The seam between two boards: a dark groove with a lit lower lip.
        const int inBoard = y % BoardHeight;
        if (inBoard == 0) value *= 0.72f;
        if (inBoard == 1) value *= 0.84f;
        if (inBoard == 2) value = std::min(1.0f, value * 1.06f);
        value = std::clamp(value, 0.0f, 1.0f);
        uint8_t* p = &rgba[(static_cast<size_t>(y) * GrainSize + x) * 4];
        p[0] = static_cast<uint8_t>(std::lround(value * 255.0f));
        p[1] = static_cast<uint8_t>(std::lround(value * 0.97f * 255.0f));
        p[2] = static_cast<uint8_t>(std::lround(value * 0.93f * 255.0f));
        p[3] = 255;
      }
    }
    std::string error;
    return std::shared_ptr<const Kiln::Texture>(Kiln::Texture::FromRgba(GrainSize, GrainSize, rgba, error));
  }();
  return grain;
}

Kiln::ShapeShading BoardLook::Board() {
  Kiln::ShapeShading s;
  s.texture = WoodGrain();
  s.textureSize = 2.4f;
  s.bevel = 0.09f;
  s.light = 0.22f;
  s.shade = 0.35f;
  s.shadowOffset = {0.05f, -0.12f};
  s.shadowAlpha = 0.45f;
  return s;
}

Kiln::ShapeShading BoardLook::Plank(int layer) {
  Kiln::ShapeShading s;
  s.bevel = 0.075f;
  s.light = 0.35f;
  s.shade = 0.3f;
  const float reach = 1.0f + 0.45f * static_cast<float>(std::clamp(layer, 0, 8));
  s.shadowOffset = {0.035f * reach, -0.06f * reach};
  s.shadowAlpha = 0.42f;
  s.opacity = 0.9f;
  return s;
}

Kiln::ShapeShading BoardLook::PlankHoleRim() {
  Kiln::ShapeShading s;
  s.bevel = -0.03f;
  s.light = 0.3f;
  s.shade = 0.35f;
  s.innerShadow = 0.3f;
  s.innerShadowDepth = 0.3f;
  return s;
}

Kiln::ShapeShading BoardLook::BaseHoleRim() {
  Kiln::ShapeShading s;
  s.bevel = -0.035f;
  s.light = 0.28f;
  s.shade = 0.4f;
  return s;
}

Kiln::ShapeShading BoardLook::BaseHole() {
  Kiln::ShapeShading s;
  s.innerShadow = 0.55f;
  s.innerShadowDepth = 0.4f;
  return s;
}

Kiln::ShapeShading BoardLook::ScrewHead() {
  Kiln::ShapeShading s;
  s.bevel = 0.035f;
  s.light = 0.55f;
  s.shade = 0.38f;
  return s;
}

Kiln::ShapeShading BoardLook::ScrewSlot() {
  Kiln::ShapeShading s;
  s.bevel = -0.018f;
  s.light = 0.45f;
  s.shade = 0.3f;
  return s;
}

}  // namespace Velmora
