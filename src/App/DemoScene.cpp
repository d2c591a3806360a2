// The demo is built from the same pieces the game uses — scenes, prefab-free builders, physics bodies with
// hinges, the world renderer, UI canvases, tweens, toasts, audio, particles, floating text and the coin
// cloud — so that a person (and a screenshot test) can see the layers work before the game scenes exist.
#include "App/DemoScene.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "App/BoardCamera.h"
#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/SceneManager.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioInitModule.h"
#include "Framework/AudioMusicSource.h"
#include "Framework/AudioSettings.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/FloatingTextController.h"
#include "Framework/InitModule.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Framework/ParticlesController.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "UI/Services/Toast/Toast.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

using Kiln::Color;
using Kiln::Vector2;
using Kiln::Vector3;

// Distance of each screw from the plank's middle. MakePlank's hinges and BuildBoard's holes both
// use it, which keeps the holes lined up behind the screws.
constexpr float ScrewOffset = 2.0f;
constexpr float FirstScrewSeconds = 1.0f;
// Both screw times count from the start of the cycle, not from each other, so the second screw
// follows the first by 1.5 seconds.
constexpr float SecondScrewSeconds = 2.5f;
constexpr float RestartDelaySeconds = 1.5f;

// A plank with two screws, each a hinge to the world; pulling a screw switches its hinge off.
class DemoPlank final : public Kiln::Component {
 public:
  Vector3 startPosition;
  // Index i names the same screw in both arrays: 0 is the left one at -ScrewOffset, 1 the right
  // one.
  std::array<Kiln::HingeJoint2D*, 2> hinges{};
  std::array<Kiln::GameObject*, 2> screws{};
  // Set by the director on a catch and cleared by ResetPlank; the catcher's filter and the
  // director's restart test both read it.
  bool caught = false;

  // The hinge's enabled flag records whether the screw is still in. Update calls this on every
  // frame once a screw's time has passed, and DropAll may have come first, so without the early
  // return the pick sound would repeat each frame.
  void PullScrew(size_t i) {
    if (!hinges[i]->Enabled()) return;
    hinges[i]->SetEnabled(false);
    screws[i]->SetActive(false);
    Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().screwPick);
  }
  // With one hinge still on, the plank merely swings and does not count as falling.
  bool IsFlying() const { return !hinges[0]->Enabled() && !hinges[1]->Enabled(); }
  // Undoes PlankCaught and both PullScrew calls. The pose is restored and the speed of the fall
  // cleared before the hinges come back on, so the plank hangs still at its start instead of
  // carrying its old motion into the new cycle.
  void ResetPlank() {
    GetGameObject().SetActive(true);
    caught = false;
    GetTransform().SetPosition(startPosition);
    GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    auto* body = GetComponent<Kiln::Rigidbody2D>();
    body->SetVelocity({0.0f, 0.0f});
    body->SetAngularVelocity(0.0f);
    for (size_t i = 0; i < 2; ++i) {
      screws[i]->SetActive(true);
      hinges[i]->SetEnabled(true);
    }
    // Played once per plank rather than once per screw.
    Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().screwPlace);
  }
};

// Counts what the demo shows on its labels.
struct DemoCounters {
  int caught = 0;
  int coins = 0;
};

// Runs the demo's cycle: Update pulls the screws by time, the catcher reports fallen planks
// through PlankCaught, and when all are caught the planks are reset after a pause. The counters
// run on across cycles.
class DemoDirector final : public Kiln::Component {
 public:
  std::vector<DemoPlank*> planks;
  Brindle::Text* caughtLabel = nullptr;
  Brindle::Text* coinLabel = nullptr;
  DemoCounters counters;

  void Start() override {
    Brindle::LoadingScreen::MarkAsReadyToHide();
    Brindle::Toast::Show("Welcome to the Velmora demo");
    Brindle::Toast::Show("Screws pop out, planks fall");
    // Finds the music source on the director's own object, so BuildBoard has to add both to the
    // same root.
    GetComponent<Brindle::AudioMusicSource>()->Play();
  }

