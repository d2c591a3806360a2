#include "Game/BoardAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/PolygonCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLook.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/PlankLayerCue.h"
#include "Game/ScrewAnimator.h"
#include "Game/ScrewBehavior.h"
#include "Game/ScrewJointBehavior.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace Velmora {

namespace {

using Sdk::JsonValue;

// Sorting orders of the board's fixed parts (planks use 0 .. 2 × count + 1 between them).
constexpr int BoardOrder = -20;
// The hole disc takes the next order, -9: over its rim at -10 and still under the planks, which
// start at 0.
constexpr int BaseHoleOrder = -10;
// Has to stay above the planks' highest order, 2 × count + 1: that is 999 for a count of 499, the
// most that fits below 1000.
constexpr int ScrewShadowOrder = 1000;
// The parts of the head stack upwards from here (disc 1001, gleam 1002, slot 1003), so the shadow
// of a neighbouring screw lies under them.
constexpr int ScrewHeadOrder = 1001;

// Parsing context: the file name and a place for the first error.
struct Reader {
  // Goes in front of error only; the entries of problems carry no file name.
  std::string file;
  std::string error;
  // Every problem met, in file order (the readers go on with the next record after a bad one).
  std::vector<std::string> problems;

  // The result is false in all cases, so a reader can end with "return r.Fail(...)". The first
  // call settles error and later ones only add to problems, so the earliest cause survives when an
  // outer reader fails again on the way out.
  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = file + ": " + where + ": " + what;
    problems.push_back(where + ": " + what);
    return false;
  }
  // A number that a float holds (a larger one has no float value at all).
  bool Number(const JsonValue* v, float& out) {
    // No message is recorded on failure here: the caller knows the place and the form it expected.
    if (v == nullptr) return false;
    double value;
    if (v->IsInt()) value = static_cast<double>(v->IntValue());
    else if (v->IsFloat()) value = v->FloatValue();
    else return false;
    // The negated comparison refuses a NaN as well, since comparing one gives false. 1e39 fits a
    // double but lies above the float maximum of about 3.4e38, and C++ leaves that conversion
    // undefined.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(value);
    return true;
  }
  // Reads a list of min to max numbers, both ends included. A failure can leave the numbers before
  // the bad one in out, so its content counts only after a true result.
  bool Floats(const JsonValue* v, std::vector<float>& out, size_t min, size_t max) {
    out.clear();
    if (v == nullptr || !v->IsArray()) return false;
    for (const JsonValue& item : v->Items()) {
      float f = 0;
      if (!Number(&item, f)) return false;
      out.push_back(f);
    }
    return out.size() >= min && out.size() <= max;
  }
  // An optional number member; false only when present and not a number.
  bool OptFloat(const JsonValue& obj, const char* key, float& out, const std::string& where) {
    const JsonValue* v = obj.Find(key);
    // Absent and null both mean "not set": out keeps the value it came with, which is how defaults
    // survive.
    if (v == nullptr || v->IsNull()) return true;
    return Number(v, out) || Fail(where + "." + key, "expected a number");
  }
  // A whole number that fits an int: a larger one must not wrap round into a valid layer or type.
  static bool Whole(const JsonValue* v, int& out) {
    if (v == nullptr || !v->IsInt()) return false;
    const int64_t value = v->IntValue();
    // Without this check 4294967297 would narrow to 1 and could pass for a real layer or type.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
  }
  bool OptInt(const JsonValue& obj, const char* key, int& out, const std::string& where) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNull()) return true;
    if (!Whole(v, out)) return Fail(where + "." + key, "expected a whole number");
    return true;
  }
  bool OptBool(const JsonValue& obj, const char* key, bool& out, const std::string& where) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNull()) return true;
    // A 0, a 1 or the text "true" is refused; the value has to be a JSON boolean.
    if (!v->IsBool()) return Fail(where + "." + key, "expected true or false");
    out = v->BoolValue();
    return true;
  }
  // defaultZ fills in for a missing third number. Positions and rotations use 0, but a plank's
  // scale passes 1, because a z of 0 would fail the scale's own check: [2, 2] becomes (2, 2, 1).
  bool Vec3(const JsonValue* v, Kiln::Vector3& out, const std::string& where, float defaultZ = 0.0f) {
    std::vector<float> f;
    if (!Floats(v, f, 2, 3)) return Fail(where, "expected [x, y] or [x, y, z]");
    out = {f[0], f[1], f.size() > 2 ? f[2] : defaultZ};
    return true;
  }
  bool Color(const JsonValue* v, Kiln::Color& out, const std::string& where) {
    if (v != nullptr && v->IsString()) {
      if (Kiln::Color::TryParseHex(v->StringValue(), out)) return true;
      return Fail(where, "expected a colour \"#RRGGBB\" or [r, g, b, a]");
    }
    std::vector<float> f;
    if (!Floats(v, f, 3, 4)) return Fail(where, "expected a colour \"#RRGGBB\" or [r, g, b, a]");
    // Three numbers make an opaque colour: [0.5, 0.5, 0.5] gets an alpha of 1.
    out = {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f};
    return true;
  }
  // Either part may stand alone: {"value": 60} keeps the enabled flag that out came with. The
  // reader for the value is chosen from T at compile time, so an int toggle refuses 1.5 and other
  // types go through the float reader. enabled may already be written when value fails.
  template <class T>
  bool OptToggle(const JsonValue& obj, const char* key, Toggle<T>& out, const std::string& where) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNull()) return true;
    if (!v->IsObject()) return Fail(where + "." + key, "expected {\"enabled\": bool, \"value\": number}");
    const std::string w = where + "." + key;
    if (!OptBool(*v, "enabled", out.enabled, w)) return false;
    if constexpr (std::is_same_v<T, int>) {
      return OptInt(*v, "value", out.value, w);
    } else {
      return OptFloat(*v, "value", out.value, w);
    }
  }
  // An empty list passes; ParseSprite and ParsePiece check the number of points themselves.
  bool Points(const JsonValue* v, std::vector<Kiln::Vector2>& out, const std::string& where) {
    out.clear();
    if (v == nullptr || !v->IsArray()) return Fail(where, "expected a list of [x, y] points");
    for (const JsonValue& p : v->Items()) {
      std::vector<float> f;
      if (!Floats(&p, f, 2, 2)) return Fail(where, "expected a list of [x, y] points");
      out.push_back({f[0], f[1]});
    }
    return true;
  }
};

