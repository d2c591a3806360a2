/*
 * Plays one clip at a time on its own object's transform, as height, size and turn. SetTrigger
 * records the name and starts a known clip from the current pose; Update advances that clip and
 * writes the pose through Apply. The lift and scale members persist between clips, so a clip
 * carries on from where the last one stopped, until ResetPose puts them back to rest.
 */
#include "Game/ScrewAnimator.h"

#include <algorithm>

#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/Ease.h"

namespace Velmora {

namespace {
constexpr float LiftHeight = 0.12f;
constexpr float LiftScale = 1.18f;
constexpr float LiftSeconds = 0.15f;
constexpr float RemoveSeconds = 0.45f;
}  // namespace

void ScrewAnimator::SetTrigger(const std::string& name) {
  fired.push_back(name);
  if (name != "Unscrew" && name != "Screw In" && name != "Unscrew PU") return;
  clip = name;
  clipTime = 0.0f;
  // A clip blends from the pose at hand, so a "Screw In" fired at lift 0.06 lowers from 0.06
  // instead of jumping to full height first.
  startLift = lift;
  startScale = scale;
}

void ScrewAnimator::SetFloat(const std::string& name, float value) {
  for (auto& [n, v] : floats) {
    if (n == name) {
      v = value;
      return;
    }
  }
  floats.emplace_back(name, value);
}

float ScrewAnimator::GetFloat(const std::string& name) const {
  for (const auto& [n, v] : floats) {
    if (n == name) return v;
  }
  return 1.0f;
}

void ScrewAnimator::ResetPose() {
  clip.clear();
  clipTime = 0.0f;
  lift = 0.0f;
  scale = 1.0f;
  Apply(0.0f, 1.0f, 0.0f);
}

void ScrewAnimator::Update() {
  if (clip.empty()) return;
  if (clip == "Unscrew" || clip == "Screw In") {
    const bool up = clip == "Unscrew";
    // The floor of 0.01 keeps a zero or negative multiplier from stalling the clip or running it
    // backwards.
    const float speed = std::max(0.01f, GetFloat(up ? "Unscrew Speed Multiplier" : "Screw In Speed Multiplier"));
    clipTime += Kiln::Time::DeltaTime() * speed;
    const float t = std::min(1.0f, clipTime / LiftSeconds);
    const float e = Brindle::Ease::Interpolate(t, Brindle::Ease::Type::SineInOut);
    const float targetLift = up ? LiftHeight : 0.0f;
    const float targetScale = up ? LiftScale : 1.0f;
    lift = startLift + (targetLift - startLift) * e;
    scale = startScale + (targetScale - startScale) * e;
    // The head turns while it comes out or goes in, as a screw does.
    Apply(lift, scale, (up ? 1.0f : -1.0f) * 180.0f * e);
    if (t >= 1.0f) {
      clip.clear();
      Apply(lift, scale, 0.0f);
    }
    return;
  }
  // "Unscrew PU": out, spinning, and away.
  const float speed = std::max(0.01f, GetFloat("Unscrew PU Speed Multiplier"));
  clipTime += Kiln::Time::DeltaTime() * speed;
  const float t = std::min(1.0f, clipTime / RemoveSeconds);
  // From a lifted screw (lift 0.12, scale 1.18), t = 0.5 gives lift 0.18, scale 0.885 and one full
  // turn.
  lift = startLift + (LiftHeight * 2.0f - startLift) * t;
  scale = std::max(0.0f, startScale * (1.0f - t * t));
  Apply(lift, scale, 720.0f * t);
  if (t >= 1.0f) {
    // Cleared before the handler runs, so a clip the handler starts is not wiped; calling a copy
    // lets the handler replace endEvent meanwhile.
    clip.clear();
    if (endEvent) {
      auto handler = endEvent;
      handler();
    }
  }
}

void ScrewAnimator::Apply(float liftValue, float scaleValue, float spinDegrees) {
  Kiln::Transform& t = GetTransform();
  t.SetLocalPosition({0.0f, liftValue, 0.0f});
  t.SetLocalScale({scaleValue, scaleValue, 1.0f});
  t.SetLocalEulerAngles({0.0f, 0.0f, spinDegrees});
}

}  // namespace Velmora
