#pragma once
// Affine transform matrices (column vectors: p' = M * p). Used for world matrices of transforms and by the
// renderer.

#include "Engine/Quaternion.h"
#include "Engine/Vector.h"

namespace Kiln {

// A 4x4 matrix, row-major storage m[row][column].
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  // The identity matrix.
  static Matrix4x4 Identity() { return {}; }
  // Translation * rotation * scale.
  static Matrix4x4 TRS(Vector3 translation, const Quaternion& rotation, Vector3 scale);
  // Matrix product (this applied after o).
  Matrix4x4 operator*(const Matrix4x4& o) const;
  // Transforms a point (applies translation).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Transforms a direction (no translation).
  Vector3 MultiplyVector(Vector3 v) const;
  // Inverse of an affine matrix; a singular one (a zero scale) yields the matrix mapping every point to the
  // origin, never NaNs.
  Matrix4x4 InverseAffine() const;
  // The translation column.
  Vector3 Translation() const { return {m[0][3], m[1][3], m[2][3]}; }
};

}  // namespace Kiln