bool ParseRoot(const std::string& json, JsonValue& root, Reader& r) {
  std::string error;
  if (!Sdk::MiniJson::TryParse(std::string_view(json), root, error)) return r.Fail("JSON", error);
  // A list or a bare number is valid JSON too, but has no members for the readers to look up.
  if (!root.IsObject()) return r.Fail("JSON", "expected an object at the top");
  return true;
}

// Picks the shape by its kind and reads the members that kind needs. A kind that is missing,
// unknown or not a string matches no branch and ends at the last message, which names the choices.
bool ParseSprite(Reader& r, const JsonValue* v, Kiln::ShapeGeometry& out, const std::string& where) {
  if (v == nullptr || !v->IsObject()) return r.Fail(where, "expected a shape object");
  const JsonValue* kindValue = v->Find("kind");
  const std::string kind = kindValue != nullptr && kindValue->IsString() ? kindValue->StringValue() : "";
  std::vector<float> f;
  if (kind == "box" || kind == "roundedRect") {
    if (!r.Floats(v->Find("size"), f, 2, 2)) return r.Fail(where + ".size", "expected [w, h]");
    float corner = 0;
    // Read for both kinds, so a corner that is not a number fails a box as well, though the box
    // makes no use of it.
    if (!r.OptFloat(*v, "corner", corner, where)) return false;
    out = kind == "box" ? Kiln::ShapeGeometry::Box({f[0], f[1]}) : Kiln::ShapeGeometry::RoundedRect({f[0], f[1]}, corner);
    return true;
  }
  if (kind == "circle" || kind == "ring") {
    float radius = 0, inner = 0;
    if (!r.Number(v->Find("radius"), radius)) return r.Fail(where + ".radius", "expected a number");
    if (kind == "circle") {
      out = Kiln::ShapeGeometry::Circle(radius);
      return true;
    }
    if (!r.Number(v->Find("inner"), inner)) return r.Fail(where + ".inner", "expected a number");
    out = Kiln::ShapeGeometry::Ring(radius, inner);
    return true;
  }
  if (kind == "polygon") {
    const JsonValue* pieces = v->Find("pieces");
    if (pieces == nullptr || !pieces->IsArray() || pieces->Items().empty()) {
      return r.Fail(where + ".pieces", "expected a list of outlines");
    }
    // Starts from a blank geometry, so pieces already in out do not mix with the ones read here.
    out = Kiln::ShapeGeometry{};
    out.kind = Kiln::ShapeKind::Polygon;
    for (const JsonValue& piece : pieces->Items()) {
      std::vector<Kiln::Vector2> pts;
      if (!r.Points(&piece, pts, where + ".pieces")) return false;
      if (pts.size() < 3) return r.Fail(where + ".pieces", "an outline needs at least 3 points");
      out.pieces.push_back(std::move(pts));
    }
    return true;
  }
  return r.Fail(where + ".kind", "expected box, roundedRect, circle, ring or polygon");
}

// Walks round the outline and takes the cross product of each edge with the next one; a left turn
// gives a positive value. For (0, 0), (1, 0), (1, 1) the first is 1 × 1 - 0 × 0 = 1. A right turn
// is negative, and three points in a line or a doubled point give 0, so these fail. The % n closes
// the outline from the last point back to the first.
bool ConvexCounterClockwise(const std::vector<Kiln::Vector2>& pts) {
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    const Kiln::Vector2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (cross <= 0.0f) return false;
  }
  return true;
}

// One authored collider piece of a plank template, in the plank's local units before scale.
struct PieceDef {
  // Tells which fields count: center and radius for Circle, center and size for Box, points for
  // Polygon. The rest keep their defaults and mean nothing.
  enum class Kind { Circle, Box, Polygon };
  Kind kind = Kind::Box;
  Kiln::Vector2 center;
  float radius = 0.5f;
  Kiln::Vector2 size{1.0f, 1.0f};
  std::vector<Kiln::Vector2> points;
};

// The authored body of one plank type.
struct PlankBodyDef {
  // ParsePlankEntry insists on the pieces; the other members keep these defaults when the skin
  // leaves them out.
  ColliderType colliderType = ColliderType::Primitive;
  std::vector<PieceDef> pieces;
  float mass = 1.0f;
  float linearDrag = 0.0f;
  float angularDrag = 0.05f;
};

// How far a collider piece may reach from its plank's centre, in the plank's units. A piece far from the rest
// loses the plank's turning inertia to float rounding (the physics engine then refuses the body); the shipped
// planks reach about 6 units.
constexpr float MaxPieceReach = 100.0f;

// Callers pass the outermost reach on each axis, so two numbers are enough for a whole circle or
// box. Exactly 100 still passes.
bool WithinReach(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::fabs(v) <= MaxPieceReach; });
}

// The first key found decides, in the order circle, box, polygon, so a piece that carries two of
// them is read by the earlier one.
bool ParsePiece(Reader& r, const JsonValue& v, PieceDef& out, const std::string& where) {
  std::vector<float> f;
  const std::string tooFar = "a collider piece must lie within " + std::to_string(static_cast<int>(MaxPieceReach)) +
                             " units of the plank's centre";
  if (const JsonValue* c = v.Find("circle")) {
    if (!r.Floats(c, f, 3, 3) || f[2] <= 0) return r.Fail(where, "circle needs [cx, cy, r] with r > 0");
    // The far edge counts, not the centre: a circle at x = 99 with radius 2 reaches 101 and is
    // refused.
    if (!WithinReach({std::fabs(f[0]) + f[2], std::fabs(f[1]) + f[2]})) return r.Fail(where, tooFar);
    out.kind = PieceDef::Kind::Circle;
    out.center = {f[0], f[1]};
    out.radius = f[2];
    return true;
  }
  if (const JsonValue* b = v.Find("box")) {
    if (!r.Floats(b, f, 4, 4) || f[2] <= 0 || f[3] <= 0) return r.Fail(where, "box needs [cx, cy, w, h] with w, h > 0");
    // w and h are full sizes, so half of each is added: cx = 90 with w = 20 reaches exactly 100
    // and passes.
    if (!WithinReach({std::fabs(f[0]) + f[2] / 2, std::fabs(f[1]) + f[3] / 2})) return r.Fail(where, tooFar);
    out.kind = PieceDef::Kind::Box;
    out.center = {f[0], f[1]};
    out.size = {f[2], f[3]};
    return true;
  }
  if (const JsonValue* p = v.Find("polygon")) {
    if (!r.Points(p, out.points, where)) return false;
    if (out.points.size() < 3 || out.points.size() > 8 || !ConvexCounterClockwise(out.points)) {
      return r.Fail(where, "a polygon piece must be convex, counter-clockwise, with 3 to 8 points");
    }
    // The point of a convex outline farthest along an axis is one of its corners, so testing the
    // corners covers the whole piece.
    for (const Kiln::Vector2& point : out.points) {
      if (!WithinReach({point.x, point.y})) return r.Fail(where, tooFar);
    }
    out.kind = PieceDef::Kind::Polygon;
    return true;
  }
  return r.Fail(where, "expected {\"circle\"}, {\"box\"} or {\"polygon\"}");
}

