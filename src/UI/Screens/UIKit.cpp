#include "UI/Screens/UIKit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Render/IconRegistry.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Transform.h"
#include "Framework/Ease.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TutorialOverlay.h"
#include "UI/Screens/UILayout.h"

namespace Velmora {

namespace {

using Kiln::Color;
using Kiln::PointF;
using Kiln::RectF;
using Kiln::Renderer;

// Screen coordinates here run downwards, so in the painters below subtracting from y moves up.
PointF Centre(const RectF& box) { return {box.x + box.w * 0.5f, box.y + box.h * 0.5f}; }
float Radius(const RectF& box) { return std::min(box.w, box.h) * 0.5f; }

// Two circles and a triangle whose wide edge runs through them. The red is fixed and just the
// alpha comes from the tint, so fading works but recolouring does not.
void DrawHeart(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const Color red{0.93f, 0.26f, 0.33f, tint.a};
  r.FillCircle({c.x - s * 0.45f, c.y - s * 0.25f}, s * 0.5f, red);
  r.FillCircle({c.x + s * 0.45f, c.y - s * 0.25f}, s * 0.5f, red);
  const std::array<PointF, 3> tip{PointF{c.x - s * 0.93f, c.y - s * 0.08f}, PointF{c.x + s * 0.93f, c.y - s * 0.08f},
                                  PointF{c.x, c.y + s * 0.92f}};
  r.FillPolygon(tip, red);
  r.FillCircle({c.x - s * 0.45f, c.y - s * 0.38f}, s * 0.16f, Color{1, 1, 1, 0.55f * tint.a});
}

void DrawPause(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  // The bars mirror each other about the centre: the left one spans -0.55 to -0.17 of s and the
  // right one 0.17 to 0.55.
  r.FillRoundedRect({c.x - s * 0.55f, c.y - s * 0.7f, s * 0.38f, s * 1.4f}, s * 0.1f, tint);
  r.FillRoundedRect({c.x + s * 0.17f, c.y - s * 0.7f, s * 0.38f, s * 1.4f}, s * 0.1f, tint);
}

void DrawPlay(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  // The point reaches 0.75 s to the right but the back edge just 0.5 s to the left. A triangle's
  // weight sits towards its base, so this keeps the shape looking centred.
  const std::array<PointF, 3> t{PointF{c.x - s * 0.5f, c.y - s * 0.75f}, PointF{c.x + s * 0.75f, c.y},
                                PointF{c.x - s * 0.5f, c.y + s * 0.75f}};
  r.FillPolygon(t, tint);
}

void DrawGear(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  // Eight teeth, 45 degrees apart. They are circles of 0.2 s centred at 0.72 s, almost on the
  // ring's outer edge at 0.7 s, so about half of each sticks out and the ring covers the joins.
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
    const PointF p{c.x + std::cos(a) * s * 0.72f, c.y + std::sin(a) * s * 0.72f};
    r.FillCircle(p, s * 0.2f, tint);
  }
  r.FillRing(c, s * 0.7f, s * 0.28f, tint);
}

void DrawHome(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const std::array<PointF, 3> roof{PointF{c.x - s * 0.9f, c.y - s * 0.05f}, PointF{c.x, c.y - s * 0.85f},
                                   PointF{c.x + s * 0.9f, c.y - s * 0.05f}};
  r.FillPolygon(roof, tint);
  // The walls start at -0.1 s, slightly above the roof's lower edge at -0.05 s, so no seam shows
  // between the two shapes.
  r.FillRect({c.x - s * 0.6f, c.y - s * 0.1f, s * 1.2f, s * 0.85f}, tint);
  // The door is a translucent black patch over the wall, not a hole, so it darkens any tint. Its
  // bottom meets the wall's at 0.75 s.
  r.FillRect({c.x - s * 0.18f, c.y + s * 0.25f, s * 0.36f, s * 0.5f}, Color{0, 0, 0, 0.25f * tint.a});
}

void DrawRestart(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const float ro = s * 0.75f;
  const float thickness = s * 0.24f;
  // An open ring: segments around three quarters of the circle, then an arrow head.
  const int steps = 18;
  // The arc runs from -1.2 to 3.7 radians in 18 straight pieces of about 0.27 each, which is 78
  // percent of a full turn. With y pointing down, growing angles go clockwise from the upper
  // right.
  for (int i = 0; i < steps; ++i) {
    const float a0 = -1.2f + static_cast<float>(i) * 4.9f / steps;
    const float a1 = -1.2f + static_cast<float>(i + 1) * 4.9f / steps;
    r.DrawLine({c.x + std::cos(a0) * ro, c.y + std::sin(a0) * ro}, {c.x + std::cos(a1) * ro, c.y + std::sin(a1) * ro},
               thickness, tint);
  }
  // The same angle as the arc's start, so the arrow head sits on that open end. If one changes,
  // the other has to follow.
  const float a = -1.2f;
  const PointF tip{c.x + std::cos(a) * ro, c.y + std::sin(a) * ro};
  const std::array<PointF, 3> head{PointF{tip.x - s * 0.42f, tip.y - s * 0.2f}, PointF{tip.x + s * 0.3f, tip.y - s * 0.38f},
                                   PointF{tip.x + s * 0.05f, tip.y + s * 0.38f}};
  r.FillPolygon(head, tint);
}

void DrawClose(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  // The scaling is folded into s here, so the line thickness shrinks with it: 0.42 of s is about
  // 0.26 of the full radius.
  const float s = Radius(box) * 0.62f;
  r.DrawLine({c.x - s, c.y - s}, {c.x + s, c.y + s}, s * 0.42f, tint);
  r.DrawLine({c.x - s, c.y + s}, {c.x + s, c.y - s}, s * 0.42f, tint);
}

void DrawGift(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const Color body{0.95f, 0.35f, 0.45f, tint.a};
  const Color ribbon{1.0f, 0.85f, 0.25f, tint.a};
  r.FillRoundedRect({c.x - s * 0.8f, c.y - s * 0.25f, s * 1.6f, s * 1.05f}, s * 0.12f, body);
  // The lid is wider than the box by 0.1 s on both sides and overlaps its top. The ribbon comes
  // after both so that it crosses them, ending at 0.8 s where the box ends.
  r.FillRoundedRect({c.x - s * 0.9f, c.y - s * 0.5f, s * 1.8f, s * 0.36f}, s * 0.1f, body);
  r.FillRect({c.x - s * 0.14f, c.y - s * 0.5f, s * 0.28f, s * 1.3f}, ribbon);
  r.FillCircle({c.x - s * 0.3f, c.y - s * 0.68f}, s * 0.22f, ribbon);
  r.FillCircle({c.x + s * 0.3f, c.y - s * 0.68f}, s * 0.22f, ribbon);
}

void DrawStore(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const Color bag{0.35f, 0.75f, 0.98f, tint.a};
  r.FillRoundedRect({c.x - s * 0.75f, c.y - s * 0.35f, s * 1.5f, s * 1.2f}, s * 0.18f, bag);
  // The handle is a full ring centred on the bag's top edge; its lower half disappears into the
  // bag because both have one colour.
  r.FillRing({c.x, c.y - s * 0.35f}, s * 0.45f, s * 0.3f, bag);
  r.FillCircle({c.x, c.y + s * 0.22f}, s * 0.3f, Color{1.0f, 0.8f, 0.16f, tint.a});
}

void DrawClock(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  r.FillRing(c, s * 0.9f, s * 0.7f, tint);
  // The hands point straight up and to the right, so the clock reads three.
  r.DrawLine(c, {c.x, c.y - s * 0.5f}, s * 0.16f, tint);
  r.DrawLine(c, {c.x + s * 0.38f, c.y}, s * 0.16f, tint);
}

// An arc of a circle drawn as short line segments, from angle a0 to a1 (radians, y down).
void DrawArc(Renderer& r, PointF c, float radius, float a0, float a1, float thickness, const Color& tint) {
  const int steps = 10;
  for (int i = 0; i < steps; ++i) {
    const float t0 = a0 + (a1 - a0) * static_cast<float>(i) / steps;
    const float t1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / steps;
    r.DrawLine({c.x + std::cos(t0) * radius, c.y + std::sin(t0) * radius},
               {c.x + std::cos(t1) * radius, c.y + std::sin(t1) * radius}, thickness, tint);
  }
}

// A loudspeaker with two sound waves to its right.
void DrawSpeaker(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  r.FillRect({c.x - s * 0.9f, c.y - s * 0.28f, s * 0.4f, s * 0.56f}, tint);
  const std::array<PointF, 4> cone{PointF{c.x - s * 0.55f, c.y - s * 0.28f}, PointF{c.x - s * 0.05f, c.y - s * 0.75f},
                                   PointF{c.x - s * 0.05f, c.y + s * 0.75f}, PointF{c.x - s * 0.55f, c.y + s * 0.28f}};
  r.FillPolygon(cone, tint);
  const PointF mouth{c.x - s * 0.05f, c.y};
  DrawArc(r, mouth, s * 0.42f, -0.85f, 0.85f, s * 0.13f, tint);
  DrawArc(r, mouth, s * 0.78f, -0.85f, 0.85f, s * 0.13f, tint);
}

// Privacy: a shield with a tick on it.
void DrawShield(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const std::array<PointF, 6> shield{PointF{c.x - s * 0.7f, c.y - s * 0.6f}, PointF{c.x, c.y - s * 0.88f},
                                     PointF{c.x + s * 0.7f, c.y - s * 0.6f}, PointF{c.x + s * 0.62f, c.y + s * 0.15f},
                                     PointF{c.x, c.y + s * 0.9f},            PointF{c.x - s * 0.62f, c.y + s * 0.15f}};
  r.FillPolygon(shield, tint);
  const Color mark{0, 0, 0, 0.35f * tint.a};
  r.DrawLine({c.x - s * 0.32f, c.y}, {c.x - s * 0.06f, c.y + s * 0.26f}, s * 0.16f, mark);
  r.DrawLine({c.x - s * 0.06f, c.y + s * 0.26f}, {c.x + s * 0.36f, c.y - s * 0.24f}, s * 0.16f, mark);
}

// Terms: a page of text.
void DrawDocument(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  r.FillRoundedRect({c.x - s * 0.6f, c.y - s * 0.82f, s * 1.2f, s * 1.64f}, s * 0.14f, tint);
  const Color line{0, 0, 0, 0.35f * tint.a};
  for (int i = 0; i < 4; ++i) {
    const float y = c.y - s * 0.45f + static_cast<float>(i) * s * 0.3f;
    const float end = i == 3 ? c.x + s * 0.05f : c.x + s * 0.35f;
    r.DrawLine({c.x - s * 0.35f, y}, {end, y}, s * 0.12f, line);
  }
}

// Leaving: a door frame open to the right with an arrow going out through it.
void DrawSignOut(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const float thickness = s * 0.22f;
  const float left = c.x - s * 0.8f;
  const float right = c.x + s * 0.05f;
  const float top = c.y - s * 0.8f;
  const float bottom = c.y + s * 0.8f;
  r.DrawLine({left, top}, {left, bottom}, thickness, tint);
  r.DrawLine({left, top}, {right, top}, thickness, tint);
  r.DrawLine({left, bottom}, {right, bottom}, thickness, tint);
  r.DrawLine({right, top}, {right, c.y - s * 0.38f}, thickness, tint);
  r.DrawLine({right, bottom}, {right, c.y + s * 0.38f}, thickness, tint);
  const float tipX = c.x + s * 0.9f;
  r.DrawLine({c.x - s * 0.35f, c.y}, {tipX - s * 0.3f, c.y}, thickness, tint);
  const std::array<PointF, 3> head{PointF{tipX - s * 0.42f, c.y - s * 0.36f}, PointF{tipX, c.y},
                                   PointF{tipX - s * 0.42f, c.y + s * 0.36f}};
  r.FillPolygon(head, tint);
}

// A phone shaking: its body upright with a screen, short strokes on both sides.
void DrawVibrate(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  r.FillRoundedRect({c.x - s * 0.36f, c.y - s * 0.8f, s * 0.72f, s * 1.6f}, s * 0.14f, tint);
  r.FillRect({c.x - s * 0.24f, c.y - s * 0.58f, s * 0.48f, s * 1.04f}, Color{0, 0, 0, 0.3f * tint.a});
  const float thickness = s * 0.11f;
  for (float side : {-1.0f, 1.0f}) {
    r.DrawLine({c.x + side * s * 0.58f, c.y - s * 0.42f}, {c.x + side * s * 0.58f, c.y + s * 0.42f}, thickness, tint);
    r.DrawLine({c.x + side * s * 0.82f, c.y - s * 0.24f}, {c.x + side * s * 0.82f, c.y + s * 0.24f}, thickness, tint);
  }
}

void DrawNote(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  r.FillCircle({c.x - s * 0.35f, c.y + s * 0.5f}, s * 0.3f, tint);
  r.FillCircle({c.x + s * 0.45f, c.y + s * 0.35f}, s * 0.3f, tint);
  // Both stems stand 0.25 s right of their head's centre, just inside the head's 0.3 s radius, so
  // they join without a gap. The thicker beam then slants between the two stem tops.
  r.DrawLine({c.x - s * 0.1f, c.y + s * 0.5f}, {c.x - s * 0.1f, c.y - s * 0.7f}, s * 0.14f, tint);
  r.DrawLine({c.x + s * 0.7f, c.y + s * 0.35f}, {c.x + s * 0.7f, c.y - s * 0.85f}, s * 0.14f, tint);
  r.DrawLine({c.x - s * 0.1f, c.y - s * 0.7f}, {c.x + s * 0.7f, c.y - s * 0.85f}, s * 0.26f, tint);
}

// The tutorial's pointing hand: a white glove with a dark outline and an orange cuff, the index finger out.
// Drawn in unit coordinates across the box (u) and from the fingertip (v = 0) to the cuff (v = 1); pointing
// down mirrors it, so the fingertip is at the top centre of the box or at its bottom centre.
void DrawHand(Renderer& r, const RectF& box, const Color& tint, bool down) {
  // Maps unit coordinates into the box. In a box at y 0 with height 100, v = 0.09 gives 9 when
  // pointing up and 91 when pointing down.
  auto at = [&](float u, float v) {
    return PointF{box.x + u * box.w, down ? box.y + box.h - v * box.h : box.y + v * box.h};
  };
  // Radii use this one length while positions stretch with the box, so the fingers stay round in
  // an odd-shaped box.
  const float unit = std::min(box.w, box.h * 0.8f);
  // A thick line with a circle at both ends, which gives the fingers their rounded tips.
  auto capsule = [&](float u0, float v0, float u1, float v1, float radius, const Color& c) {
    const PointF a = at(u0, v0);
    const PointF b = at(u1, v1);
    r.FillCircle(a, radius * unit, c);
    r.FillCircle(b, radius * unit, c);
    r.DrawLine(a, b, radius * unit * 2.0f, c);
  };
  auto palm = [&](float grow, const Color& c) {
    // Mirroring turns the larger v into the smaller y, so the two ends are swapped when pointing
    // down. In a box 100 high the palm then runs from 6 to 54 instead of 46 to 94; without the
    // swap its height would be negative.
    const PointF lo = at(0.30f, down ? 0.94f : 0.46f);
    const PointF hi = at(0.88f, down ? 0.46f : 0.94f);
    const float g = grow * unit;
    r.FillRoundedRect({lo.x - g, lo.y - g, hi.x - lo.x + 2 * g, hi.y - lo.y + 2 * g}, 0.14f * unit + g, c);
  };
  // The whole silhouette as one call, so it can be drawn enlarged for the outline and again at
  // true size. The grow value widens the finger radii and pushes out the palm's edges and corners.
  auto glove = [&](float grow, const Color& c) {
    capsule(0.5f, 0.09f, 0.5f, 0.56f, 0.105f + grow, c);
    capsule(0.64f, 0.5f, 0.66f, 0.6f, 0.095f + grow, c);
    capsule(0.77f, 0.55f, 0.78f, 0.64f, 0.09f + grow, c);
    capsule(0.87f, 0.61f, 0.87f, 0.7f, 0.08f + grow, c);
    capsule(0.34f, 0.74f, 0.16f, 0.56f, 0.085f + grow, c);
    palm(grow, c);
  };
  const Color outline{0.16f, 0.14f, 0.2f, tint.a};
  const Color white{1.0f, 1.0f, 1.0f, tint.a};
  const Color crease{0.78f, 0.8f, 0.86f, tint.a};
  const Color cuff{0.98f, 0.58f, 0.2f, tint.a};
  // Order matters from here: the enlarged dark glove, the cuff's dark border, the white glove on
  // top, then the creases and the cuff itself. Outlining finger by finger would leave dark lines
  // across the joined shape.
  glove(0.045f, outline);
  // The v values are swapped for pointing down for the same reason as in the palm.
  const PointF c0 = at(0.27f, down ? 1.0f : 0.86f);
  const PointF c1 = at(0.91f, down ? 0.86f : 1.0f);
  const float g = 0.045f * unit;
  r.FillRoundedRect({c0.x - g, c0.y - g, c1.x - c0.x + 2 * g, c1.y - c0.y + 2 * g}, 0.06f * unit, outline);
  glove(0.0f, white);
  r.DrawLine(at(0.57f, 0.6f), at(0.57f, 0.76f), 0.025f * unit, crease);
  r.DrawLine(at(0.71f, 0.64f), at(0.71f, 0.78f), 0.025f * unit, crease);
  r.FillRoundedRect({c0.x, c0.y, c1.x - c0.x, c1.y - c0.y}, 0.05f * unit, cuff);
}

void DrawHandUp(Renderer& r, const RectF& box, const Color& tint) { DrawHand(r, box, tint, false); }
void DrawHandDown(Renderer& r, const RectF& box, const Color& tint) { DrawHand(r, box, tint, true); }
// ---- power-up icons: full-colour pictures, dimmed by the tint's alpha -------------------------------------

Color WithTintAlpha(Color c, const Color& tint) { return Color{c.r, c.g, c.b, c.a * tint.a}; }

// Layers from back to front: a shadow set slightly lower, the rim, the lighter top and the cross
// slot. It takes a centre and radius instead of a box so it can be placed as part of a larger
// icon.
void DrawScrewHead(Renderer& r, PointF c, float radius, const Color& tint) {
  r.FillCircle({c.x, c.y + radius * 0.12f}, radius, WithTintAlpha({0.0f, 0.0f, 0.0f, 0.3f}, tint));
  r.FillCircle(c, radius, WithTintAlpha({0.78f, 0.8f, 0.85f, 1.0f}, tint));
  r.FillCircle(c, radius * 0.78f, WithTintAlpha({0.9f, 0.91f, 0.94f, 1.0f}, tint));
  const Color slot = WithTintAlpha({0.35f, 0.37f, 0.42f, 1.0f}, tint);
  r.DrawLine({c.x - radius * 0.5f, c.y - radius * 0.5f}, {c.x + radius * 0.5f, c.y + radius * 0.5f}, radius * 0.22f, slot);
  r.DrawLine({c.x - radius * 0.5f, c.y + radius * 0.5f}, {c.x + radius * 0.5f, c.y - radius * 0.5f}, radius * 0.22f, slot);
}

// A plank broken in two, splinters flying from the break.
void DrawPowerUpDestroyPlank(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  const Color wood = WithTintAlpha({0.93f, 0.62f, 0.3f, 1.0f}, tint);
  const Color edge = WithTintAlpha({0.62f, 0.36f, 0.16f, 1.0f}, tint);
  const std::array<PointF, 5> left{PointF{c.x - s * 0.95f, c.y - s * 0.05f}, PointF{c.x - s * 0.1f, c.y - s * 0.55f},
                                   PointF{c.x + s * 0.02f, c.y - s * 0.25f}, PointF{c.x - s * 0.12f, c.y - s * 0.02f},
                                   PointF{c.x - s * 0.75f, c.y + s * 0.35f}};
  const std::array<PointF, 5> right{PointF{c.x + s * 0.12f, c.y + s * 0.05f}, PointF{c.x + s * 0.02f, c.y + s * 0.28f},
                                    PointF{c.x + s * 0.1f, c.y + s * 0.55f}, PointF{c.x + s * 0.95f, c.y + s * 0.1f},
                                    PointF{c.x + s * 0.8f, c.y - s * 0.28f}};
  // The dark pieces go down first and the smaller wood faces over them, which leaves the dark
  // colour showing as an edge.
  r.FillPolygon(left, edge);
  r.FillPolygon(right, edge);
  const std::array<PointF, 5> leftFace{PointF{c.x - s * 0.88f, c.y - s * 0.1f}, PointF{c.x - s * 0.12f, c.y - s * 0.52f},
                                       PointF{c.x - s * 0.02f, c.y - s * 0.28f}, PointF{c.x - s * 0.15f, c.y - s * 0.08f},
                                       PointF{c.x - s * 0.74f, c.y + s * 0.24f}};
  const std::array<PointF, 5> rightFace{PointF{c.x + s * 0.15f, c.y + s * 0.0f}, PointF{c.x + s * 0.06f, c.y + s * 0.24f},
                                        PointF{c.x + s * 0.12f, c.y + s * 0.44f}, PointF{c.x + s * 0.88f, c.y + s * 0.04f},
                                        PointF{c.x + s * 0.76f, c.y - s * 0.24f}};
  r.FillPolygon(leftFace, wood);
  r.FillPolygon(rightFace, wood);
  const Color spark = WithTintAlpha({1.0f, 0.9f, 0.35f, 1.0f}, tint);
  r.FillCircle({c.x + s * 0.05f, c.y - s * 0.8f}, s * 0.12f, spark);
  r.FillCircle({c.x - s * 0.35f, c.y + s * 0.7f}, s * 0.1f, spark);
  r.FillCircle({c.x + s * 0.45f, c.y - s * 0.6f}, s * 0.08f, spark);
}

// An empty board hole with a "+" beside it.
void DrawPowerUpExtraHole(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  // The hole is shifted down and left to leave the upper right corner for the plus badge, which is
  // drawn later and overlaps it.
  const PointF hole{c.x - s * 0.12f, c.y + s * 0.1f};
  r.FillCircle(hole, s * 0.62f, WithTintAlpha({0.55f, 0.38f, 0.22f, 1.0f}, tint));
  r.FillCircle(hole, s * 0.44f, WithTintAlpha({0.16f, 0.11f, 0.08f, 1.0f}, tint));
  const PointF plus{c.x + s * 0.55f, c.y - s * 0.5f};
  r.FillCircle(plus, s * 0.36f, WithTintAlpha({0.3f, 0.75f, 0.38f, 1.0f}, tint));
  const Color white = WithTintAlpha({1, 1, 1, 1}, tint);
  r.DrawLine({plus.x - s * 0.2f, plus.y}, {plus.x + s * 0.2f, plus.y}, s * 0.12f, white);
  r.DrawLine({plus.x, plus.y - s * 0.2f}, {plus.x, plus.y + s * 0.2f}, s * 0.12f, white);
}

// A screw head lifting out, an arrow up.
void DrawPowerUpRemoveScrew(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  DrawScrewHead(r, {c.x - s * 0.15f, c.y + s * 0.2f}, s * 0.6f, tint);
  const Color arrow = WithTintAlpha({0.95f, 0.35f, 0.3f, 1.0f}, tint);
  const PointF top{c.x + s * 0.62f, c.y - s * 0.9f};
  // The shaft begins 0.25 s below the tip, inside the head that reaches down to 0.32 s, so the two
  // parts overlap and join.
  r.DrawLine({top.x, top.y + s * 0.25f}, {top.x, c.y + s * 0.1f}, s * 0.16f, arrow);
  const std::array<PointF, 3> head{PointF{top.x - s * 0.28f, top.y + s * 0.32f}, PointF{top.x, top.y},
                                   PointF{top.x + s * 0.28f, top.y + s * 0.32f}};
  r.FillPolygon(head, arrow);
}

// A stopwatch with a frost-blue face.
void DrawPowerUpTimer(Renderer& r, const RectF& box, const Color& tint) {
  const PointF c = Centre(box);
  const float s = Radius(box);
  // The face sits a little below the centre to leave room for the button on top; the hands and the
  // glint are placed from it and move with it.
  const PointF face{c.x, c.y + s * 0.1f};
  const Color frame = WithTintAlpha({0.3f, 0.55f, 0.9f, 1.0f}, tint);
  r.FillRect({c.x - s * 0.14f, c.y - s * 0.95f, s * 0.28f, s * 0.24f}, frame);
  r.FillCircle(face, s * 0.78f, frame);
  r.FillCircle(face, s * 0.62f, WithTintAlpha({0.86f, 0.95f, 1.0f, 1.0f}, tint));
  const Color hand = WithTintAlpha({0.18f, 0.3f, 0.55f, 1.0f}, tint);
  r.DrawLine(face, {face.x, face.y - s * 0.45f}, s * 0.1f, hand);
  r.DrawLine(face, {face.x + s * 0.32f, face.y + s * 0.1f}, s * 0.1f, hand);
  const Color ice = WithTintAlpha({1, 1, 1, 0.9f}, tint);
  r.FillCircle({face.x - s * 0.32f, face.y - s * 0.25f}, s * 0.09f, ice);
}

}  // namespace

