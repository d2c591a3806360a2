/*
 * Builds, combines, applies and inverts affine transforms stored as m[row][column] and applied to
 * column vectors. The upper-left 3x3 block holds rotation and scale, and the fourth column holds
 * the translation. Points take the translation and vectors do not.
 */
#include "Engine/Matrix4x4.h"

#include <cmath>

namespace Kiln {

// Scales first, then rotates, then translates; r must be a unit quaternion. With scale (2, 1, 1),
// a quarter turn about z and t = (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and
// finally (5, 2, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 t, const Quaternion& r, Vector3 s) {
  float x = r.x, y = r.y, z = r.z, w = r.w;
  float rot[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
  };
  float scale[3] = {s.x, s.y, s.z};
  Matrix4x4 out;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out.m[row][col] = rot[row][col] * scale[col];
  }
  out.m[0][3] = t.x;
  out.m[1][3] = t.y;
  out.m[2][3] = t.z;
  return out;
}

// The product applies o first and this matrix second, so the order of the operands matters.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[row][k] * o.m[k][col];
      out.m[row][col] = sum;
    }
  }
  return out;
}

// The bottom row is not read and there is no divide by w, so this doesn't suit projection
// matrices.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::InverseAffine() const {
  const float a = m[0][0], b = m[0][1], c = m[0][2];
  const float d = m[1][0], e = m[1][1], f = m[1][2];
  const float g = m[2][0], h = m[2][1], i = m[2][2];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  Matrix4x4 out;
  // Tiny scales count as collapsed too: 1e-7 on all three axes gives a determinant of about 1e-21.
  if (std::fabs(det) < 1e-20f) {
    // A collapsed (zero-scale) transform has no inverse: map everything to the origin rather than to NaN.
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 4; ++col) out.m[row][col] = 0;
    }
    return out;
  }
  const float inv = 1.0f / det;
  out.m[0][0] = (e * i - f * h) * inv;
  out.m[0][1] = (c * h - b * i) * inv;
  out.m[0][2] = (b * f - c * e) * inv;
  out.m[1][0] = (f * g - d * i) * inv;
  out.m[1][1] = (a * i - c * g) * inv;
  out.m[1][2] = (c * d - a * f) * inv;
  out.m[2][0] = (d * h - e * g) * inv;
  out.m[2][1] = (b * g - a * h) * inv;
  out.m[2][2] = (a * e - b * d) * inv;
  Vector3 t = Translation();
  for (int row = 0; row < 3; ++row) {
    // Undoes the translation after the inverse 3x3 block is applied: for scale 2 and x translation
    // 6, the inverse has scale 0.5 and translation -3.
    out.m[row][3] = -(out.m[row][0] * t.x + out.m[row][1] * t.y + out.m[row][2] * t.z);
  }
  return out;
}

}  // namespace Kiln