  void Update() override {
    cycleSeconds += Kiln::Time::DeltaTime();
    // These tests stay true for the rest of the cycle; PullScrew ignores a screw that is already
    // out.
    if (cycleSeconds >= FirstScrewSeconds) for (DemoPlank* p : planks) p->PullScrew(1);
    if (cycleSeconds >= SecondScrewSeconds) for (DemoPlank* p : planks) p->PullScrew(0);
    bool allCaught = true;
    for (DemoPlank* p : planks) allCaught = allCaught && p->caught;
    if (!allCaught) {
      // The pause is held at zero while a plank is still out, so it is measured from the last
      // catch, however long the fall took.
      allCaughtSeconds = 0.0f;
      return;
    }
    allCaughtSeconds += Kiln::Time::DeltaTime();
    if (allCaughtSeconds < RestartDelaySeconds) return;
    for (DemoPlank* p : planks) p->ResetPlank();
    // The cycle clock must go back to zero together with the planks; left past 2.5 seconds, it
    // would pull both screws again in the next Update.
    cycleSeconds = 0.0f;
    allCaughtSeconds = 0.0f;
  }

  // Leaves the cycle clock alone: the timed pulls that come later find the hinges already off.
  // Coins fly on every press, even when the planks have already dropped.
  void DropAll(Brindle::RectTransform& from) {
    Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound);
    for (DemoPlank* p : planks) {
      p->PullScrew(0);
      p->PullScrew(1);
    }
    // The coin callback can run after this call has returned, so it holds an ObjectPtr and checks
    // it instead of capturing a raw this that may be gone by then.
    Kiln::ObjectPtr<DemoDirector> self = this;
    Brindle::CurrencyCloud::SpawnCurrency(
        "Coins", from, coinLabel->Rect(), 8, [] { Brindle::Toast::Show("coin +8"); },
        [self](int) {
          if (DemoDirector* d = self.Get()) d->SetCoins(d->counters.coins + 1);
        });
  }

  // Marks the plank first and deactivates it last, so its position can still be read for the
  // effects. It stays inactive until ResetPlank.
  void PlankCaught(DemoPlank& plank) {
    plank.caught = true;
    Vector3 at = plank.GetTransform().Position();
    // The burst rises from just above the visible bottom; a plank may tumble out at the side, so it also
    // stays inside the view's width and the catch is seen.
    if (const Kiln::RenderSystem* render = Kiln::RenderSystem::Current()) {
      const Kiln::OrthoCamera& camera = render->Camera();
      // On a 9:16 screen with no safe-area insets the view is centred on 0 with half-height 8 and
      // half-width 4.5: the burst sits at y = -8 + 1 = -7, and a plank at x = 4.2 is pulled in to
      // 3.5.
      at.y = camera.Position().y - camera.Size() + 1.0f;
      // The lower limit of 0 keeps the clamp's bounds in order on a view less than 2 units wide;
      // the burst then sits at the view's centre.
      const float inside = std::max(0.0f, camera.HalfWidth() - 1.0f);
      at.x = std::clamp(at.x, camera.Position().x - inside, camera.Position().x + inside);
    }
    // Aims at the point (0, 10), so a burst at the side leans inwards: from (3.5, -7) the
    // direction is (-3.5, 17).
    Vector3 towards{0.0f - at.x, 10.0f - at.y, 0.0f};
    Brindle::ParticlesController::PlayParticle(Brindle::ParticlesController::ConfettiName, at, towards);
    Brindle::FloatingTextController::SpawnFloatingText("+1", {at.x, at.y + 1.0f, -1.0f});
    Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().plankComplete);
    ++counters.caught;
    caughtLabel->text = "Planks caught: " + std::to_string(counters.caught);
    plank.GetGameObject().SetActive(false);
  }

  // Changes the count and its label together so that they cannot drift apart.
  void SetCoins(int value) {
    counters.coins = value;
    coinLabel->text = "Coins: " + std::to_string(value);
  }

 private:
  float cycleSeconds = 0.0f;
  float allCaughtSeconds = 0.0f;
};