void UIKit::RegisterIcons() {
  Kiln::IconRegistry::Register("heart", DrawHeart);
  Kiln::IconRegistry::Register("pause", DrawPause);
  Kiln::IconRegistry::Register("play", DrawPlay);
  Kiln::IconRegistry::Register("gear", DrawGear);
  Kiln::IconRegistry::Register("home", DrawHome);
  Kiln::IconRegistry::Register("restart", DrawRestart);
  Kiln::IconRegistry::Register("close", DrawClose);
  Kiln::IconRegistry::Register("gift", DrawGift);
  Kiln::IconRegistry::Register("store", DrawStore);
  Kiln::IconRegistry::Register("clock", DrawClock);
  Kiln::IconRegistry::Register("speaker", DrawSpeaker);
  Kiln::IconRegistry::Register("note", DrawNote);
  Kiln::IconRegistry::Register("vibrate", DrawVibrate);
  Kiln::IconRegistry::Register("signout", DrawSignOut);
  Kiln::IconRegistry::Register("shield", DrawShield);
  Kiln::IconRegistry::Register("document", DrawDocument);
  Kiln::IconRegistry::Register(Brindle::TutorialOverlay::HandIcon, DrawHandUp);
  Kiln::IconRegistry::Register(Brindle::TutorialOverlay::HandDownIcon, DrawHandDown);
  Kiln::IconRegistry::Register("pu_destroy_plank", DrawPowerUpDestroyPlank);
  Kiln::IconRegistry::Register("pu_extra_hole", DrawPowerUpExtraHole);
  Kiln::IconRegistry::Register("pu_remove_screw", DrawPowerUpRemoveScrew);
  Kiln::IconRegistry::Register("pu_timer", DrawPowerUpTimer);
}

