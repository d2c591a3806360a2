#include "UI/Services/Toast/Toast.h"

#include <algorithm>
#include <cmath>

#include "Engine/App.h"
#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/SceneManager.h"
#include "Engine/Time.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UIController.h"
#include "Base/Utf16.h"
#include "UI/Services/Toast/IToastTextMeasurer.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "UI/Services/Toast/ToastView.h"

namespace Brindle {

static_assert(Toast::MaxVisible == ToastQueue::MaxVisible && Toast::MaxPending == ToastQueue::MaxPending &&
              Toast::ShowInterval == ToastQueue::ShowInterval && Toast::StackGap == ToastQueue::StackGap &&
              Toast::DefaultFontSize == ToastQueue::DefaultFontSize);

namespace {

Kiln::ObjectPtr<Toast> instance;

// A message of only white space (no-break and ideographic spaces included) shows nothing.
bool IsBlank(const std::string& text) {
  const std::u16string units = Velmora::Sdk::Utf16::FromUtf8(text);
  // Empty text counts as blank too, since all_of is true for an empty range.
  return std::all_of(units.begin(), units.end(), Velmora::Sdk::Utf16::IsWhiteSpace);
}

double Now() { return Kiln::Time::RealtimeSinceStartup(); }

}  // namespace

// Measures at the pixel size the label is drawn at and reports canvas units, so that the measured wrap is
// exactly the drawn one.
class Toast::Measurer final : public IToastTextMeasurer {
 public:
  explicit Measurer(Toast& owner) : owner(owner) {}

  Kiln::TextLayout Layout(std::string_view text, const Kiln::TextStyle& style, float wrapWidth) override {
    const Canvas* canvas = owner.GetComponent<Canvas>();
    const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    Kiln::TextStyle scaled = style;
    scaled.fontSize = std::max(1.0f, style.fontSize * scale);
    Kiln::TextLayout layout = Kiln::TextEngine::Layout(text, scaled, wrapWidth > 0.0f ? wrapWidth * scale : 0.0f);
    // The font is drawn at whole pixels but lines are broken as they would be at the exact size. Where the
    // size rounds down, a line is narrower drawn than it counts when breaking; an unwrapped width is given as
    // it counts, so that a toast made that wide keeps the line whole ("Purchase completed" once wrapped at
    // 720 x 1600).
    const float whole = static_cast<float>(std::max(1L, std::lround(scaled.fontSize)));
    if (wrapWidth <= 0.0f && scaled.fontSize > whole) {
      const float stretch = scaled.fontSize / whole;
      layout.width *= stretch;
      for (Kiln::TextLine& line : layout.lines) line.width *= stretch;
    }
    layout.width /= scale;
    layout.height /= scale;
    layout.lineAdvance /= scale;
    layout.fontAscent /= scale;
    layout.fontDescent /= scale;
    for (Kiln::TextLine& line : layout.lines) {
      line.width /= scale;
      line.ascender /= scale;
      line.baseline /= scale;
      line.descender /= scale;
    }
    return layout;
  }