class DemoCatcher final : public Kiln::Component {
 public:
  DemoDirector* director = nullptr;
  // Both hinges must be off, so a plank that swings into the zone on its last screw is not
  // counted. The caught test stops a second contact from counting the same plank twice.
  void OnTriggerEnter2D(Kiln::Collider2D& other) override {
    Kiln::Rigidbody2D* body = other.AttachedRigidbody();
    DemoPlank* plank = body != nullptr ? body->GetComponent<DemoPlank>() : nullptr;
    if (plank == nullptr || plank->caught || !plank->IsFlying()) return;
    director->PlankCaught(*plank);
  }
};

// The sorting orders used here stack the scene from back to front: board -10, holes -5, planks 2
// and 3, screws 10.
Kiln::ShapeRenderer* AddShape(Kiln::GameObject& object, Kiln::ShapeGeometry shape, Color color, int order) {
  auto* renderer = object.AddComponent<Kiln::ShapeRenderer>();
  renderer->SetShape(std::move(shape));
  renderer->SetColor(color);
  renderer->SetSortingOrder(order);
  return renderer;
}

// Builds the plank with its hinges and screws already paired, ready for PullScrew. The collider
// has the same 5.2 x 0.9 size as the drawn shape, though its corners are not rounded.
DemoPlank* MakePlank(int index, Vector3 position, Color color) {
  Kiln::GameObject* object = Kiln::GameObject::Create(DemoScene::PlankNamePrefix + std::to_string(index));
  object->SetLayer(9);
  object->GetTransform().SetPosition(position);
  AddShape(*object, Kiln::ShapeGeometry::RoundedRect({5.2f, 0.9f}, 0.3f), color, 2 + index);
  object->AddComponent<Kiln::Rigidbody2D>()->SetMass(1.0f);
  object->AddComponent<Kiln::BoxCollider2D>()->SetSize({5.2f, 0.9f});
  auto* plank = object->AddComponent<DemoPlank>();
  plank->startPosition = position;
  for (size_t i = 0; i < 2; ++i) {
    float x = i == 0 ? -ScrewOffset : ScrewOffset;
    auto* hinge = object->AddComponent<Kiln::HingeJoint2D>();
    // The anchor is in the plank's local space, at the same x as the screw below, so the plank
    // turns about the screw that is drawn.
    hinge->SetAnchor({x, 0.0f});
    plank->hinges[i] = hinge;
    // The screw is a child of the plank and therefore moves with it as it swings and falls.
    Kiln::GameObject* screw = Kiln::GameObject::Create("Screw", &object->GetTransform());
    screw->GetTransform().SetLocalPosition({x, 0.0f, -0.1f});
    AddShape(*screw, Kiln::ShapeGeometry::Circle(0.3f), Color::FromBytes(210, 214, 222), 10);
    plank->screws[i] = screw;
  }
  return plank;
}

// Both anchors are the same point, so the size delta is the label's full size and the position is
// an offset from that point: anchor (0.5, 1) with (0, -120) lies 120 units below the middle of the
// top edge.
Brindle::Text* MakeLabel(Kiln::Transform& parent, const char* name, const std::string& text, Vector2 anchor,
                        Vector2 position, float size) {
  Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent);
  auto* rect = Brindle::RectTransform::Ensure(*object);
  rect->SetAnchors(anchor, anchor);
  rect->SetSizeDelta({700.0f, 100.0f});
  rect->SetAnchoredPosition(position);
  auto* label = object->AddComponent<Brindle::Text>();
  label->text = text;
  label->fontSize = size;
  // Labels let taps through; otherwise the DROP caption, which covers the whole button, would take
  // the button's taps.
  label->raycastTarget = false;
  return label;
}