// Scales the colour and leaves alpha as it is: 0.5 with a factor of 0.68 becomes 0.34. Nothing is
// clamped, so a factor above 1 can push a channel past 1.
Kiln::Color UIKit::Darker(Kiln::Color color, float factor) {
  return Kiln::Color{color.r * factor, color.g * factor, color.b * factor, color.a};
}

Brindle::RectTransform* UIKit::MakeRect(Kiln::Transform& parent, const std::string& name, const std::string& key) {
  Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent);
  Brindle::RectTransform* rect = Brindle::RectTransform::Ensure(*object);
  // An empty key means the caller does the placing, as the in-game page does for its freeze fill
  // and message text by calling Stretch afterwards.
  if (!key.empty()) UILayout::Place(*rect, key);
  return rect;
}

Brindle::RectTransform* UIKit::MakeStretched(Kiln::Transform& parent, const std::string& name) {
  Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent);
  Brindle::RectTransform* rect = Brindle::RectTransform::Ensure(*object);
  rect->Stretch();
  return rect;
}

Brindle::Image* UIKit::MakePanel(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                 Kiln::Color color, bool rounded) {
  Brindle::RectTransform* rect = MakeRect(parent, name, key);
  auto* image = rect->GetGameObject().AddComponent<Brindle::Image>();
  // A colour named in the layout wins over the argument, so changing the argument has no effect
  // for a key that has one.
  const std::string colorName = key.empty() ? std::string() : UILayout::ColorName(key);
  image->SetColor(colorName.empty() ? color : UILayout::Color(colorName));
  if (rounded) image->sprite = Brindle::Image::SpriteKind::Rounded;
  // Panels ignore taps unless the caller turns this on, so a decorative panel does not block what
  // lies behind it.
  image->raycastTarget = false;
  return image;
}

