/*
 * Keeps a tutorial's state in its save record instead of in the component: queries fetch the
 * record and answer false or 0 without one, and changes write to it and then request a save. Init
 * opens that path, because Record returns null until isInitialised is set. Enabling and disabling
 * only add the tutorial to the controller or take it out; Complete gives the closing feedback and
 * then sets the finished flag.
 */
#include "UI/Tutorials/BaseTutorial.h"

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/ParticleEffect.h"
#include "Framework/ParticlesController.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Framework/UI/UIController.h"
#include "Save/SaveController.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/UIGame.h"
#include "UI/Tutorials/TutorialBaseSave.h"

namespace Brindle {

void BaseTutorial::Configure(TutorialSettings value, Kiln::Color highlight) {
  settings = std::move(value);
  // Read from settings because value has been moved from. It must be set before Init, since it
  // names the save record.
  tutorialId = settings.id;
  highlightColor = highlight;
  // A component added outside a scene build is enabled before it is configured.
  if (autoInitialise && IsActiveAndEnabled()) Init();
}

std::shared_ptr<TutorialBaseSave> BaseTutorial::Record() const {
  // Looked up each time: a cloud copy applied meanwhile replaces the record the save holds.
  if (!isInitialised) return nullptr;
  return Velmora::SaveController::GetSaveObject<TutorialBaseSave>(SaveName(tutorialId));
}

bool BaseTutorial::IsActive() const {
  const auto save = Record();
  return save != nullptr && save->isActive;
}

bool BaseTutorial::IsFinished() const {
  const auto save = Record();
  return save != nullptr && save->isFinished;
}

int32_t BaseTutorial::Progress() const {
  const auto save = Record();
  return save != nullptr ? save->progress : 0;
}

void BaseTutorial::Init() {
  if (isInitialised) return;
  // Without a save nothing could be remembered: the tutorial stays out rather than repeat every time.
  if (!Velmora::SaveController::IsSaveLoaded()) return;
  // Set before OnInit, so a subclass can already reach its record there.
  isInitialised = true;
  OnInit();
}

void BaseTutorial::FinishTutorial() {
  const auto save = Record();
  if (save == nullptr || save->isFinished) return;
  save->isFinished = true;
  save->isActive = false;
  Velmora::SaveController::MarkAsSaveIsRequired();
}

void BaseTutorial::Unload() {
  // Listeners go while the record can still be reached; clearing the flag then lets a later Init
  // start again.
  OnUnload();
  isInitialised = false;
}

void BaseTutorial::OnEnable() {
  TutorialController::RegisterTutorial(this);
  // A component enabled before Configure still has the id None; Configure then makes this call
  // itself.
  if (autoInitialise && tutorialId != TutorialID::None) Init();
}

void BaseTutorial::OnDisable() { TutorialController::RemoveTutorial(this); }

void BaseTutorial::OnDestroy() {
  // May follow an earlier Unload, so an OnUnload override has to stand being run twice.
  OnUnload();
  TutorialController::RemoveTutorial(this);
}

void BaseTutorial::MarkStarted() {
  const auto save = Record();
  if (save == nullptr) return;
  save->isActive = true;
  save->progress = 0;
  Velmora::SaveController::MarkAsSaveIsRequired();
}

void BaseTutorial::SetProgress(int32_t value) {
  const auto save = Record();
  // An unchanged step requests no save, so callers may set the same step repeatedly.
  if (save == nullptr || save->progress == value) return;
  save->progress = value;
  Velmora::SaveController::MarkAsSaveIsRequired();
}

std::string BaseTutorial::Message(const std::string& text) const {
  TutorialDatabase colours;
  colours.highlightColor = highlightColor;
  return colours.Format(text);
}

Velmora::UIGame* BaseTutorial::GamePage() { return UIController::GetPage<Velmora::UIGame>(); }

Velmora::MessageBox* BaseTutorial::Box() {
  Velmora::UIGame* page = GamePage();
  return page != nullptr ? page->GetMessageBox() : nullptr;
}

TutorialOverlay* BaseTutorial::Overlay() { return TutorialController::Overlay(); }

void BaseTutorial::Complete(Kiln::Vector3 where) {
  if (Velmora::MessageBox* box = Box()) box->Disable();
  if (TutorialOverlay* overlay = Overlay()) overlay->ResetHand();
  AudioController::PlaySound(AudioController::Clips().tutorialComplete);
  ParticlesController::PlayParticle(ParticlesController::TutorialCompleteName, where);
  // Comes last, so IsFinished stays false while the feedback above runs.
  FinishTutorial();
}

std::vector<Kiln::RectF> BaseTutorial::HandArea() {
  TutorialOverlay* overlay = Overlay();
  if (overlay == nullptr || !overlay->IsHandShown() || !overlay->hand) return {};
  Kiln::RectF r = overlay->hand->Rect().ScreenRect();
  // The whole of the tapping motion.
  const float travel = TutorialOverlay::TapTravel * (r.h / overlay->hand->Rect().Size().y);
  // Height grows towards larger y, and PowerUp shifts the start back to cover the other side. With
  // y 300, height 200 and travel 40, the default hand covers 300 to 540 and PowerUp 260 to 500.
  r.h += travel;
  if (overlay->CurrentHandStyle() == TutorialOverlay::HandStyle::PowerUp) r.y -= travel;
  return {r};
}

}  // namespace Brindle