class DemoAssetsModule final : public Brindle::InitModule {
 public:
  std::string ModuleName() const override { return "Demo Assets"; }
  bool IsAsync() const override { return true; }
  void CreateComponent(Brindle::Initializer&) override {
    Brindle::LoadingScreen::SetLoadingText("Tuning the screws...");
    // Called for its effect alone: the clips are fetched during loading rather than at the first
    // sound.
    Brindle::AudioClips::Get();
    Brindle::LoadingScreen::SetProgress(0.5f);
    // The module is asynchronous, so it has to report its own end through Complete. The delayed
    // call captures this, which means the module must still exist when the delay runs out.
    Brindle::Tween::DelayedCall(0.3f, [this] { Complete(); }, true);
  }
};

}  // namespace

void DemoScene::BuildStart() {
  Kiln::GameObject* object = Kiln::GameObject::Create("Initializer");
  auto* initializer = object->AddComponent<Brindle::Initializer>();
  Brindle::InitializerSettings settings;
  // The demo keeps its volumes in memory: it must never write into the player's save.
  settings.modules.push_back([] {
    return std::make_unique<Brindle::AudioInitModule>([] { return std::make_shared<Brindle::MemoryAudioStorage>(); });
  });
  // Listed after the audio module because this one asks for the audio clips.
  settings.modules.push_back([] { return std::make_unique<DemoAssetsModule>(); });
  settings.gameSceneIndex = BoardSceneIndex;
  initializer->Configure(std::move(settings));
}

