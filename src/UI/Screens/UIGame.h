#pragma once
// The in-game page: pause and stage-restart buttons, the level number, the coins panel, the stage markers,
// the stage-complete transition, the level timer's display, the no-more-moves indicator, the stage-restart
// popup, the message box the tutorials write into, and the power-up bar with its pop-ups. Main thread only.

#include <functional>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"

namespace Brindle {
class Button;
class PUUIController;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Kiln {
class Transform;
}

namespace Velmora {

class CurrencyUIPanelSimple;
class MessageBox;
class GameplayTimer;

// The row of stage markers under the level number: one per stage, spacers between, filled as stages clear.
class StagePanel final : public Kiln::Component {
 public:
  Kiln::ObjectPtr<Brindle::RectTransform> container;
  Kiln::Color defaultColor;
  Kiln::Color activeColor;
  Kiln::Vector2 markerSize{120.0f, 26.0f};
  float spacerWidth = 16.0f;

  // count markers in order, spacers between; a single stage shows no marker.
  void Spawn(int count);
  // Marks marker i active (earlier ones stay active).
  void Activate(int index);
  // Returns every marker and spacer to its pool.
  void Clear();
  int MarkerCount() const { return static_cast<int>(markers.size()); }
  int SpacerCount() const { return static_cast<int>(spacersInUse.size()); }
  // True when marker i shows the active colour.
  bool IsMarkerActive(int index) const;
  bool IsMarkerVisible(int index) const;

  void OnDestroy() override;

 private:
  void Layout();
  std::vector<Brindle::Image*> markers;
  std::vector<Brindle::Image*> markerPool;
  std::vector<Brindle::RectTransform*> spacersInUse;
  std::vector<Brindle::RectTransform*> spacerPool;
};

// The transition between two stages: a full-screen wash fades in, the stage is swapped while it covers the
// board (the max-fade moment), then it fades out and switches itself off (fade done).
class StageCompletePopup final : public Kiln::Component {
 public:
  static constexpr float FadeInSeconds = 0.3f;
  static constexpr float HoldSeconds = 0.15f;
  static constexpr float FadeOutSeconds = 0.35f;

  Kiln::ObjectPtr<Brindle::CanvasGroup> group;

  void Show(std::function<void()> onMaxFade);
  bool IsShowing() const;

 private:
  void OnMaxFade();
  void OnFadeDone();
  std::function<void()> maxFadeCallback;
  Brindle::TweenCase tween;
};

// The level timer's display: "mm:ss" of the time left.
class TimerVisualiser final : public Kiln::Component {
 public:
  Kiln::ObjectPtr<Brindle::Text> timerText;
  // Filled while the timer power-up holds the clock.
  Kiln::ObjectPtr<Brindle::Image> freezeFill;

  void Show(GameplayTimer& timer);
  void Hide();
  void SetFreezeFillAmount(float amount);
  void OnDestroy() override { Hide(); }

 private:
  GameplayTimer* shown = nullptr;
  int listener = 0;
};

// The stage-restart popup: pays replayStageCost coins to rebuild the current stage.
class ReplayPopupBehavior final : public Kiln::Component {
 public:
  static constexpr float AnimationSeconds = 0.3f;
  static constexpr float HiddenOffset = 2000.0f;
  static constexpr float BackdropAlpha = 0.3f;

  Kiln::ObjectPtr<Brindle::Canvas> canvas;
  Kiln::ObjectPtr<Brindle::Image> fadeImage;
  Kiln::ObjectPtr<Brindle::RectTransform> panel;
  Kiln::ObjectPtr<Brindle::Text> coinsText;
  Kiln::ObjectPtr<Brindle::Button> coinsButton;
  Kiln::ObjectPtr<Brindle::Button> exitButton;

  void Init();
  void Show();
  void Hide();
  bool IsOpened() const { return isOpened; }
  // The coins button: charges the cost and restarts the stage, or does nothing when coins are short.
  void PayAndRestart();

 private:
  Kiln::Vector2 shownPosition;
  bool isOpened = false;
  bool initialised = false;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase slideCase;
};

class UIGame final : public Brindle::UIPage {
 public:
  static constexpr float ButtonFadeSeconds = 0.4f;
  static constexpr float IndicatorFadeSeconds = 0.3f;

  Kiln::ObjectPtr<CurrencyUIPanelSimple> coinsPanel;
  Kiln::ObjectPtr<Brindle::Button> pauseButton;
  Kiln::ObjectPtr<Brindle::CanvasGroup> pauseButtonFade;
  Kiln::ObjectPtr<Brindle::Button> replayButton;
  Kiln::ObjectPtr<Brindle::CanvasGroup> replayButtonFade;
  Kiln::ObjectPtr<Brindle::Text> levelNumberText;
  Kiln::ObjectPtr<MessageBox> messageBox;
  Kiln::ObjectPtr<TimerVisualiser> timerDisplay;
  Kiln::ObjectPtr<StagePanel> stagePanel;
  Kiln::ObjectPtr<StageCompletePopup> stageCompletePopup;
  Kiln::ObjectPtr<ReplayPopupBehavior> replayPopup;
  Kiln::ObjectPtr<Brindle::CanvasGroup> noMoreMovesIndicator;
  // The power-up bar.
  Kiln::ObjectPtr<Brindle::PUUIController> powerUpsUIController;

  // Builds the page under the UI root.
  static UIGame* Build(Kiln::Transform& root);

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;

  void UpdateLevelNumber(int levelNumber);
  void SpawnLevelStages(int stages);
  void SetActiveStage(int stageIndex);
  // Clears the stage markers.
  void GideLevelStages();
  void ShowStageComplete(std::function<void()> onMaxFade);
  void ShowNoMoreMovesIndicator();
  void HideNoMoreMovesIndicator(bool instantly);
  bool IsNoMoreMovesIndicatorShown() const;
  void ShowPausePopUp();
  void ShowReplayPopup();
  // A tutorial takes the screen: the buttons, level number, power-up bar and timer go.
  void ActivateTutorial();
  TimerVisualiser* GameplayTimer() const { return timerDisplay.Get(); }
  MessageBox* GetMessageBox() const { return messageBox.Get(); }
  Brindle::PUUIController* PowerUpsUIController() const { return powerUpsUIController.Get(); }

 private:
  Brindle::TweenCase pauseFadeCase;
  Brindle::TweenCase replayFadeCase;
  Brindle::TweenCase indicatorCase;
};

}  // namespace Velmora