// The builder lambda owns its shape and body, so it does not depend on the locals of the parse
// that made it. The captures are constant inside the lambda: a run copies from them and leaves
// them whole for the next one.
Kiln::Prefab MakePlankPrefab(const std::string& name, Kiln::ShapeGeometry sprite, PlankBodyDef body,
                             Kiln::Vector2 cueAnchor, float cueScale) {
  return Kiln::Prefab(name, [sprite = std::move(sprite), body = std::move(body), cueAnchor, cueScale](Kiln::GameObject& root) {
    auto* rb = root.AddComponent<Kiln::Rigidbody2D>();
    rb->SetMass(body.mass);
    rb->SetDrag(body.linearDrag);
    rb->SetAngularDrag(body.angularDrag);
    // A Polygon plank puts its outlines into one collider, a Primitive plank gets a collider for
    // each piece. This relies on ParsePlankEntry having refused mixed kinds: a polygon piece in
    // the else branch would become a default 1 × 1 box.
    if (body.colliderType == ColliderType::Polygon) {
      std::vector<std::vector<Kiln::Vector2>> pieces;
      for (const PieceDef& piece : body.pieces) pieces.push_back(piece.points);
      root.AddComponent<Kiln::PolygonCollider2D>()->SetPieces(std::move(pieces));
    } else {
      for (const PieceDef& piece : body.pieces) {
        if (piece.kind == PieceDef::Kind::Circle) {
          auto* circle = root.AddComponent<Kiln::CircleCollider2D>();
          circle->SetRadius(piece.radius);
          circle->SetOffset(piece.center);
        } else {
          auto* box = root.AddComponent<Kiln::BoxCollider2D>();
          box->SetSize(piece.size);
          box->SetOffset(piece.center);
        }
      }
    }
    // The hinges are all present but switched off, so a fresh plank is held by none of them.
    for (int i = 0; i < PlankHingeSlots; ++i) root.AddComponent<Kiln::HingeJoint2D>()->SetEnabled(false);
    auto* renderer = root.AddComponent<Kiln::ShapeRenderer>();
    renderer->SetShape(sprite);
    renderer->SetShading(BoardLook::Plank(0));
    // Makes the holes see-through: the plank is left undrawn where a mask, such as the one in the
    // plank hole prefab, covers it.
    renderer->SetMaskInteraction(Kiln::SpriteMaskInteraction::VisibleOutsideMask);
    Kiln::GameObject* cue = Kiln::GameObject::Create("Layer Cue", &root.GetTransform());
    // Starts hidden, since a skin may list no layer cues.
    cue->AddComponent<Kiln::ShapeRenderer>()->SetEnabled(false);
    cue->AddComponent<PlankLayerCue>(cueAnchor, cueScale);
    // Comes last, when the body, colliders, hinges and renderer are already on the object for it
    // to look up.
    root.AddComponent<PlankBehavior>(body.colliderType);
  });
}

// One radius serves the trigger, the mask and the inner edge of the ring, so what is tapped, cut
// out and framed agrees. With a radius of 0.2 and an outline of 0.05 the ring runs from 0.2 to
// 0.25, just outside the cut.
Kiln::Prefab MakePlankHolePrefab(float radius, float outline) {
  return Kiln::Prefab("Plank Hole", [radius, outline](Kiln::GameObject& root) {
    // A massless trigger: it rides on the plank's body for taps and checks and never pushes anything.
    auto* collider = root.AddComponent<Kiln::CircleCollider2D>();
    collider->SetRadius(radius);
    collider->SetIsTrigger(true);
    collider->SetDensity(0.0f);
    root.AddComponent<ScrewJointBehavior>();
    Kiln::GameObject* ring = Kiln::GameObject::Create("Outline", &root.GetTransform());
    auto* rim = ring->AddComponent<Kiln::ShapeRenderer>();
    rim->SetShape(Kiln::ShapeGeometry::Ring(radius + outline, radius));
    rim->SetShading(BoardLook::PlankHoleRim());
    Kiln::GameObject* cut = Kiln::GameObject::Create("Mask", &root.GetTransform());
    cut->AddComponent<Kiln::SpriteMask>()->SetShape(Kiln::ShapeGeometry::Circle(radius));
    root.AddComponent<PlankHoleBehavior>();
  });
}

// The rim is a full disc 1.18 times as wide as the hole, with the hole's disc drawn over its
// middle: a radius of 0.24 leaves a band from 0.24 to about 0.283. The collider takes the plain
// radius, so the rim does not enlarge what ColliderRadius and PhysicsRadius report.
Kiln::Prefab MakeBaseHolePrefab(float radius, Kiln::Color hole, Kiln::Color rim) {
  return Kiln::Prefab("Base Hole", [radius, hole, rim](Kiln::GameObject& root) {
    auto* rimRenderer = root.AddComponent<Kiln::ShapeRenderer>();
    rimRenderer->SetShape(Kiln::ShapeGeometry::Circle(radius * 1.18f));
    rimRenderer->SetColor(rim);
    rimRenderer->SetShading(BoardLook::BaseHoleRim());
    rimRenderer->SetSortingOrder(BaseHoleOrder);
    Kiln::GameObject* inner = Kiln::GameObject::Create("Hole", &root.GetTransform());
    auto* holeRenderer = inner->AddComponent<Kiln::ShapeRenderer>();
    holeRenderer->SetShape(Kiln::ShapeGeometry::Circle(radius));
    holeRenderer->SetColor(hole);
    holeRenderer->SetShading(BoardLook::BaseHole());
    holeRenderer->SetSortingOrder(BaseHoleOrder + 1);
    auto* collider = root.AddComponent<Kiln::CircleCollider2D>();
    collider->SetRadius(radius);
    collider->SetIsTrigger(true);
    // Added after the collider because BaseHoleBehavior::Awake looks the collider up once; had it
    // found none, ColliderRadius would return 0.
    root.AddComponent<BaseHoleBehavior>();
  });
}