Brindle::Image* UIKit::MakeBackdrop(Kiln::Transform& parent, const std::string& name, Kiln::Color color) {
  Brindle::RectTransform* rect = MakeStretched(parent, name);
  auto* image = rect->GetGameObject().AddComponent<Brindle::Image>();
  image->SetColor(color);
  // The opposite of MakePanel: a backdrop covers its parent and takes the taps, so they do not
  // reach the page underneath.
  image->raycastTarget = true;
  return image;
}

Brindle::Text* UIKit::MakeLabel(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                const std::string& text, float fontSize, Kiln::Color color) {
  Brindle::RectTransform* rect = MakeRect(parent, name, key);
  auto* label = rect->GetGameObject().AddComponent<Brindle::Text>();
  label->text = text;
  // The fontSize argument counts as the default when a key is given, and is used unchanged when
  // there is none.
  label->fontSize = key.empty() ? fontSize : UILayout::Font(key, fontSize);
  const std::string colorName = key.empty() ? std::string() : UILayout::ColorName(key);
  label->SetColor(colorName.empty() ? color : UILayout::Color(colorName));
  label->raycastTarget = false;
  // Labels stay on one line by default; longer texts turn wrapping on after this returns.
  label->wordWrap = false;
  return label;
}

Brindle::Button* UIKit::MakeButton(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                   const std::string& caption, const std::string& colorName,
                                   Brindle::Text** captionOut) {
  Brindle::RectTransform* rect = MakeRect(parent, name, key);
  Kiln::GameObject& object = rect->GetGameObject();
  const std::string layoutColor = UILayout::ColorName(key);
  // The layout's colour name comes first and the caller's second. The lip is derived from the
  // result, so it follows the face whichever one is used.
  const Kiln::Color face = UILayout::Color(layoutColor.empty() ? colorName : layoutColor);
  // The lip: a darker copy of the face a little lower, so the button stands off the screen.
  Brindle::RectTransform* lipRect = MakeStretched(object.GetTransform(), "Lip");
  // Moves the bottom edge down, by 12 units by default, while the other edges stay put. The lip
  // therefore also lies behind the whole face and must be drawn before it.
  lipRect->SetOffsetMin({0.0f, -UILayout::Value("button.lip", 12.0f)});
  lipRect->SetOffsetMax({0.0f, 0.0f});
  auto* lip = lipRect->GetGameObject().AddComponent<Brindle::Image>();
  lip->sprite = Brindle::Image::SpriteKind::Rounded;
  lip->SetColor(Darker(face, 0.68f));
  lip->raycastTarget = false;
  Brindle::RectTransform* faceRect = MakeStretched(object.GetTransform(), "Face");
  auto* faceImage = faceRect->GetGameObject().AddComponent<Brindle::Image>();
  faceImage->sprite = Brindle::Image::SpriteKind::Rounded;
  faceImage->SetColor(face);
  // The face takes the taps for the button; the lip and the caption do not, so pressing the
  // visible lip below the face is not a hit on either.
  faceImage->raycastTarget = true;
  auto* button = object.AddComponent<Brindle::Button>();
  button->SetTargetGraphic(faceImage);
  // The caption defaults to 0.42 of the button's height, so 100 gives 42. That height is read from
  // the size delta, so the rect must have been placed already, with anchors that do not stretch
  // vertically. As a child of the face, the caption moves with it.
  Brindle::Text* label = MakeLabel(faceRect->GetTransform(), "Caption", "", caption,
                                   UILayout::Font(key, rect->SizeDelta().y * 0.42f), UILayout::Color("buttonText"));
  label->Rect().Stretch();
  label->wordWrap = false;
  if (captionOut != nullptr) *captionOut = label;
  return button;
}