void DemoScene::BuildBoard() {
  Brindle::EventSystem::Init();
  Kiln::GameObject* root = Kiln::GameObject::Create("Demo");
  auto* director = root->AddComponent<DemoDirector>();
  root->AddComponent<Brindle::ParticlesController>()->Init();
  root->AddComponent<Brindle::FloatingTextController>()->Init();
  root->AddComponent<Brindle::AudioMusicSource>()->Init();

  Kiln::GameObject* board = Kiln::GameObject::Create("Board");
  // Centred halfway between the planks at y = 3.2 and y = 0.2, which leaves 1.5 units to each. The
  // board's z of 1 puts it behind the holes at 0.9 and the planks at 0.
  board->GetTransform().SetPosition({0.0f, 1.7f, 1.0f});
  AddShape(*board, Kiln::ShapeGeometry::RoundedRect({7.6f, 6.4f}, 0.5f), Color::FromBytes(140, 98, 64), -10);

  const std::array<Vector3, 2> positions{Vector3{0.0f, 3.2f, 0.0f}, Vector3{0.0f, 0.2f, 0.0f}};
  const std::array<Color, 2> colors{Color::FromBytes(230, 76, 70), Color::FromBytes(64, 140, 242)};
  for (int i = 0; i < 2; ++i) {
    for (float x : {-ScrewOffset, ScrewOffset}) {
      Kiln::GameObject* hole = Kiln::GameObject::Create("Board Hole", &board->GetTransform());
      // Sets the world position although the hole is a child of the board, so the plank's y can be
      // used as it is, without subtracting the board's own offset.
      hole->GetTransform().SetPosition({x, positions[static_cast<size_t>(i)].y, 0.9f});
      AddShape(*hole, Kiln::ShapeGeometry::Circle(0.38f), Color::FromBytes(60, 40, 28), -5);
    }
    director->planks.push_back(MakePlank(i, positions[static_cast<size_t>(i)], colors[static_cast<size_t>(i)]));
  }

  Kiln::GameObject* catcher = Kiln::GameObject::Create("Catch Zone");
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  // Far wider than the view, so a plank that tumbles out sideways still lands in it. As a trigger
  // it reports the plank without stopping it.
  zone->SetSize({60.0f, 2.0f});
  zone->SetIsTrigger(true);
  catcher->AddComponent<DemoCatcher>()->director = director;
  // The demo is laid out on a 9 x 16 view (labels above the board, the button below it); that whole view
  // stays on screen at every screen shape, and the catch zone follows the visible bottom.
  auto* camera = root->AddComponent<BoardCamera>();
  camera->catcher = catcher;
  // The zone is 2 units high, so with its centre 0.5 below the visible bottom its upper edge
  // reaches 0.5 above it.
  camera->catcherBelowScreen = 0.5f;
  camera->fit.boardSize = {9.0f, 16.0f};
  camera->fit.margin = 0.0f;
  // Must come after the catcher and fit are set: Apply copies the fit into the camera and places
  // the zone at once, so later changes to fit need another call.
  camera->Apply();

  Kiln::GameObject* ui = Kiln::GameObject::Create("Demo UI");
  Brindle::RectTransform::Ensure(*ui);
  ui->AddComponent<Brindle::Canvas>();
  ui->AddComponent<Brindle::CanvasScaler>();
  ui->AddComponent<Brindle::GraphicRaycaster>();
  MakeLabel(ui->GetTransform(), "Title", "VELMORA DEMO", {0.5f, 1.0f}, {0.0f, -120.0f}, 84.0f)->SetColor(Color::FromBytes(255, 204, 72));
  // The starting texts match what PlankCaught and SetCoins write for a count of 0. The director
  // keeps both labels to update them, and coins also fly to the coin label's rectangle.
  director->caughtLabel = MakeLabel(ui->GetTransform(), DemoScene::CaughtLabelName, "Planks caught: 0", {0.5f, 1.0f}, {0.0f, -220.0f}, 48.0f);
  director->coinLabel = MakeLabel(ui->GetTransform(), DemoScene::CoinLabelName, "Coins: 0", {0.5f, 1.0f}, {0.0f, -300.0f}, 48.0f);

  Kiln::GameObject* button = Kiln::GameObject::Create("Drop Button", &ui->GetTransform());
  auto* buttonRect = Brindle::RectTransform::Ensure(*button);
  buttonRect->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
  buttonRect->SetSizeDelta({420.0f, 150.0f});
  buttonRect->SetAnchoredPosition({0.0f, 200.0f});
  auto* image = button->AddComponent<Brindle::Image>();
  image->sprite = Brindle::Image::SpriteKind::Rounded;
  image->SetColor(Color::FromBytes(80, 200, 120));
  auto* click = button->AddComponent<Brindle::Button>();
  click->SetTargetGraphic(image);
  Brindle::Text* caption = MakeLabel(button->GetTransform(), "Caption", "DROP", {0.5f, 0.5f}, {0.0f, 0.0f}, 64.0f);
  // Replaces MakeLabel's default 700 x 100 with the button's own size.
  caption->Rect().SetSizeDelta({420.0f, 150.0f});
  // The listener holds checked handles, so a click does nothing once the director or the button's
  // rectangle is gone.
  Kiln::ObjectPtr<DemoDirector> self = director;
  Kiln::ObjectPtr<Brindle::RectTransform> from = buttonRect;
  click->AddListener([self, from] {
    if (self && from) self->DropAll(*from.Get());
  });
}

// Has to run before Start, which loads a scene by its index. The builders run when their scene is
// loaded, not here.
void DemoScene::Register() {
  Kiln::SceneManager::RegisterScene(StartSceneIndex, "Demo Start", [] { BuildStart(); });
  Kiln::SceneManager::RegisterScene(BoardSceneIndex, "Demo Board", [] { BuildBoard(); });
}

void DemoScene::Start(AppRuntime& runtime) {
  runtime.GetRender().SetClearColor(Color::FromBytes(44, 52, 74));
  Kiln::SceneManager::LoadScene(StartSceneIndex);
}

int64_t DemoScene::Run(const RuntimeOptions& options, int64_t maxFrames) {
  // Declared outside the inner block so that the count outlives the runtime. The block ends the
  // runtime, and with it the app and its objects, before the session's static state is reset
  // below.
  int64_t ran = 0;
  {
    AppRuntime runtime(options);
    Register();
    Start(runtime);
    ran = runtime.Run(maxFrames);
  }
  // The services the demo started go with it, so a later run in this process starts from scratch.
  Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
  return ran;
}

}  // namespace Velmora