// The head is drawn exactly as far as the collider reaches, so a loose plank resting against a screw is
// seen to touch its rim, not to lie under it; tapRadius (at least the head) is how far a tap still counts.
Kiln::Prefab MakeScrewPrefab(float tapRadius, float colliderRadius, Kiln::Color head, Kiln::Color slot) {
  return Kiln::Prefab("Screw", [=](Kiln::GameObject& root) {
    // With the skin's default numbers the head is drawn and collides at 0.12, while taps count out
    // to 0.24.
    const float headRadius = colliderRadius;
    Kiln::GameObject* visuals = Kiln::GameObject::Create("Visuals", &root.GetTransform());
    Kiln::GameObject* shadow = Kiln::GameObject::Create("Shadow", &visuals->GetTransform());
    auto* shadowRenderer = shadow->AddComponent<Kiln::ShapeRenderer>();
    shadowRenderer->SetShape(Kiln::ShapeGeometry::Circle(headRadius * 1.08f));
    shadowRenderer->SetSortingOrder(ScrewShadowOrder);
    // Shifted right and down, opposite to the gleam, so that both agree on where the light comes
    // from.
    shadow->GetTransform().SetLocalPosition({0.025f, -0.045f, 0.0f});
    // Gleam and slot are children of this object, so moving or turning it carries them along,
    // while the shadow, its sibling, stays behind.
    Kiln::GameObject* animated = Kiln::GameObject::Create("Head", &visuals->GetTransform());
    animated->AddComponent<ScrewAnimator>();
    animated->AddComponent<ScrewAnimCallbackHandler>();
    auto* disc = animated->AddComponent<Kiln::ShapeRenderer>();
    disc->SetShape(Kiln::ShapeGeometry::Circle(headRadius));
    disc->SetColor(head);
    disc->SetShading(BoardLook::ScrewHead());
    disc->SetSortingOrder(ScrewHeadOrder);
    // A soft highlight up and to the left, where the light falls on the domed head.
    Kiln::GameObject* gleam = Kiln::GameObject::Create("Gleam", &animated->GetTransform());
    gleam->GetTransform().SetLocalPosition({-headRadius * 0.3f, headRadius * 0.32f, 0.0f});
    auto* gleamRenderer = gleam->AddComponent<Kiln::ShapeRenderer>();
    gleamRenderer->SetShape(Kiln::ShapeGeometry::Circle(headRadius * 0.42f));
    gleamRenderer->SetColor(Kiln::Color{1.0f, 1.0f, 1.0f, 0.32f});
    gleamRenderer->SetSortingOrder(ScrewHeadOrder + 1);
    Kiln::GameObject* cross = Kiln::GameObject::Create("Slot", &animated->GetTransform());
    auto* slotRenderer = cross->AddComponent<Kiln::ShapeRenderer>();
    // Half the length and half the width of the two bars: about 0.072 and 0.016 for a head of
    // 0.12, which keeps the tips inside the disc.
    const float a = headRadius * 0.6f, b = headRadius * 0.13f;
    Kiln::ShapeGeometry slots;
    slots.kind = Kiln::ShapeKind::Polygon;
    // One lying and one standing rectangle, both counter-clockwise, crossing at the centre.
    slots.pieces = {{{-a, -b}, {a, -b}, {a, b}, {-a, b}}, {{-b, -a}, {b, -a}, {b, a}, {-b, a}}};
    slotRenderer->SetShape(slots);
    slotRenderer->SetColor(slot);
    slotRenderer->SetShading(BoardLook::ScrewSlot());
    slotRenderer->SetSortingOrder(ScrewHeadOrder + 2);
    // No trigger flag is set, unlike on the holes and the board: loose planks come to rest against
    // screws.
    root.AddComponent<Kiln::CircleCollider2D>()->SetRadius(colliderRadius);
    root.AddComponent<ScrewBehavior>(std::max(tapRadius, headRadius));
  });
}

// The tinted channels are capped at 1: 0.55 becomes 0.616, while 0.95 would reach 1.064 and is
// held at 1. Alpha passes through unchanged.
Kiln::Prefab MakeBoardPrefab(Kiln::Vector2 size, float corner, Kiln::Color color) {
  return Kiln::Prefab("Base Board", [=](Kiln::GameObject& root) {
    auto* renderer = root.AddComponent<Kiln::ShapeRenderer>();
    renderer->SetShape(Kiln::ShapeGeometry::RoundedRect(size, corner));
    // The grain is light wood; the colour tints it, a little brighter so the skin's colour is its average.
    renderer->SetColor(Kiln::Color{std::min(1.0f, color.r * 1.12f), std::min(1.0f, color.g * 1.12f),
                                   std::min(1.0f, color.b * 1.12f), color.a});
    renderer->SetShading(BoardLook::Board());
    renderer->SetSortingOrder(BoardOrder);
    auto* box = root.AddComponent<Kiln::BoxCollider2D>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    // BaseBehavior::Awake fetches the box collider, so the box goes on first.
    root.AddComponent<BaseBehavior>();
  });
}

