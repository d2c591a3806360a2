/*
 * Plays one burst as a small state machine driven by Update. Play stores the effect and arms a
 * wait, a later Update counts the delay down and has Emit create every particle in one go, and the
 * updates after that move, age and erase them. When none are left, Finish runs the callback and
 * deactivates the object unless the callback has already replayed the burst. Draw changes no
 * state: it derives size and fade from each particle's age.
 */
#include "Framework/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Engine/GameObject.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"

namespace Brindle {
namespace {
constexpr float DegToRad = 3.14159265358979f / 180.0f;
// Draws of a point inside an emission shape before the burst settles for the shape's centre.
constexpr int EmissionShapeTries = 16;

// Even-odd test: a ray towards +x flips inside at each edge it crosses. For the square (0,0)-(2,2)
// and p = (1,1) just the right edge lies beyond p, so one flip means inside. Horizontal edges fail
// the y comparison first, which keeps the division away from zero.
bool PolygonContains(const std::vector<Kiln::Vector2>& points, Kiln::Vector2 p) {
  bool inside = false;
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Kiln::Vector2 a = points[i];
    const Kiln::Vector2 b = points[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool ShapeContains(const Kiln::ShapeGeometry& shape, Kiln::Vector2 p) {
  switch (shape.kind) {
    case Kiln::ShapeKind::Circle: return p.x * p.x + p.y * p.y <= shape.radius * shape.radius;
    case Kiln::ShapeKind::Ring: {
      const float d = p.x * p.x + p.y * p.y;
      return d <= shape.radius * shape.radius && d >= shape.innerRadius * shape.innerRadius;
    }
    case Kiln::ShapeKind::Polygon:
      for (const std::vector<Kiln::Vector2>& piece : shape.pieces) {
        if (piece.size() >= 3 && PolygonContains(piece, p)) return true;
      }
      return false;
    case Kiln::ShapeKind::RoundedRect:
    // A rounded rectangle is tested as its full box, corners included.
    case Kiln::ShapeKind::Box: return std::fabs(p.x) <= shape.size.x * 0.5f && std::fabs(p.y) <= shape.size.y * 0.5f;
  }
  return false;
}

// The shape's bounding box in its local space: min corner and max corner.
std::pair<Kiln::Vector2, Kiln::Vector2> ShapeBounds(const Kiln::ShapeGeometry& shape) {
  switch (shape.kind) {
    case Kiln::ShapeKind::Circle:
    case Kiln::ShapeKind::Ring: return {{-shape.radius, -shape.radius}, {shape.radius, shape.radius}};
    case Kiln::ShapeKind::Polygon: {
      Kiln::Vector2 lo{0.0f, 0.0f}, hi{0.0f, 0.0f};
      // The first vertex replaces the zero start values; otherwise the box of a polygon lying away
      // from the origin would stretch to include the origin.
      bool first = true;
      for (const std::vector<Kiln::Vector2>& piece : shape.pieces) {
        for (const Kiln::Vector2& v : piece) {
          lo = first ? v : Kiln::Vector2{std::min(lo.x, v.x), std::min(lo.y, v.y)};
          hi = first ? v : Kiln::Vector2{std::max(hi.x, v.x), std::max(hi.y, v.y)};
          first = false;
        }
      }
      return {lo, hi};
    }
    case Kiln::ShapeKind::RoundedRect:
    case Kiln::ShapeKind::Box: return {{-shape.size.x * 0.5f, -shape.size.y * 0.5f}, {shape.size.x * 0.5f, shape.size.y * 0.5f}};
  }
  return {{0.0f, 0.0f}, {0.0f, 0.0f}};
}

}  // namespace

void ParticleBurst::Play(const ParticleEffect& value, float delaySeconds) {
  effect = value;
  SetSortingOrder(effect.sortingOrder);
  // A burst that is replaced while running does not pass through Finish, so onFinished does not
  // run for it.
  particles.clear();
  playing = true;
  // Emission waits for the burst's next update, so a position or direction set right after Play applies.
  delayLeftSeconds = std::max(0.0f, delaySeconds);
  waiting = true;
}

void ParticleBurst::Play() { Play(effect, 0.0f); }

// The state is cleared before Finish, so a callback that plays the burst again keeps its new wait.
// On a burst that is not playing, no callback runs.
void ParticleBurst::Stop() {
  particles.clear();
  waiting = false;
  if (playing) Finish();
}

void ParticleBurst::SetUpDirection(Kiln::Vector3 direction) {
  float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  // z is ignored, and the length check avoids dividing by zero; a zero vector is therefore a valid
  // way to ask for world up.
  up = length > 1e-5f ? Kiln::Vector2{direction.x / length, direction.y / length} : Kiln::Vector2{0.0f, 1.0f};
}

void ParticleBurst::SetStartColor(const Kiln::Color& color) {
  startColor = color;
  hasStartColor = true;
}

void ParticleBurst::SetEmissionShape(const Kiln::ShapeGeometry& shape, Kiln::Vector2 scale, float rotationDegrees) {
  emissionShape = shape;
  emissionScale = scale;
  emissionRotationDegrees = rotationDegrees;
  hasEmissionShape = true;
}

Kiln::Vector2 ParticleBurst::EmissionOffset() {
  if (!hasEmissionShape) {
    const float offsetAngle = Random01() * 6.2831853f;
    // The square root spreads particles evenly over the disc's area: a draw of 0.25 gives half the
    // radius, and that inner disc holds a quarter of the area.
    const float offset = effect.emitRadius * std::sqrt(Random01());
    return {std::cos(offsetAngle) * offset, std::sin(offsetAngle) * offset};
  }
  const auto [lo, hi] = ShapeBounds(emissionShape);
  Kiln::Vector2 local{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  // Rejection sampling in the bounding box. A circle fills about 79% of its box, so 16 misses in a
  // row are very unlikely; thin shapes fall back to the box centre more often.
  for (int i = 0; i < EmissionShapeTries; ++i) {
    const Kiln::Vector2 candidate{lo.x + (hi.x - lo.x) * Random01(), lo.y + (hi.y - lo.y) * Random01()};
    if (ShapeContains(emissionShape, candidate)) {
      local = candidate;
      break;
    }
  }
  const float a = emissionRotationDegrees * DegToRad;
  // Scale comes before rotation, so it acts along the shape's own axes: (1,0) scaled by (2,1) and
  // turned 90 degrees lands at (0,2).
  const Kiln::Vector2 scaled{local.x * emissionScale.x, local.y * emissionScale.y};
  return {scaled.x * std::cos(a) - scaled.y * std::sin(a), scaled.x * std::sin(a) + scaled.y * std::cos(a)};
}

float ParticleBurst::Random01() {
  // xorshift32: cheap, and the same burst looks the same on every run.
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  // The low 24 bits fit a float exactly, so the result is at least 0 and always below 1.
  return static_cast<float>(rng & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void ParticleBurst::Emit() {
  Kiln::Vector3 origin = GetTransform().Position();
  // Mixing in the object's id and the frame number makes bursts with different ids scatter
  // differently even when they start in the same frame.
  rng ^= static_cast<uint32_t>(GetGameObject().InstanceId() * 2654435761u) + static_cast<uint32_t>(Kiln::Time::FrameCount());
  // Xorshift can't leave zero: every later draw would be 0.
  if (rng == 0) rng = 0x9E3779B9u;
  float baseAngle = std::atan2(up.y, up.x);
  float spread = std::clamp(effect.spreadDegrees, 0.0f, 360.0f) * DegToRad;
  // A negative count must become 0 before the cast, or it would turn into a huge size.
  particles.reserve(static_cast<size_t>(std::max(0, effect.count)));
  for (int i = 0; i < effect.count; ++i) {
    Particle p;
    // The spread is centred on the up axis: 60 degrees around straight up gives angles from 60 to
    // 120.
    float angle = baseAngle + (Random01() - 0.5f) * spread;
    float speed = effect.minSpeed + (effect.maxSpeed - effect.minSpeed) * Random01();
    const Kiln::Vector2 offset = EmissionOffset();
    p.position = {origin.x + offset.x, origin.y + offset.y};
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.angleDegrees = Random01() * 360.0f;
    p.spinDegreesPerSecond = (Random01() * 2.0f - 1.0f) * effect.maxSpinDegreesPerSecond;
    p.lifetimeSeconds = effect.minLifetimeSeconds + (effect.maxLifetimeSeconds - effect.minLifetimeSeconds) * Random01();
    // Draw divides age by lifetime, so the lifetime must stay above zero.
    p.lifetimeSeconds = std::max(p.lifetimeSeconds, 0.01f);
    if (hasStartColor || effect.colors.empty()) {
      p.color = hasStartColor ? startColor : Kiln::Color{};
    } else {
      // With five colours a draw of 0.99 gives 4.95, index 4; the min caps the index at the last
      // colour.
      p.color = effect.colors[std::min(effect.colors.size() - 1, static_cast<size_t>(Random01() * effect.colors.size()))];
    }
    p.depth = origin.z;
    particles.push_back(p);
  }
  if (particles.empty()) Finish();
}

void ParticleBurst::Update() {
  if (!playing) return;
  float dt = Kiln::Time::DeltaTime();
  if (waiting) {
    // A delay of 0.05 s at 0.02 s per update emits on the third update; a zero delay emits on the
    // first.
    if (delayLeftSeconds > 0.0f) {
      delayLeftSeconds -= dt;
      if (delayLeftSeconds > 0.0f) return;
    }
    waiting = false;
    Emit();
    // New particles stay at age 0 and at their start position until the next update.
    return;
  }
  // The clamp matters on long frames: drag 1.5 over 1 s would give -0.5 and throw particles
  // backwards, while 0 merely stops them.
  float keep = std::max(0.0f, 1.0f - effect.drag * dt);
  for (Particle& p : particles) {
    p.ageSeconds += dt;
    p.velocity.y -= effect.gravity * dt;
    p.velocity = {p.velocity.x * keep, p.velocity.y * keep};
    p.position = {p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt};
    p.angleDegrees += p.spinDegreesPerSecond * dt;
  }
  // Survivors are younger than their lifetime, which keeps Draw's t below 1.
  std::erase_if(particles, [](const Particle& p) { return p.ageSeconds >= p.lifetimeSeconds; });
  if (particles.empty()) Finish();
}

void ParticleBurst::Finish() {
  // Cleared before the callback, so that a Play made inside it sets the flag again and the check
  // below leaves the object active.
  playing = false;
  if (onFinished) onFinished();
  // Deactivating returns the burst to its pool; guard against a callback that already did or replayed it.
  if (!playing && GetGameObject().ActiveSelf()) GetGameObject().SetActive(false);
}

// Resets the burst without going through Finish, so onFinished does not run from here.
void ParticleBurst::OnDisable() {
  WorldRenderer::OnDisable();
  particles.clear();
  waiting = false;
  playing = false;
}

void ParticleBurst::Draw(Kiln::Renderer& renderer, const Kiln::OrthoCamera& camera,
                         std::span<const Kiln::ScreenShape* const>) {
  const float ppu = camera.PixelsPerUnit();
  for (const Particle& p : particles) {
    float t = p.ageSeconds / p.lifetimeSeconds;
    float size = (effect.startSize + (effect.endSize - effect.startSize) * t) * ppu;
    // Full alpha up to two thirds of the lifetime, then a straight fall to 0: t = 0.8 gives 0.6.
    float alpha = effect.fadeOut && t > 2.0f / 3.0f ? (1.0f - t) * 3.0f : 1.0f;
    Kiln::Color color = p.color.WithAlpha(p.color.a * std::clamp(alpha, 0.0f, 1.0f));
    if (color.IsInvisible() || size <= 0.0f) continue;
    Kiln::Vector2 c = camera.WorldToScreen({p.position.x, p.position.y, p.depth});
    if (effect.shape == ParticleEffect::Shape::Circle) {
      renderer.FillCircle({c.x, c.y}, size * 0.5f, color);
      continue;
    }
    // A square turned by its spin; screen y points down, so the angle's sine flips.
    float a = p.angleDegrees * DegToRad;
    // Both terms already carry the half side, so at angle 0 and size 10 the corners lie 5 pixels
    // from the centre on each axis.
    float ca = std::cos(a) * size * 0.5f, sa = std::sin(a) * size * 0.5f;
    Kiln::PointF corners[4] = {{c.x + ca - sa, c.y - (sa + ca)}, {c.x - ca - sa, c.y - (-sa + ca)},
                               {c.x - ca + sa, c.y - (-sa - ca)}, {c.x + ca + sa, c.y - (sa - ca)}};
    renderer.FillPolygon(corners, color);
  }
}

}  // namespace Brindle
