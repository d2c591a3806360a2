#pragma once
// The game's tweening service: delayed and next-frame calls, and tweens of positions, scales, alphas,
// colours and fill amounts with named easings. Every tween is stepped once per frame in the frame's
// "routines and tweens resume" phase (after Update, before LateUpdate), in scaled game time unless set to
// unscaled mode on its handle. The hook is installed on the running App at the first use; when the App
// quits every tween is killed. Static facade; main thread only.
//
// Target tweens watch their target (a component, or the object of a transform): once it is freed the tween
// stops without running its completion.
// Start values are read when the tween starts moving (after its delay), so tweens may be queued up.

#include <functional>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class TweenScheduler;
class RectTransform;
class CanvasGroup;
class Graphic;
class Image;

class Tween {
 public:
  // Order of the tween step among the hooks of its frame phase.
  static constexpr int HookOrder = 0;

  // Makes sure the step is hooked into the running App (also done by every call below).
  static void Init();

  // Runs callback after delaySeconds of game time (unscaled real time when unscaledTime).
  static TweenCase DelayedCall(float delaySeconds, std::function<void()> callback, bool unscaledTime = false);
  // Runs callback in the tween phase of a later frame (frames >= 1 after the current one).
  static TweenCase NextFrame(std::function<void()> callback, int frames = 1);
  // Tweens a plain value from one number to another, handing each value to setter.
  static TweenCase DoFloat(float from, float to, float durationSeconds, std::function<void(float)> setter);

  // World position of a transform.
  static TweenCase DoPosition(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds);
  // Local position of a transform.
  static TweenCase DoLocalPosition(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds);
  // Local scale of a transform.
  static TweenCase DoScale(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds);
  // Uniform local scale (x, y and z to the same value).
  static TweenCase DoScale(Kiln::Transform& transform, float to, float durationSeconds);
  // Anchored position of a UI rectangle.
  static TweenCase DoAnchoredPosition(RectTransform& rect, Kiln::Vector2 to, float durationSeconds);
  // Alpha of a canvas group.
  static TweenCase DoAlpha(CanvasGroup& group, float to, float durationSeconds);
  // Alpha of a graphic's colour.
  static TweenCase DoAlpha(Graphic& graphic, float to, float durationSeconds);
  // Colour of a graphic, every channel.
  static TweenCase DoColor(Graphic& graphic, Kiln::Color to, float durationSeconds);
  // Fill amount of an image (0-1).
  static TweenCase DoFillAmount(Image& image, float to, float durationSeconds);

  // Kills every tween; no completion runs.
  static void KillAll();
  // The scheduler the service steps (tests read counts from it).
  static TweenScheduler& Scheduler();
  // Kills everything and unhooks (in-process restart, tests).
  static void UnloadStatic();
};

}  // namespace Brindle
