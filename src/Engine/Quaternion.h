#pragma once
// Rotations. Euler angles are degrees, applied about z, then x, then y (so a 2D rotation is the z angle alone
// and stays exact through parents that only rotate about z).

#include "Engine/Vector.h"

namespace Kiln {

// A unit quaternion (x, y, z, w).
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // The rotation that does nothing.
  static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // From Euler angles in degrees (z first, then x, then y).
  static Quaternion FromEuler(Vector3 eulerDegrees);
  // Euler angles in degrees, each in [0, 360).
  Vector3 ToEuler() const;
  // The inverse rotation.
  Quaternion Inverse() const { return {-x, -y, -z, w}; }
  // Rotates a vector.
  Vector3 Rotate(Vector3 v) const;
  // Composition: (a * b) rotates by b first, then by a.
  Quaternion operator*(const Quaternion& o) const;
  // Returns the quaternion scaled to unit length.
  Quaternion Normalized() const;
};

}  // namespace Kiln
