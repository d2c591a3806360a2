#pragma once
// Small value types for positions, directions and scales. World units are metres; screen positions are
// pixels with the origin at the top-left corner.

#include <cmath>

namespace Kiln {

// A 2D vector (world units or pixels, as the caller's name says).
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float xValue, float yValue) : x(xValue), y(yValue) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vector2&) const = default;

  // Euclidean length.
  float Length() const { return std::sqrt(x * x + y * y); }
  // Squared length (no square root).
  constexpr float SqrLength() const { return x * x + y * y; }
  // Dot product.
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  // Distance between two points.
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
};

// A 3D vector; in the 2D game z is the depth (drawing order / layer distance), never a physics axis.
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float xValue, float yValue, float zValue = 0.0f) : x(xValue), y(yValue), z(zValue) {}
  // A 2D vector with depth 0.
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;

  // The x and y components.
  constexpr Vector2 XY() const { return {x, y}; }
  // Euclidean length.
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Squared length (no square root).
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  // Component-wise product.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Dot product.
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Cross product.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Distance between two points.
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
  // (0, 0, 0).
  static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  // (1, 1, 1).
  static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
};

// True when every component differs by at most tolerance.
inline bool ApproximatelyEqual(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace Kiln