// Reads one plank template and builds its prefab. A failure can leave out half filled, so the
// entry is usable only after a true result.
bool ParsePlankEntry(Reader& r, const JsonValue& v, PlankData& out, const std::string& where) {
  if (!v.IsObject()) return r.Fail(where, "expected an object");
  const JsonValue* typeValue = v.Find("type");
  std::optional<PlankType> type;
  if (typeValue != nullptr && typeValue->IsString()) type = PlankTypeFromName(typeValue->StringValue());
  // The type may be a name or a number. Whole refuses a string, so at most one of the two lookups
  // sets it.
  if (int value = 0; Reader::Whole(typeValue, value)) type = PlankTypeFromValue(value);
  if (!type) return r.Fail(where + ".type", "not a plank type");
  out.type = *type;
  // Later messages carry the type's name beside the index, which makes the plank easy to find in a
  // long list.
  const std::string w = where + "(" + std::string(PlankTypeName(*type)) + ")";
  Kiln::ShapeGeometry sprite;
  if (!ParseSprite(r, v.Find("sprite"), sprite, w + ".sprite")) return false;
  PlankBodyDef body;
  const JsonValue* ct = v.Find("colliderType");
  if (ct != nullptr && ct->IsString() && ct->StringValue() == "Polygon") {
    // A missing colliderType means Primitive. A null does not: unlike in the Opt readers, it is an
    // error here.
    body.colliderType = ColliderType::Polygon;
  } else if (ct != nullptr && !(ct->IsString() && ct->StringValue() == "Primitive")) {
    return r.Fail(w + ".colliderType", "expected \"Primitive\" or \"Polygon\"");
  }
  const JsonValue* colliders = v.Find("colliders");
  if (colliders == nullptr || !colliders->IsArray() || colliders->Items().empty()) {
    return r.Fail(w + ".colliders", "expected a list of collider pieces");
  }
  for (const JsonValue& piece : colliders->Items()) {
    PieceDef p;
    if (!ParsePiece(r, piece, p, w + ".colliders")) return false;
    const bool polygon = p.kind == PieceDef::Kind::Polygon;
    // True when a polygon piece sits in a Primitive plank, or a circle or box in a Polygon plank.
    // MakePlankPrefab counts on neither getting through.
    if (polygon != (body.colliderType == ColliderType::Polygon)) {
      return r.Fail(w + ".colliders", "a Polygon plank has polygon pieces only, a Primitive plank circles and boxes only");
    }
    body.pieces.push_back(std::move(p));
  }
  if (!r.OptFloat(v, "mass", body.mass, w) || !r.OptFloat(v, "linearDrag", body.linearDrag, w) ||
      !r.OptFloat(v, "angularDrag", body.angularDrag, w) || !r.OptBool(v, "useInQuickMode", out.useInQuickMode, w) ||
      !r.OptFloat(v, "quickModeSize", out.quickModeSize, w)) {
    return false;
  }
  if (!(body.mass > 0)) return r.Fail(w + ".mass", "must be above 0");
  // The physics engine refuses a body with negative damping.
  if (body.linearDrag < 0) return r.Fail(w + ".linearDrag", "must be 0 or above");
  if (body.angularDrag < 0) return r.Fail(w + ".angularDrag", "must be 0 or above");
  if (const JsonValue* anchor = v.Find("cueAnchor")) {
    std::vector<float> f;
    if (!r.Floats(anchor, f, 2, 2)) return r.Fail(w + ".cueAnchor", "expected [x, y]");
    out.cueAnchor = {f[0], f[1]};
  }
  if (!r.OptFloat(v, "cueScale", out.cueScale, w)) return false;
  if (!(out.cueScale > 0)) return r.Fail(w + ".cueScale", "must be above 0");
  // Built at the end because the prefab takes its own copies of the cue anchor and scale; changing
  // them in out afterwards would not reach it. sprite and body are given away here and must not be
  // read again.
  out.prefab = MakePlankPrefab(std::string(PlankTypeName(*type)), std::move(sprite), std::move(body), out.cueAnchor,
                               out.cueScale);
  return true;
}

// Declared ahead of its definition because ParseStage calls it.
bool ParsePlankRecord(Reader& r, const JsonValue& p, StageData& out, const std::string& w);

// Reads on after a bad hole or plank, so one pass can report several. Good records still go into
// out and close up over the bad ones, but messages count by position in the file. The false result
// tells the caller that the stage is incomplete.
bool ParseStage(Reader& r, const JsonValue& v, StageData& out, const std::string& where) {
  if (!v.IsObject()) return r.Fail(where, "expected an object");
  const JsonValue* holes = v.Find("holePositions");
  if (holes == nullptr || !holes->IsArray()) return r.Fail(where + ".holePositions", "expected a list");
  bool ok = true;
  for (size_t i = 0; i < holes->Items().size(); ++i) {
    const JsonValue& h = holes->Items()[i];
    const std::string w = where + ".holePositions[" + std::to_string(i) + "]";
    HoleData hole;
    if (!h.IsObject()) {
      ok = r.Fail(w, "expected an object");
    } else if (!r.Vec3(h.Find("position"), hole.position, w + ".position") || !r.OptBool(h, "hasScrew", hole.hasScrew, w)) {
      ok = false;
    } else {
      out.holePositions.push_back(hole);
    }
  }
  const JsonValue* planks = v.Find("planksData");
  if (planks == nullptr || !planks->IsArray()) return r.Fail(where + ".planksData", "expected a list");
  for (size_t i = 0; i < planks->Items().size(); ++i) {
    const std::string w = where + ".planksData[" + std::to_string(i) + "]";
    if (!ParsePlankRecord(r, planks->Items()[i], out, w)) ok = false;
  }
  // The toggle is read before ok is looked at; the other way round, a bad plank would hide a bad
  // timerOverride.
  return r.OptToggle(v, "timerOverride", out.timerOverride, where) && ok;
}

// Ends at the first bad member. The plank grows in a local and joins planksData once it is
// complete, so a failed record adds nothing to the stage.
bool ParsePlankRecord(Reader& r, const JsonValue& p, StageData& out, const std::string& w) {
  {
    if (!p.IsObject()) return r.Fail(w, "expected an object");
    PlankLevelData plank;
    const JsonValue* t = p.Find("plankType");
    std::optional<PlankType> type;
    // Files may give the type as a number, the form LevelsToJson writes, or as a name.
    if (int value = 0; Reader::Whole(t, value)) type = PlankTypeFromValue(value);
    if (t != nullptr && t->IsString()) type = PlankTypeFromName(t->StringValue());
    if (!type) return r.Fail(w + ".plankType", "not a plank type");
    plank.plankType = *type;
    if (!r.OptInt(p, "plankLayer", plank.plankLayer, w)) return false;
    if (plank.plankLayer < 0) return r.Fail(w + ".plankLayer", "must be 0 or above");
    if (!r.Vec3(p.Find("position"), plank.position, w + ".position")) return false;
    // An absent rotation or scale keeps the defaults of PlankLevelData, but a null fails, since
    // Vec3 wants a list.
    if (p.Find("rotation") != nullptr && !r.Vec3(p.Find("rotation"), plank.rotation, w + ".rotation")) return false;
    if (p.Find("scale") != nullptr && !r.Vec3(p.Find("scale"), plank.scale, w + ".scale", 1.0f)) return false;
    // A factor of 0 on x or y would squash the plank to no area.
    if (plank.scale.x == 0 || plank.scale.y == 0 || plank.scale.z == 0) return r.Fail(w + ".scale", "must not be 0");
    const JsonValue* holesOfPlank = p.Find("screwsPositions");
    // The member may be absent or the list empty; the plank then simply has no screw positions.
    if (holesOfPlank != nullptr) {
      if (!holesOfPlank->IsArray()) return r.Fail(w + ".screwsPositions", "expected a list");
      for (const JsonValue& s : holesOfPlank->Items()) {
        Kiln::Vector3 offset;
        if (!r.Vec3(&s, offset, w + ".screwsPositions")) return false;
        plank.screwsPositions.push_back(offset);
      }
    }
    out.planksData.push_back(std::move(plank));
  }
  return true;
}

