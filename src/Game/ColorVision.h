#pragma once
// How colours look to players with the common colour-vision deficiencies, and how far apart two colours
// look: the checks that keep the layer palette readable for everyone.
// Simulation: the full-severity protanopia, deuteranopia and tritanopia matrices of Machado, Oliveira and
// Fernandes (2009), applied in linear sRGB. Distance: CIEDE2000 in CIELAB (D65); about 2 is a just-visible
// difference, above 10 two colours read as different ones at a glance.

#include <array>
#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Velmora {

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };

class ColorVision {
 public:
  static constexpr std::array<Vision, 4> AllVisions{Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                                                    Vision::Tritanopia};

  // The colour as a player with that vision sees it (alpha kept).
  static Kiln::Color Simulate(const Kiln::Color& color, Vision vision);
  // CIEDE2000 difference of two opaque colours (alpha ignored).
  static float DeltaE2000(const Kiln::Color& a, const Kiln::Color& b);
  // The smallest difference between any two colours of the list as seen with that vision (0 for fewer than
  // two colours).
  static float MinPairDistance(const std::vector<Kiln::Color>& colors, Vision vision);
  // Relative luminance (0 black .. 1 white).
  static float Luminance(const Kiln::Color& color);
  static const char* Name(Vision vision);
};

}  // namespace Velmora
