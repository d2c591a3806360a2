#include "Framework/Tween.h"

#include <memory>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/TweenScheduler.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct TweenService {
  TweenScheduler scheduler{[] { return Kiln::Time::FrameCount(); }};
  // Id of the App the step is hooked into (0: none). An id, not an address: a new App may be built where
  // the last one was, and it still needs its own hook.
  uint64_t hookedAppId = 0;
  int hookId = 0;
  int quitListenerId = 0;
};

TweenService& Service() {
  static TweenService service;
  return service;
}

void Unhook() {
  TweenService& service = Service();
  service.scheduler.KillAll();
  service.hookedAppId = 0;
  service.hookId = 0;
}

// A tween of one value of a component or transform: reads the start value with get when it starts moving,
// writes from + (to - from) * t with set, and stops once `watched` is freed. `watched` is what get and set
// touch: the component itself (it may be destroyed while its object lives on), or the game object of a
// transform.
template <class Value, class Get, class Set>
TweenCase TargetTween(Kiln::Object& watched, Value to, float durationSeconds, Get get, Set set) {
  Tween::Init();
  Kiln::ObjectPtr<Kiln::Object> alive(&watched);
  auto from = std::make_shared<Value>();
  return Service().scheduler.Start(
      durationSeconds, [from, to, set](float t) { set(*from + (to - *from) * t); },
      [from, get] { *from = get(); }, [alive] { return static_cast<bool>(alive); });
}

}  // namespace

void Tween::Init() {
  TweenService& service = Service();
  Kiln::App* app = Kiln::App::Current();
  if (app == nullptr || app->Id() == service.hookedAppId) return;
  service.hookedAppId = app->Id();
  service.hookId = app->AddHook(Kiln::FramePhase::AfterRoutines, HookOrder, [] {
    Service().scheduler.Step(Kiln::Time::DeltaTime(), Kiln::Time::UnscaledDeltaTime());
  });
  // The App's hooks die with it; forget ours when it quits, so the next App gets a fresh hook.
  if (service.quitListenerId != 0) Kiln::Application::RemoveListener(service.quitListenerId);
  service.quitListenerId = Kiln::Application::AddQuitListener([] { Unhook(); });
}

TweenCase Tween::DelayedCall(float delaySeconds, std::function<void()> callback, bool unscaledTime) {
  Init();
  return Service().scheduler.DelayedCall(delaySeconds, std::move(callback), unscaledTime);
}

TweenCase Tween::NextFrame(std::function<void()> callback, int frames) {
  Init();
  return Service().scheduler.NextFrame(std::move(callback), frames);
}

TweenCase Tween::DoFloat(float from, float to, float durationSeconds, std::function<void(float)> setter) {
  Init();
  return Service().scheduler.Start(durationSeconds, [from, to, setter = std::move(setter)](float t) {
    setter(from + (to - from) * t);
  });
}

TweenCase Tween::DoPosition(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds) {
  Kiln::Transform* t = &transform;
  return TargetTween(transform.GetGameObject(), to, durationSeconds, [t] { return t->Position(); },
                     [t](Kiln::Vector3 v) { t->SetPosition(v); });
}

TweenCase Tween::DoLocalPosition(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds) {
  Kiln::Transform* t = &transform;
  return TargetTween(transform.GetGameObject(), to, durationSeconds, [t] { return t->LocalPosition(); },
                     [t](Kiln::Vector3 v) { t->SetLocalPosition(v); });
}

TweenCase Tween::DoScale(Kiln::Transform& transform, Kiln::Vector3 to, float durationSeconds) {
  Kiln::Transform* t = &transform;
  return TargetTween(transform.GetGameObject(), to, durationSeconds, [t] { return t->LocalScale(); },
                     [t](Kiln::Vector3 v) { t->SetLocalScale(v); });
}

TweenCase Tween::DoScale(Kiln::Transform& transform, float to, float durationSeconds) {
  return DoScale(transform, Kiln::Vector3{to, to, to}, durationSeconds);
}

TweenCase Tween::DoAnchoredPosition(RectTransform& rect, Kiln::Vector2 to, float durationSeconds) {
  RectTransform* r = &rect;
  return TargetTween(rect, to, durationSeconds, [r] { return r->AnchoredPosition(); },
                     [r](Kiln::Vector2 v) { r->SetAnchoredPosition(v); });
}

TweenCase Tween::DoAlpha(CanvasGroup& group, float to, float durationSeconds) {
  CanvasGroup* g = &group;
  return TargetTween(group, to, durationSeconds, [g] { return g->Alpha(); },
                     [g](float v) { g->SetAlpha(v); });
}

TweenCase Tween::DoAlpha(Graphic& graphic, float to, float durationSeconds) {
  Graphic* g = &graphic;
  return TargetTween(graphic, to, durationSeconds, [g] { return g->GetColor().a; },
                     [g](float v) { g->SetColor(g->GetColor().WithAlpha(v)); });
}

TweenCase Tween::DoColor(Graphic& graphic, Kiln::Color to, float durationSeconds) {
  Graphic* g = &graphic;
  auto from = std::make_shared<Kiln::Color>();
  Kiln::ObjectPtr<Graphic> alive(&graphic);
  Init();
  return Service().scheduler.Start(
      durationSeconds, [g, from, to](float t) { g->SetColor(from->Lerp(to, t)); }, [g, from] { *from = g->GetColor(); },
      [alive] { return static_cast<bool>(alive); });
}

TweenCase Tween::DoFillAmount(Image& image, float to, float durationSeconds) {
  Image* i = &image;
  return TargetTween(image, to, durationSeconds, [i] { return i->FillAmount(); },
                     [i](float v) { i->SetFillAmount(v); });
}

void Tween::KillAll() { Service().scheduler.KillAll(); }

TweenScheduler& Tween::Scheduler() { return Service().scheduler; }

void Tween::UnloadStatic() {
  TweenService& service = Service();
  if (service.hookedAppId != 0 && service.hookedAppId == Kiln::App::CurrentId()) {
    Kiln::App::Current()->RemoveHook(service.hookId);
  }
  if (service.quitListenerId != 0) Kiln::Application::RemoveListener(service.quitListenerId);
  service.quitListenerId = 0;
  Unhook();
}

KILN_STATIC_RESET("Tween", Kiln::ResetScope::Session, &Tween::UnloadStatic,
                  [] { return Kiln::ResetStateText(Service().scheduler.ActiveCount(), Service().hookedAppId, Service().hookId, Service().quitListenerId); })

}  // namespace Brindle