// Goes through all stages even after a bad one, and one bad stage is enough to fail the level.
// Stages are appended either way, so out is of use only after a true result.
bool ParseLevel(Reader& r, const JsonValue& v, LevelData& out, const std::string& where) {
  if (!v.IsObject()) return r.Fail(where, "expected an object");
  const JsonValue* stages = v.Find("stages");
  if (stages == nullptr || !stages->IsArray() || stages->Items().empty()) {
    return r.Fail(where + ".stages", "a level needs at least one stage");
  }
  bool ok = true;
  for (size_t i = 0; i < stages->Items().size(); ++i) {
    StageData stage;
    if (!ParseStage(r, stages->Items()[i], stage, where + ".stages[" + std::to_string(i) + "]")) ok = false;
    out.stages.push_back(std::move(stage));
  }
  if (!ok) return false;
  if (!r.OptBool(v, "useInRandomizer", out.useInRandomizer, where) ||
      !r.OptToggle(v, "overrideLevelReward", out.overrideLevelReward, where)) {
    return false;
  }
  if (const JsonValue* rewards = v.Find("powerUpsReward")) {
    if (!rewards->IsArray()) return r.Fail(where + ".powerUpsReward", "expected a list");
    for (const JsonValue& reward : rewards->Items()) {
      PUPriceData price;
      // OptInt may already have named the exact member. The message below then just joins
      // problems, and error keeps the more precise one.
      if (!reward.IsObject() || !r.OptInt(reward, "type", price.type, where) ||
          !r.OptInt(reward, "amount", price.amount, where)) {
        return r.Fail(where + ".powerUpsReward", "expected {\"type\": int, \"amount\": int}");
      }
      out.powerUpsReward.push_back(price);
    }
  }
  return r.OptInt(v, "invalidStageIndex", out.invalidStageIndex, where) &&
         r.OptInt(v, "presentHolesCount", out.presentHolesCount, where) &&
         r.OptInt(v, "requiredHolesCount", out.requiredHolesCount, where);
}

}  // namespace

