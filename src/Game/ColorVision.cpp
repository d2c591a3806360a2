/*
 * Converts sRGB colours to linear light, and from there either through a 3x3 matrix that imitates
 * a colour-vision deficiency or into Lab coordinates for measuring differences. MinPairDistance
 * joins the two paths: it simulates both colours of a pair first and then measures how far apart
 * the results are. Everything is a pure function of its arguments, with no shared state and no
 * required call order.
 */
#include "Game/ColorVision.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// In all three matrices each row sums to 1 within rounding, so greys and white come through
// unchanged. Keep that when editing a row, or neutral colours pick up a tint.
constexpr Matrix Protan{{{0.152286f, 1.052583f, -0.204868f},
                         {0.114503f, 0.786281f, 0.099216f},
                         {-0.003882f, -0.048116f, 1.051998f}}};
constexpr Matrix Deutan{{{0.367322f, 0.860646f, -0.227968f},
                         {0.280085f, 0.672501f, 0.047413f},
                         {-0.011820f, 0.042940f, 0.968881f}}};
constexpr Matrix Tritan{{{1.255528f, -0.076749f, -0.178779f},
                         {-0.078411f, 0.930809f, 0.147602f},
                         {0.004733f, 0.691367f, 0.303900f}}};

constexpr double Pi = 3.14159265358979323846;

float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

struct Lab {
  double l, a, b;
};

Lab ToLab(const Kiln::Color& c) {
  const double r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // The cube root is too steep near black, so small values use a straight line that meets it at
  // the threshold.
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Degrees(double radians) { return radians * 180.0 / Pi; }
double Radians(double degrees) { return degrees * Pi / 180.0; }

}  // namespace

Kiln::Color ColorVision::Simulate(const Kiln::Color& color, Vision vision) {
  const Matrix* m = vision == Vision::Protanopia     ? &Protan
                    : vision == Vision::Deuteranopia ? &Deutan
                    : vision == Vision::Tritanopia   ? &Tritan
                                                     : nullptr;
  if (m == nullptr) return color;
  const float in[3] = {ToLinear(color.r), ToLinear(color.g), ToLinear(color.b)};
  float out[3];
  for (int i = 0; i < 3; ++i) {
    const float v = (*m)[i][0] * in[0] + (*m)[i][1] * in[1] + (*m)[i][2] * in[2];
    // The matrices have negative entries, so a result can leave the displayable range: pure blue
    // through Protan gives red -0.204868, which becomes 0.
    out[i] = ToGamma(std::clamp(v, 0.0f, 1.0f));
  }
  return {out[0], out[1], out[2], color.a};
}

float ColorVision::DeltaE2000(const Kiln::Color& first, const Kiln::Color& second) {
  const Lab p = ToLab(first), q = ToLab(second);
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cMean = (c1 + c2) / 2;
  // Stretches the a axis for dull colours: g is 0.5 when both are grey and falls towards 0 as the
  // mean chroma grows.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  // The hue is brought into 0 to 360, so -10 becomes 350. A grey has no hue and gets 0, which the
  // mean hue below relies on.
  const double h1 = c1p == 0 ? 0 : std::fmod(Degrees(std::atan2(p.b, a1)) + 360.0, 360.0);
  const double h2 = c2p == 0 ? 0 : std::fmod(Degrees(std::atan2(q.b, a2)) + 360.0, 360.0);
  const double dL = q.l - p.l, dC = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    // Takes the short way round the circle: from 350 to 10 is -340, corrected to +20.
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2));
  const double lMean = (p.l + q.l) / 2, cpMean = (c1p + c2p) / 2;
  // With a grey in the pair, its hue is 0 and the sum is simply the other colour's hue.
  double hMean = h1 + h2;
  if (c1p * c2p != 0) {
    hMean = (h1 + h2) / 2;
    // Hues more than 180 apart average on the wrong side: 340 and 10 give 175, moved to 355.
    if (std::fabs(h1 - h2) > 180) hMean += hMean < 180 ? 180 : -180;
  }
  const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                   0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
  const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
  const double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
  // Never positive, and strongest for saturated colours with a mean hue near 275, where it ties
  // the chroma and hue differences together.
  const double rt = -std::sin(Radians(2 * dTheta)) * rc;
  const double l = dL / sl, c = dC / sc, h = dH / sh;
  return static_cast<float>(std::sqrt(l * l + c * c + h * h + rt * c * h));
}

float ColorVision::MinPairDistance(const std::vector<Kiln::Color>& colors, Vision vision) {
  float best = 0;
  bool any = false;
  for (size_t i = 0; i < colors.size(); ++i) {
    for (size_t j = i + 1; j < colors.size(); ++j) {
      const float d = DeltaE2000(Simulate(colors[i], vision), Simulate(colors[j], vision));
      // The first pair sets the minimum, because the starting 0 would otherwise beat every real
      // distance.
      best = any ? std::min(best, d) : d;
      any = true;
    }
  }
  return best;
}

float ColorVision::Luminance(const Kiln::Color& c) {
  return 0.2126f * ToLinear(c.r) + 0.7152f * ToLinear(c.g) + 0.0722f * ToLinear(c.b);
}

const char* ColorVision::Name(Vision vision) {
  switch (vision) {
    case Vision::Normal: return "normal vision";
    case Vision::Protanopia: return "protanopia";
    case Vision::Deuteranopia: return "deuteranopia";
    case Vision::Tritanopia: return "tritanopia";
  }
  return "";
}

}  // namespace Velmora
