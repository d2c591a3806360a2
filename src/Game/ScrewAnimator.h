#pragma once
// The screw's animation controller: trigger and float parameters by name, three clips drawn in code on the
// animated child (lift out, screw in, power-up removal) and the removal clip's end event. Main thread only.
//
// Clips: "Unscrew" lifts and enlarges the head, "Screw In" lowers it back, "Unscrew PU" lifts, spins and
// shrinks it away and raises the end event when it has played. Each clip's speed is its float parameter.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Component.h"

namespace Velmora {

class ScrewAnimator final : public Kiln::Component {
 public:
  // Fires a trigger: "Unscrew", "Screw In" or "Unscrew PU" start their clip; other names are only recorded.
  void SetTrigger(const std::string& name);
  // Sets a float parameter.
  void SetFloat(const std::string& name, float value);
  // A float parameter (1 when never set).
  float GetFloat(const std::string& name) const;
  // Every trigger fired so far, in order (the latest last).
  const std::vector<std::string>& FiredTriggers() const { return fired; }
  // The clip playing, or "" when at rest.
  const std::string& CurrentClip() const { return clip; }
  // Called when "Unscrew PU" has played to its end.
  void SetEndEvent(std::function<void()> handler) { endEvent = std::move(handler); }
  // Jumps to the rest pose, no clip playing.
  void ResetPose();

  void Update() override;

 private:
  void Apply(float lift, float scale, float spinDegrees);
  std::vector<std::pair<std::string, float>> floats;
  std::vector<std::string> fired;
  std::string clip;
  float clipTime = 0.0f;
  float startLift = 0.0f;
  float startScale = 1.0f;
  float lift = 0.0f;
  float scale = 1.0f;
  std::function<void()> endEvent;
};

}  // namespace Velmora