bool BoardAssets::TryReadFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // A directory opens like a file and reads as empty: name it rather than report its text as cut short.
  if (!in || std::filesystem::is_directory(path, ec)) {
    error = path + (in ? ": it is a directory" : ": cannot be opened");
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool BoardAssets::TryParseGameData(const std::string& json, GameData& out, std::string& error) {
  Reader r{"game settings", {}, {}};
  JsonValue root;
  // Starting from the caller's values lets a file name just the settings it changes. Working on a
  // copy keeps out untouched when a later member turns out bad.
  GameData d = out;
  const std::string w = "settings";
  // The && chain stops at the first bad member, and the colour and range checks below run only if
  // it came through.
  bool ok = ParseRoot(json, root, r) && r.OptBool(root, "showTutorial", d.showTutorial, w) &&
            r.OptBool(root, "infiniteLevels", d.infiniteLevels, w) && r.OptToggle(root, "gameplayTimer", d.gameplayTimer, w) &&
            r.OptInt(root, "coinsRewardPerLevel", d.coinsRewardPerLevel, w) &&
            r.OptToggle(root, "replayingLevelRewardPercent", d.replayingLevelRewardPercent, w) &&
            r.OptInt(root, "replayStageCost", d.replayStageCost, w) &&
            r.OptFloat(root, "highlightSizeMultiplier", d.highlightSizeMultiplier, w) &&
            r.OptBool(root, "highlightBreathingEffect", d.highlightBreathingEffect, w) &&
            r.OptFloat(root, "screwMovementDuration", d.screwMovementDuration, w) &&
            r.OptFloat(root, "unscrewAnimationSpeedMultiplier", d.unscrewAnimationSpeedMultiplier, w) &&
            r.OptFloat(root, "screwInAnimationSpeedMultiplier", d.screwInAnimationSpeedMultiplier, w) &&
            r.OptFloat(root, "unscrewPUAnimationSpeedMultiplier", d.unscrewPUAnimationSpeedMultiplier, w) &&
            r.OptFloat(root, "holeVisibleAmountToEnableScrew", d.holeVisibleAmountToEnableScrew, w);
  if (ok && root.Find("screwShadowColor") != nullptr) ok = r.Color(root.Find("screwShadowColor"), d.screwShadowColor, "screwShadowColor");
  if (ok && root.Find("screwHighlightColor") != nullptr) {
    ok = r.Color(root.Find("screwHighlightColor"), d.screwHighlightColor, "screwHighlightColor");
  }
  // The amount multiplies the hole's radius in BaseHoleBehavior::PhysicsRadius: at 1 the whole
  // hole must be clear, at 0 nothing is asked, and above 1 the clear circle would be wider than
  // the hole.
  if (ok && !(d.holeVisibleAmountToEnableScrew >= 0.0f && d.holeVisibleAmountToEnableScrew <= 1.0f)) {
    ok = r.Fail("settings.holeVisibleAmountToEnableScrew", "must lie between 0 and 1");
  }
  // 0 is allowed; the check turns away negative durations only.
  if (ok && !(d.screwMovementDuration >= 0.0f)) ok = r.Fail("settings.screwMovementDuration", "must not be negative");
  if (!ok) {
    error = r.error;
    return false;
  }
  out = std::move(d);
  return true;
}

// Fills a new skin and points out at it in the last step. Anyone still holding the former skin
// through its shared pointer keeps it unchanged.
bool BoardAssets::TryParseSkin(const std::string& json, std::shared_ptr<PlanksSkinData>& out, std::string& error) {
  Reader r{"board skin", {}, {}};
  JsonValue root;
  auto skin = std::make_shared<PlanksSkinData>();
  // Copies the Reader's first message to the caller, so r.Fail has to be called before this.
  auto fail = [&] {
    error = r.error;
    return false;
  };
  if (!ParseRoot(json, root, r)) return fail();
  const JsonValue* colors = root.Find("layerColors");
  if (colors == nullptr || !colors->IsArray() || colors->Items().empty()) {
    r.Fail("layerColors", "expected a non-empty list of colours");
    return fail();
  }
  for (const JsonValue& c : colors->Items()) {
    Kiln::Color color;
    if (!r.Color(&c, color, "layerColors")) return fail();
    skin->layerColors.push_back(color);
  }
  // Cues are optional and may be an empty list, unlike the layer colours, which need at least one.
  if (const JsonValue* cues = root.Find("layerCues")) {
    if (!cues->IsArray()) {
      r.Fail("layerCues", "expected a list of cue names");
      return fail();
    }
    for (size_t i = 0; i < cues->Items().size(); ++i) {
      const JsonValue& c = cues->Items()[i];
      // A non-string and an unknown name both end up without a value, so one check covers them.
      const std::optional<LayerCue> cue = c.IsString() ? LayerCueFromName(c.StringValue()) : std::nullopt;
      if (!cue) {
        r.Fail("layerCues[" + std::to_string(i) + "]", "expected dot, ring, bar, cross, diamond, triangle or pair");
        return fail();
      }
      skin->layerCues.push_back(*cue);
    }
  }
  const JsonValue* planks = root.Find("planks");
  if (planks == nullptr || !planks->IsArray()) {
    r.Fail("planks", "expected a list of plank templates");
    return fail();
  }
  std::set<PlankType> seen;
  for (size_t i = 0; i < planks->Items().size(); ++i) {
    PlankData entry;
    if (!ParsePlankEntry(r, planks->Items()[i], entry, "planks[" + std::to_string(i) + "]")) return fail();
    // insert gives false in second when the type is already in the set. Planks are looked up by
    // type, so a second template for the same type would make the answer ambiguous.
    if (!seen.insert(entry.type).second) {
      r.Fail("planks[" + std::to_string(i) + "]", "plank type " + std::string(PlankTypeName(entry.type)) + " is listed twice");
      return fail();
    }
    skin->planks.push_back(std::move(entry));
  }
  // holeRadius and outline belong to the plank hole, while baseRadius, holeColor and rimColor
  // belong to the base hole. All of these are defaults for members the skin may leave out.
  float holeRadius = 0.2f, outline = 0.05f, baseRadius = 0.24f, headRadius = 0.24f, screwRadius = 0.12f;
  Kiln::Color holeColor{0.08f, 0.09f, 0.12f, 1}, rimColor{0.3f, 0.32f, 0.38f, 1};
  Kiln::Color headColor{0.78f, 0.8f, 0.84f, 1}, slotColor{0.35f, 0.37f, 0.42f, 1}, boardColor{0.55f, 0.42f, 0.3f, 1};
  std::vector<float> boardSize{6.0f, 8.0f};
  float corner = 0.35f;
  const JsonValue* ph = root.Find("plankHole");
  const JsonValue* bh = root.Find("baseHole");
  const JsonValue* sc = root.Find("screw");
  const JsonValue* bd = root.Find("board");
  // The four objects must be present, but their members are optional: {} takes the defaults above.
  if (ph == nullptr || bh == nullptr || sc == nullptr || bd == nullptr || !ph->IsObject() || !bh->IsObject() ||
      !sc->IsObject() || !bd->IsObject()) {
    r.Fail("templates", "plankHole, baseHole, screw and board must all be objects");
    return fail();
  }
  bool ok = r.OptFloat(*ph, "radius", holeRadius, "plankHole") && r.OptFloat(*ph, "outline", outline, "plankHole") &&
            r.OptFloat(*bh, "radius", baseRadius, "baseHole") && r.OptFloat(*sc, "headRadius", headRadius, "screw") &&
            r.OptFloat(*sc, "colliderRadius", screwRadius, "screw") && r.OptFloat(*bd, "corner", corner, "board");
  if (ok && bh->Find("color") != nullptr) ok = r.Color(bh->Find("color"), holeColor, "baseHole.color");
  if (ok && bh->Find("rim") != nullptr) ok = r.Color(bh->Find("rim"), rimColor, "baseHole.rim");
  if (ok && sc->Find("color") != nullptr) ok = r.Color(sc->Find("color"), headColor, "screw.color");
  if (ok && sc->Find("slot") != nullptr) ok = r.Color(sc->Find("slot"), slotColor, "screw.slot");
  if (ok && bd->Find("color") != nullptr) ok = r.Color(bd->Find("color"), boardColor, "board.color");
  if (ok && bd->Find("size") != nullptr && !r.Floats(bd->Find("size"), boardSize, 2, 2)) ok = r.Fail("board.size", "expected [w, h]");
  // Tests the merged values, after the file's numbers have replaced the defaults. A radius or size
  // of 0 would leave a shape or collider with no area.
  if (ok && !(holeRadius > 0 && baseRadius > 0 && headRadius > 0 && screwRadius > 0 && boardSize[0] > 0 && boardSize[1] > 0)) {
    ok = r.Fail("templates", "radii and sizes must be above 0");
  }
  if (!ok) return fail();
  skin->plankHolePrefab = MakePlankHolePrefab(holeRadius, outline);
  skin->baseHolePrefab = MakeBaseHolePrefab(baseRadius, holeColor, rimColor);
  // The skin's headRadius goes in as tapRadius, and its colliderRadius sets the size of the drawn
  // head.
  skin->screwPrefab = MakeScrewPrefab(headRadius, screwRadius, headColor, slotColor);
  skin->backPrefab = MakeBoardPrefab({boardSize[0], boardSize[1]}, corner, boardColor);
  // Kept next to the prefab because the builder's own copy of the size cannot be read from
  // outside.
  skin->boardSize = {boardSize[0], boardSize[1]};
  out = std::move(skin);
  return true;
}

// Takes two forms: a catalogue with "levels" at the top, or a single level with "stages" at the
// top, which becomes a catalogue of one. When both keys are present, "levels" wins.
bool BoardAssets::TryParseLevels(const std::string& json, LevelDatabase& out, std::string& error,
                                 std::vector<std::string>* problems) {
  Reader r{"levels", {}, {}};
  JsonValue root;
  std::vector<LevelData> levels;
  bool ok = ParseRoot(json, root, r);
  // Stays null when the root failed to parse; the branches below all test ok, so none of them
  // reads it then.
  const JsonValue* list = ok ? root.Find("levels") : nullptr;
  if (ok && list == nullptr && root.Find("stages") != nullptr) {
    LevelData level;
    ok = ParseLevel(r, root, level, "level");
    levels.push_back(std::move(level));
  } else if (ok && (list == nullptr || !list->IsArray() || list->Items().empty())) {
    ok = r.Fail("levels", "the catalogue needs at least one level");
  } else if (ok) {
    // Every level is read, so that a file's problems are all found in one pass.
    for (size_t i = 0; i < list->Items().size(); ++i) {
      LevelData level;
      if (!ParseLevel(r, list->Items()[i], level, "levels[" + std::to_string(i) + "]")) ok = false;
      levels.push_back(std::move(level));
    }
  }
  // Written on success and on failure alike, so entries left in the caller's list from an earlier
  // call are replaced.
  if (problems != nullptr) *problems = r.problems;
  if (!ok) {
    error = r.error;
    return false;
  }
  out = LevelDatabase(std::move(levels));
  return true;
}

namespace {

std::string Num(float v) { return Sdk::JsonX::FormatFloat(v); }

// Writes all three numbers, so reading the result back does not depend on Vec3's defaultZ.
std::string Vec(const Kiln::Vector3& v) { return "[" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + "]"; }

// The counterpart of OptToggle, with the same member names. An int goes out as a whole number
// because OptInt takes nothing else.
template <class T>
std::string ToggleJson(const Toggle<T>& t) {
  std::string value;
  if constexpr (std::is_same_v<T, int>) {
    value = std::to_string(t.value);
  } else {
    value = Num(t.value);
  }
  // Starting with a std::string makes each + a string join; two plain character pointers cannot be
  // added.
  return std::string("{\"enabled\": ") + (t.enabled ? "true" : "false") + ", \"value\": " + value + "}";
}

// Appends one stage object with no comma or line end after it; LevelsToJson puts the separators
// between stages.
void AppendStage(std::string& out, const StageData& stage) {
  out += "    {\n     \"holePositions\": [";
  for (size_t i = 0; i < stage.holePositions.size(); ++i) {
    const HoleData& h = stage.holePositions[i];
    // The comma comes before each item but the first, because JSON allows none after the last.
    out += (i == 0 ? "\n      " : ",\n      ");
    out += "{\"position\": " + Vec(h.position) + ", \"hasScrew\": " + (h.hasScrew ? "true" : "false") + "}";
  }
  out += "\n     ],\n     \"planksData\": [";
  for (size_t i = 0; i < stage.planksData.size(); ++i) {
    const PlankLevelData& p = stage.planksData[i];
    out += (i == 0 ? "\n      " : ",\n      ");
    out += "{\"plankType\": " + std::to_string(static_cast<int>(p.plankType)) + ", \"plankLayer\": " +
           std::to_string(p.plankLayer) + ", \"position\": " + Vec(p.position) + ", \"rotation\": " + Vec(p.rotation) +
           ", \"scale\": " + Vec(p.scale) + ", \"screwsPositions\": [";
    for (size_t k = 0; k < p.screwsPositions.size(); ++k) out += (k == 0 ? "" : ", ") + Vec(p.screwsPositions[k]);
    out += "]}";
  }
  out += "\n     ]";
  // A disabled override is left out, so its value is not kept: a stage read back gets the toggle's
  // own defaults.
  if (stage.timerOverride.enabled) out += ",\n     \"timerOverride\": " + ToggleJson(stage.timerOverride);
  out += "\n    }";
}

}  // namespace

// Optional members are written only when they carry something: a false useInRandomizer, an enabled
// reward override, a non-empty reward list. No levels at all give an empty list, which
// TryParseLevels refuses.
std::string BoardAssets::LevelsToJson(const std::vector<LevelData>& levels) {
  std::string out = "{\n \"levels\": [";
  for (size_t l = 0; l < levels.size(); ++l) {
    const LevelData& level = levels[l];
    out += (l == 0 ? "\n  {\n" : ",\n  {\n");
    out += "   \"stages\": [\n";
    for (size_t s = 0; s < level.stages.size(); ++s) {
      if (s > 0) out += ",\n";
      AppendStage(out, level.stages[s]);
    }
    out += "\n   ]";
    // Leaving it out when true relies on LevelData starting with true, since an absent member
    // keeps the default.
    if (!level.useInRandomizer) out += ",\n   \"useInRandomizer\": false";
    if (level.overrideLevelReward.enabled) out += ",\n   \"overrideLevelReward\": " + ToggleJson(level.overrideLevelReward);
    if (!level.powerUpsReward.empty()) {
      out += ",\n   \"powerUpsReward\": [";
      for (size_t i = 0; i < level.powerUpsReward.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::string("{\"type\": ") + std::to_string(level.powerUpsReward[i].type) +
               ", \"amount\": " + std::to_string(level.powerUpsReward[i].amount) + "}";
      }
      out += "]";
    }
    out += "\n  }";
  }
  out += "\n ]\n}\n";
  return out;
}

// The level parser knows the plank types but not which of them a skin has a template for. This
// stops at the first plank without one and names it by zero-based indexes, as the parser does:
// levels[2].stages[0].planksData[4] is the fifth plank in the first stage of the third level.
bool BoardAssets::TryCheckAgainstSkin(const LevelDatabase& levels, const PlanksSkinData& skin, std::string& error) {
  for (size_t l = 0; l < levels.Levels().size(); ++l) {
    const LevelData& level = levels.Levels()[l];
    for (size_t s = 0; s < level.stages.size(); ++s) {
      const std::vector<PlankLevelData>& planks = level.stages[s].planksData;
      for (size_t p = 0; p < planks.size(); ++p) {
        if (skin.GetPlankData(planks[p].plankType) != nullptr) continue;
        error = "levels[" + std::to_string(l) + "].stages[" + std::to_string(s) + "].planksData[" + std::to_string(p) +
                "].plankType: the skin has no plank " + std::string(PlankTypeName(planks[p].plankType));
        return false;
      }
    }
  }
  return true;
}

bool BoardAssets::TryLoadLevelsFile(const std::string& path, LevelDatabase& out, std::string& error) {
  std::string text;
  if (!TryReadFile(path, text, error)) return false;
  if (!TryParseLevels(text, out, error)) {
    // Puts the path in front of the parser's own label, giving for example "path: levels:
    // levels[0].stages: a level needs at least one stage".
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool BoardAssets::TryLoadShippedSettings(const std::string& assetsRoot, std::shared_ptr<GameData>& out,
                                         std::string& error) {
  std::string settingsText, skinText;
  // The settings parser keeps the values it is given for absent members, so a new GameData makes
  // those the built-in defaults.
  auto data = std::make_shared<GameData>();
  std::shared_ptr<PlanksSkinData> skin;
  // The steps run from left to right and stop at the first failure, so error holds the message of
  // that step and no later one overwrites it.
  if (!TryReadFile(assetsRoot + "/game/game_settings.json", settingsText, error) ||
      !TryParseGameData(settingsText, *data, error) ||
      !TryReadFile(assetsRoot + "/game/board_skin.json", skinText, error) || !TryParseSkin(skinText, skin, error)) {
    return false;
  }
  // Joined only after both files parsed, and out is set last, so the caller does not end up with
  // settings that lack their board skin.
  data->boardData = std::move(skin);
  out = std::move(data);
  return true;
}

}  // namespace Velmora
