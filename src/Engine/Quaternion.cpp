/*
 * Builds rotations from Euler angles, combines and applies them, and turns them back into angles.
 * FromEuler multiplies three single-axis quaternions in a fixed order, and ToEuler relies on that
 * same order, so the two must change together. Rotate and ToEuler expect unit length, which
 * Normalized restores.
 */
#include "Engine/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kiln {
namespace {
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

// Brings any finite angle into [0, 360): -90 becomes 270 and 725 becomes 5.
float Wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod of a value a hair below 360 can round to 360 after the addition.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// The axis must have unit length. A quaternion holds half the angle, so 90 degrees about z gives
// (0, 0, 0.707, 0.707).
Quaternion AxisAngle(float ax, float ay, float az, float radians) {
  float s = std::sin(radians * 0.5f);
  return {ax * s, ay * s, az * s, std::cos(radians * 0.5f)};
}
}  // namespace

Quaternion Quaternion::FromEuler(Vector3 e) {
  Quaternion qx = AxisAngle(1, 0, 0, e.x * DegToRad);
  Quaternion qy = AxisAngle(0, 1, 0, e.y * DegToRad);
  Quaternion qz = AxisAngle(0, 0, 1, e.z * DegToRad);
  return qy * qx * qz;
}

Vector3 Quaternion::ToEuler() const {
  // Rotation matrix elements of R = Ry * Rx * Rz.
  float m02 = 2 * (x * z + w * y);
  float m12 = 2 * (y * z - w * x);
  float m22 = 1 - 2 * (x * x + y * y);
  float m10 = 2 * (x * y + w * z);
  float m11 = 1 - 2 * (x * x + z * z);
  float m00 = 1 - 2 * (y * y + z * z);
  float m20 = 2 * (x * z - w * y);
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  // Near x = ±90 degrees, y and z turn about the same axis and only their combination is known. z
  // is then set to 0 and y takes the whole turn: (90, 30, 10) comes back as about (90, 20, 0).
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  return {Wrap360(ex * RadToDeg), Wrap360(ey * RadToDeg), Wrap360(ez * RadToDeg)};
}

Vector3 Quaternion::Rotate(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Quaternion Quaternion::Normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  // Too short to have a usable direction; dividing would give huge values or NaN.
  if (len < 1e-12f) return Identity();
  return {x / len, y / len, z / len, w / len};
}

}  // namespace Kiln
