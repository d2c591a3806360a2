/*
 * Animates batches of coins from one UI rectangle to another and reports their arrivals.
 * SpawnCurrency builds a flight out of pooled coin objects and queues it on the overlay component,
 * which is created on demand. Update then moves the queued flights through StepFlight by unscaled
 * time, and a flight leaves the queue once all its coins have arrived. OnDestroy and UnloadStatic
 * end whatever is still queued through FinishAll. Settings, pool, overlay handle and id counter
 * sit in one static state.
 */
#include "Framework/CurrencyCloud.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/Time.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Ease.h"
#include "Framework/ObjectPool.h"
#include "Framework/CurrencyCloudCoin.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/UIController.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

struct CloudState {
  std::map<std::string, CurrencyCloudSettings> settings;
  Kiln::ObjectPtr<CurrencyCloud> instance;
  std::unique_ptr<ObjectPool> pool;
  int nextFlightId = 1;
};

CloudState& State() {
  static CloudState state;
  return state;
}

const Kiln::Prefab& CoinPrefab() {
  static const Kiln::Prefab prefab("Cloud Coin", [](Kiln::GameObject& root) {
    RectTransform* rect = RectTransform::Ensure(root);
    rect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    root.AddComponent<CurrencyCloudCoin>();
  });
  return prefab;
}