 private:
  Toast& owner;
};

Toast::Toast() = default;
Toast::~Toast() = default;

Toast* Toast::Instance() { return instance.Get(); }

CanvasScaler* Toast::Scaler() const { return GetComponent<CanvasScaler>(); }

Toast* Toast::EnsureInstance() {
  // An overlay already marked for destruction is not reused, or the new message would vanish with
  // it.
  if (Toast* existing = instance.Get(); existing != nullptr && !existing->IsDestroyPending()) return existing;
  Kiln::GameObject* object = Kiln::GameObject::Create(OverlayName);
  Kiln::DontDestroyOnLoad(object);
  RectTransform::Ensure(*object);
  auto* canvas = object->AddComponent<Canvas>();
  canvas->sortingOrder = SortingOrder;
  object->AddComponent<CanvasScaler>();
  auto* toast = object->AddComponent<Toast>();
  // Inside a scene build Awake comes later; the overlay must take messages at once.
  toast->Prepare();
  return toast;
}

void Toast::Prepare() {
  // Both EnsureInstance and Awake call this, in either order; the second call must not replace a
  // queue that may already hold messages.
  if (queue) return;
  measurer = std::make_unique<Measurer>(*this);
  Kiln::Transform* root = &GetTransform();
  // The queue keeps a reference to the measurer, so the measurer is created first. It is also
  // declared first in the class, so it is destroyed after the queue.
  queue = std::make_unique<ToastQueue>([root] { return std::make_unique<ToastView>(*root); }, *measurer);
  // Has to come after the queue is built, since the static calls use the instance's queue
  // unchecked, and before SyncCanvasScale, which finds the overlay through this pointer.
  instance = this;
  SyncCanvasScale();
}

void Toast::Awake() {
  Prepare();
  Subscribe();
}

void Toast::OnDestroy() {
  Unsubscribe();
  // A replacement may have registered itself while this overlay was waiting to be destroyed; its
  // pointer must stay.
  if (instance.Get() == this) instance = nullptr;
}

void Toast::Subscribe() {
  if (Kiln::App* app = Kiln::App::Current()) {
    hookedAppId = app->Id();
    // The hook holds a bare this, so it must be removed before the component goes away.
    hookId = app->AddHook(Kiln::FramePhase::AfterLateUpdate, 0, [this] { Step(); });
  }
  sceneListenerId = Kiln::SceneManager::AddSceneLoadedListener([](int) { HideAll(); });
  initialisedListenerId = UIController::Initialised().Add([] { SyncCanvasScale(); });
  pageClosedListenerId = UIController::PageClosed().Add([](UIPage* page) { ClearByPage(page); });
  pagesResetListenerId = UIController::PagesReset().Add([] { HideAll(); });
}

void Toast::Unsubscribe() {
  // Only from the App the hook was added to: a later App at the same address has hooks of its own.
  if (Kiln::App* app = Kiln::App::Current(); app != nullptr && app->Id() == hookedAppId) app->RemoveHook(hookId);
  hookedAppId = 0;
  Kiln::SceneManager::RemoveSceneLoadedListener(sceneListenerId);
  UIController::Initialised().Remove(initialisedListenerId);
  UIController::PageClosed().Remove(pageClosedListenerId);
  UIController::PagesReset().Remove(pagesResetListenerId);
}

void Toast::Step() {
  if (!queue) return;
  const Canvas* canvas = GetComponent<Canvas>();
  const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  // The safe area's lower-left and upper-right pixel corners mapped into the overlay's canvas units.
  const Kiln::RectF safe = Screen::SafeArea();
  const float screenHeight = static_cast<float>(Screen::Height());
  // Safe-area pixels count down from the top, canvas units up from the bottom. With a screen 2400
  // high, a safe area from 100 to 2300 and scale 2, the bottom edge is (2400 - 2300) / 2 = 50 and
  // the top edge (2400 - 100) / 2 = 1150.
  const Kiln::Vector2 lowerLeft{safe.x / scale, (screenHeight - safe.Bottom()) / scale};
  const Kiln::Vector2 upperRight{safe.Right() / scale, (screenHeight - safe.y) / scale};
  queue->Step(Now(), ToastQueue::Area{lowerLeft.x, lowerLeft.y, upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y});
}

void Toast::Show(const std::string& text, const ToastOptions& options) {
  // Returning here also avoids creating the overlay for a message that shows nothing.
  if (IsBlank(text)) return;
  EnsureInstance()->queue->SubmitText(text, options, Now());
}

void Toast::ShowAmount(int64_t amount, std::function<std::string(int64_t)> format, const ToastOptions& options) {
  // Checked before EnsureInstance, so a bad call leaves no overlay behind.
  if (!format) throw Kiln::ArgumentError("format");
  EnsureInstance()->queue->SubmitAmount(amount, std::move(format), options, Now());
}

void Toast::HideAll() {
  if (Toast* toast = instance.Get()) toast->queue->HideAll();
}

void Toast::ClearByKey(const std::string& key) {
  if (Toast* toast = instance.Get(); toast != nullptr && !key.empty()) toast->queue->ClearByKey(key);
}

void Toast::ClearByPage(const UIPage* page) {
  if (Toast* toast = instance.Get()) toast->queue->ClearByPage(page);
}

void Toast::SyncCanvasScale() {
  Toast* toast = instance.Get();
  if (toast == nullptr) return;
  CanvasScaler* scaler = toast->Scaler();
  if (scaler == nullptr) return;
  if (const CanvasScaler* main = UIController::MainScaler()) {
    scaler->CopySettingsFrom(*main);
  } else {
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080.0f, 1920.0f};
  }
  // The queue needs this value to turn a corner radius into a sprite multiplier, and a changed
  // scale alters the measured text, so the layout is marked for another pass.
  toast->queue->SetReferencePixelsPerUnit(scaler->referencePixelsPerUnit);
  toast->queue->MarkLayoutDirty();
}

}  // namespace Brindle
