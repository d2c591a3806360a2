#pragma once
// The shared part of every tutorial: an engine component that registers itself with the tutorial controller
// while it is enabled (initialising itself at once when autoInitialise is set), binds its save record on
// Init, and reads IsActive, IsFinished and Progress from that record (looked up at each use, so a cloud copy
// applied during play is what counts), so what the player has seen survives a restart. A subclass listens for what starts it in OnInit, drops every listener in OnUnload, and calls
// Complete when the player has done what it teaches. It also carries the helpers the tutorials share: the
// game page's message box, the overlay, and the completion's sound and sparkle. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Game/TutorialController.h"
#include "UI/Tutorials/TutorialDatabase.h"

namespace Velmora {
class MessageBox;
class UIGame;
}  // namespace Velmora

namespace Brindle {

class TutorialBaseSave;
class TutorialOverlay;

class BaseTutorial : public Kiln::Component, public ITutorial {
 public:
  TutorialID tutorialId = TutorialID::None;
  // Initialise as soon as the component is enabled (tutorials that wait for an event from the start).
  bool autoInitialise = false;

  // The authored settings and the highlight colour (before the component is enabled).
  void Configure(TutorialSettings value, Kiln::Color highlight);
  const TutorialSettings& Settings() const { return settings; }

  TutorialID Id() const override { return tutorialId; }
  bool IsActive() const override;
  bool IsFinished() const override;
  bool IsInitialised() const override { return isInitialised; }
  int32_t Progress() const override;
  void Init() override;
  void FinishTutorial() override;
  void Unload() override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // After the save record is bound.
  virtual void OnInit() {}
  // Drops every listener.
  virtual void OnUnload() {}

  // Marks the tutorial running (its record says so) at step 0.
  void MarkStarted();
  void SetProgress(int32_t value);
  // The message with its highlight colour filled in.
  std::string Message(const std::string& text) const;
  // The game page, its message box and the overlay (nullptr when the scene has none).
  static Velmora::UIGame* GamePage();
  static Velmora::MessageBox* Box();
  static TutorialOverlay* Overlay();
  // Hides the message and the hand, plays the completion's sound and the sparkle at where (world) and
  // finishes.
  void Complete(Kiln::Vector3 where);
  // The hand's drawn rectangle on screen, when it is shown (a message keeps clear of it).
  static std::vector<Kiln::RectF> HandArea();

  TutorialSettings settings;
  Kiln::Color highlightColor{1.0f, 0.0f, 0.0f, 1.0f};
  bool isInitialised = false;

 private:
  std::shared_ptr<TutorialBaseSave> Record() const;
};

}  // namespace Brindle