Brindle::Button* UIKit::MakeIconButton(Kiln::Transform& parent, const std::string& name, const std::string& key,
                                       const std::string& icon, const std::string& colorName) {
  Brindle::Text* caption = nullptr;
  Brindle::Button* button = MakeButton(parent, name, key, Icon(icon), colorName, &caption);
  // An icon may fill more of the button than words do, so the default rises to 0.6 of the height:
  // 60 where MakeButton would give 42. A font size in the layout still takes precedence.
  caption->fontSize = UILayout::Font(key, button->GetComponent<Brindle::RectTransform>()->SizeDelta().y * 0.6f);
  return button;
}

Brindle::CanvasGroup* UIKit::AddGroup(Kiln::GameObject& object) {
  // Reuses a group already on the object, so asking twice returns the same one and two alphas do
  // not stack.
  auto* group = object.GetComponent<Brindle::CanvasGroup>();
  return group != nullptr ? group : object.AddComponent<Brindle::CanvasGroup>();
}

}  // namespace Velmora

#include "Framework/Tween.h"

namespace Velmora {

void UIScaleAnimation::SetScale(float value) {
  // Does nothing once the target is gone, so the methods using it need no check of their own.
  if (Kiln::GameObject* object = target.Get()) object->GetTransform().SetLocalScale({value, value, 1.0f});
}

// Stops the motion and leaves the scale wherever it had got to.
void UIScaleAnimation::Kill() { tween.Kill(); }

void UIScaleAnimation::ShowImmediately() {
  // Killed first, or a running tween would overwrite the scale on its next step.
  tween.Kill();
  SetScale(1.0f);
}

void UIScaleAnimation::HideImmediately() {
  tween.Kill();
  // Hidden here means a scale of zero; the object stays active.
  SetScale(0.0f);
}

void UIScaleAnimation::Show(float multiplier, float duration, float delay, std::function<void()> onDone) {
  tween.Kill();
  Kiln::GameObject* object = target.Get();
  if (object == nullptr) {
    // Callers may chain work on onDone, so it still runs without a target, at once and with the
    // delay skipped.
    if (onDone) onDone();
    return;
  }
  // Keeps the object invisible during the delay, before the tween takes its first step.
  SetScale(0.0f);
  // The step function captures this checked pointer and not the animation itself, so it copes with
  // the target being destroyed midway.
  Kiln::ObjectPtr<Kiln::GameObject> watched = object;
  // Grows past full size over most of the time, then settles: the pop of a button appearing.
  tween = Brindle::Tween::DoFloat(0.0f, 1.0f, duration, [watched, multiplier](float t) {
            Kiln::GameObject* o = watched.Get();
            if (o == nullptr) return;
            const float rise = 0.65f;
            // Both parts meet at the multiplier, so there is no jump. With 1.1 the scale is about
            // 0.96 at t = 0.325, peaks at 1.1 at t = 0.65 and settles to 1.0 at t = 1.
            float s = t < rise ? multiplier * Brindle::Ease::Interpolate(t / rise, Brindle::Ease::Type::CubicOut)
                               : multiplier + (1.0f - multiplier) *
                                                  Brindle::Ease::Interpolate((t - rise) / (1.0f - rise),
                                                                             Brindle::Ease::Type::SineInOut);
            o->GetTransform().SetLocalScale({s, s, 1.0f});
          })
              .SetDelay(delay)
              .OnComplete(std::move(onDone));
}

void UIScaleAnimation::Hide(float multiplier, float duration, float delay, std::function<void()> onDone) {
  tween.Kill();
  Kiln::GameObject* object = target.Get();
  if (object == nullptr) {
    if (onDone) onDone();
    return;
  }
  // Starting from the present scale lets a hide take over from an unfinished show without a jump.
  // It is read now, before the delay, not when the motion begins.
  const float from = object->GetTransform().LocalScale().x;
  Kiln::ObjectPtr<Kiln::GameObject> watched = object;
  tween = Brindle::Tween::DoFloat(0.0f, 1.0f, duration, [watched, multiplier, from](float t) {
            Kiln::GameObject* o = watched.Get();
            if (o == nullptr) return;
            const float swell = 0.3f;
            // Swells evenly to the multiplier, then shrinks ever faster. From 1.0 with a
            // multiplier of 1.2 it is 1.1 at t = 0.15, 1.2 at t = 0.3, 1.05 at t = 0.65 and 0 at
            // the end.
            float s = t < swell ? from + (multiplier - from) * (t / swell)
                                : multiplier * (1.0f - Brindle::Ease::Interpolate((t - swell) / (1.0f - swell),
                                                                                  Brindle::Ease::Type::CubicIn));
            o->GetTransform().SetLocalScale({s, s, 1.0f});
          })
              .SetDelay(delay)
              .OnComplete(std::move(onDone));
}

}  // namespace Velmora