Kiln::Vector2 Lerp(Kiln::Vector2 a, Kiln::Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

void CurrencyCloud::RegisterCurrency(const std::string& name, const CurrencyCloudSettings& settings) {
  State().settings[name] = settings;
}

// An overlay already marked for destruction counts as absent, so EnsureOverlay builds a new one
// instead of adding coins to one about to vanish.
CurrencyCloud* CurrencyCloud::Instance() {
  CurrencyCloud* cloud = State().instance.Get();
  return cloud != nullptr && !cloud->IsDestroyPending() ? cloud : nullptr;
}

CurrencyCloud* CurrencyCloud::EnsureOverlay() {
  if (CurrencyCloud* existing = Instance()) return existing;
  Kiln::GameObject* object = Kiln::GameObject::Create(OverlayName);
  RectTransform::Ensure(*object);
  auto* canvas = object->AddComponent<Canvas>();
  canvas->sortingOrder = SortingOrder;
  auto* scaler = object->AddComponent<CanvasScaler>();
  if (const CanvasScaler* main = UIController::MainScaler()) scaler->CopySettingsFrom(*main);
  auto* cloud = object->AddComponent<CurrencyCloud>();
  cloud->canvas = canvas;
  // The static state owns the pool and the component keeps only a raw pointer to it, so the pool
  // must not be reset while this overlay still spawns.
  State().pool = std::make_unique<ObjectPool>(CoinPrefab(), &object->GetTransform());
  cloud->pool = State().pool.get();
  State().instance = cloud;
  return cloud;
}

Kiln::Vector2 CurrencyCloud::ToOverlay(const RectTransform& rect) const {
  Kiln::RectF screen = rect.ScreenRect();
  // The centre of the rectangle is what gets converted: x 100 and width 40 give 120.
  return canvas->ScreenToCanvas({screen.x + screen.w * 0.5f, screen.y + screen.h * 0.5f});
}

int CurrencyCloud::SpawnCurrency(const std::string& name, RectTransform& spawn, RectTransform& target, int elementsAmount,
                                 std::function<void()> onCompleted, std::function<void(int)> onElementArrived) {
  CloudState& s = State();
  const int id = s.nextFlightId++;
  // An empty request completes before this returns and creates no overlay, yet still uses up an
  // id.
  if (elementsAmount <= 0) {
    if (onCompleted) onCompleted();
    return id;
  }
  CurrencyCloud* cloud = EnsureOverlay();
  Flight flight;
  flight.id = id;
  auto found = s.settings.find(name);
  // The flight keeps its own copy, so registering the currency again changes later flights only.
  flight.settings = found != s.settings.end() ? found->second : CurrencyCloudSettings{};
  flight.target = &target;
  flight.targetPoint = cloud->ToOverlay(target);
  flight.onCompleted = std::move(onCompleted);
  flight.onElementArrived = std::move(onElementArrived);
  const Kiln::Vector2 start = cloud->ToOverlay(spawn);
  for (int i = 0; i < elementsAmount; ++i) {
    Kiln::GameObject* object = cloud->pool->Get();
    auto* coin = object->GetComponent<CurrencyCloudCoin>();
    coin->SetColor(flight.settings.color);
    coin->rimColor = flight.settings.rimColor;
    auto* rect = object->GetComponent<RectTransform>();
    rect->SetSizeDelta({flight.settings.elementSize, flight.settings.elementSize});
    rect->SetAnchoredPosition(start);
    // Zero scale hides the coin until the first Update step grows it.
    object->GetTransform().SetLocalScale({0.0f, 0.0f, 1.0f});
    // An even ring of scatter points with a little jitter, so the cloud looks full for any count.
    cloud->rng = cloud->rng * 1664525u + 1013904223u;
    float jitter = static_cast<float>(cloud->rng >> 8) / static_cast<float>(1 << 24);
    // Each coin gets its own slice of the circle, and jitter below 1 moves it by less than 0.6 of
    // a slice, so neighbours keep their order. Coin 1 of 4 with jitter 0.5 sits at 1.3 / 4 of a
    // turn, 117 degrees, and with radius 140 lies 101.5 units out.
    float angle = (static_cast<float>(i) + jitter * 0.6f) / static_cast<float>(elementsAmount) * 6.2831853f;
    float distance = flight.settings.radius * (0.45f + 0.55f * jitter);
    Coin c;
    c.object = object;
    c.start = start;
    c.scatter = {start.x + std::cos(angle) * distance, start.y + std::sin(angle) * distance};
    c.waitSeconds = static_cast<float>(i) * flight.settings.staggerSeconds;
    flight.coins.push_back(c);
  }
  const AudioClip& appear = flight.settings.appearClip != nullptr ? *flight.settings.appearClip : AudioController::Clips().coinAppear;
  AudioController::PlaySound(appear);
  cloud->flights.push_back(std::move(flight));
  return id;
}

bool CurrencyCloud::StepFlight(Flight& flight, float dt) {
  // Converting the target again on each step lets coins home in on a moving panel; once it is
  // gone, the last point stays in use.
  if (RectTransform* target = flight.target.Get()) flight.targetPoint = ToOverlay(*target);
  const CurrencyCloudSettings& st = flight.settings;
  for (Coin& coin : flight.coins) {
    if (coin.arrived) continue;
    coin.elapsedSeconds += dt;
    float t = coin.elapsedSeconds;
    Kiln::GameObject* object = coin.object.Get();
    Kiln::Vector2 position;
    float scale = 1.0f;
    // Stagger delays only the flight, as all coins pop out together. With the default settings
    // coin 3 waits 0.15 s, leaves at 0.45 s and arrives at 0.95 s.
    const float flyStart = st.appearSeconds + coin.waitSeconds;
    if (t < st.appearSeconds) {
      float k = t / std::max(st.appearSeconds, 1e-4f);
      position = Lerp(coin.start, coin.scatter, Ease::Interpolate(k, Ease::Type::CubicOut));
      scale = Ease::Interpolate(k, Ease::Type::BackOut);
    } else if (t < flyStart) {
      position = coin.scatter;
    } else if (t < flyStart + st.flySeconds) {
      float k = (t - flyStart) / std::max(st.flySeconds, 1e-4f);
      position = Lerp(coin.scatter, flight.targetPoint, Ease::Interpolate(k, Ease::Type::SineIn));
      scale = 1.0f - 0.3f * k;
    } else {
      coin.arrived = true;
      if (object != nullptr) object->SetActive(false);
      // Indexes count arrivals, not positions in the coin list, so the first coin home reports 0.
      int index = flight.arrivedCount++;
      const AudioClip& collect = st.collectClip != nullptr ? *st.collectClip : AudioController::Clips().coinCollect;
      AudioController::PlaySound(collect);
      if (flight.onElementArrived) flight.onElementArrived(index);
      continue;
    }
    if (object != nullptr) {
      object->GetComponent<RectTransform>()->SetAnchoredPosition(position);
      object->GetTransform().SetLocalScale({scale, scale, 1.0f});
    }
  }
  return flight.arrivedCount == static_cast<int>(flight.coins.size());
}

void CurrencyCloud::Update() {
  const float dt = Kiln::Time::UnscaledDeltaTime();
  // Callbacks may start new flights; step the ones that exist now and keep the new ones for next frame.
  std::vector<Flight> current = std::move(flights);
  // A moved-from vector has no guaranteed content, and arrival callbacks may push into this one
  // during the loop.
  flights.clear();
  std::vector<Flight> keep;
  std::vector<Flight> finished;
  for (Flight& flight : current) {
    if (StepFlight(flight, dt)) finished.push_back(std::move(flight));
    else keep.push_back(std::move(flight));
  }
  // flights now holds only those started by arrival callbacks; they go after the older ones.
  for (Flight& f : flights) keep.push_back(std::move(f));
  flights = std::move(keep);
  // Completions wait until the queue is whole again, so a flight started by one is appended to it
  // and not overwritten.
  for (Flight& flight : finished) {
    if (flight.onCompleted) flight.onCompleted();
  }
}

void CurrencyCloud::FinishAll() {
  // Taking the queue first keeps the loop steady if a callback spawns. Coins still flying report
  // the next indexes: with 2 of 5 arrived, these are 2, 3 and 4.
  std::vector<Flight> pending = std::move(flights);
  flights.clear();
  for (Flight& flight : pending) {
    for (Coin& coin : flight.coins) {
      if (coin.arrived) continue;
      coin.arrived = true;
      int index = flight.arrivedCount++;
      if (flight.onElementArrived) flight.onElementArrived(index);
    }
    if (flight.onCompleted) flight.onCompleted();
  }
}

void CurrencyCloud::OnDestroy() {
  if (!flights.empty()) Kiln::Log::Info("[Currency Cloud]: overlay destroyed mid-flight; finishing the flights now");
  FinishAll();
  // A replacement overlay may already be registered by now; its pool and handle must survive this
  // one's end.
  if (State().instance.Get() == this) {
    State().pool.reset();
    State().instance = nullptr;
  }
}

size_t CurrencyCloud::FlyingCount() {
  CurrencyCloud* cloud = Instance();
  if (cloud == nullptr) return 0;
  size_t n = 0;
  for (const Flight& f : cloud->flights) n += f.coins.size() - static_cast<size_t>(f.arrivedCount);
  return n;
}

size_t CurrencyCloud::PooledCount() { return State().pool ? State().pool->Count() : 0; }

void CurrencyCloud::UnloadStatic() {
  if (CurrencyCloud* cloud = Instance()) {
    cloud->FinishAll();
    Kiln::Destroy(&cloud->GetGameObject());
  }
  // Settings go after FinishAll because a callback may still spawn a flight that looks them up.
  State().settings.clear();
  State().pool.reset();
  State().instance = nullptr;
  State().nextFlightId = 1;
}

KILN_STATIC_RESET("CurrencyCloud", Kiln::ResetScope::Session, &CurrencyCloud::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().settings.size(), State().instance.Get() != nullptr, State().pool != nullptr, State().nextFlightId); })

}  // namespace Brindle
