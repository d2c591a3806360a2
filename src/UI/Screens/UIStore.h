#pragma once
// The store page: the catalog's visible offers as cards (small, medium and big layouts), each with its coins,
// caption and price button, plus the free timed reward below them. A card's button starts a purchase through
// the purchase service; while any purchase is in progress every button is disabled and the card that started
// it shows a loading indicator in place of its price. The cards are rebuilt when the catalog changes (in the
// next late update while the page is shown; on the next show otherwise). Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"
#include "Progression/CurrencyType.h"
#include "Save/SimpleSave.h"
#include "Sdk/Commerce/StoreCatalog.h"

namespace Kiln {
class GameObject;
class Transform;
}  // namespace Kiln

namespace Brindle {
class Button;
class Image;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace Brindle

namespace Velmora {
class CurrencyUIPanelSimple;
class TimerRewardsHolder;
}  // namespace Velmora

namespace Velmora::Sdk {

// One offer on the store page.
class StoreOfferCard final : public Kiln::Component {
 public:
  Kiln::ObjectPtr<Brindle::Text> descriptionText;
  // The amount of coins, large.
  Kiln::ObjectPtr<Brindle::Text> amountText;
  // The primary item's icon (an inline sprite).
  Kiln::ObjectPtr<Brindle::Text> iconImage;
  Kiln::ObjectPtr<Brindle::Button> purchaseButton;
  Kiln::ObjectPtr<Brindle::Text> priceText;
  Kiln::ObjectPtr<Kiln::GameObject> loadingObject;

  const std::optional<StoreOffer>& Offer() const { return offer; }
  bool IsBusy() const { return busy; }
  // Shows the offer (or hides the card for none) and clears the busy state.
  void Bind(const std::optional<StoreOffer>& value);
  // Loading indicator in place of the price while busy; then RefreshInteractable.
  void SetBusy(bool value);
  // The button works only with an offer, not busy, no purchase in progress, the host ready and payments usable.
  void RefreshInteractable();
  // What the button does.
  void OnPurchasePressed();

  void Awake() override;
  void Update() override;

 private:
  std::optional<StoreOffer> offer;
  bool busy = false;
  float loadingPhase = 0;
};

}  // namespace Velmora::Sdk

namespace Velmora {

// A free reward that comes back after a number of minutes of local clock time (the card below the offers).
// The last claim is kept in the save record "TimerProduct_" + saveID as local date-time ticks (0: never).
class TimerRewardsHolder final : public Kiln::Component {
 public:
  static constexpr const char* SavePrefix = "TimerProduct_";
  std::string saveID = "uniqueTimerSaveID";
  Kiln::ObjectPtr<Brindle::Button> button;
  Kiln::ObjectPtr<Brindle::Text> timerText;
  int32_t timerDurationInMinutes = 240;

  // Initialises the reward pieces on this object and below, reads the last claim, hooks the button; hides the
  // whole element when a piece says it can no longer be given.
  void Setup();
  void Update() override;
  // Light haptic pulse, button sound, stores now as the last claim, applies the rewards, marks the save.
  void Claim();
  // "FREE" when available, else the time left as [h:]mm:ss.
  static std::string FormatRemaining(int64_t remainingTicks);
  // True when more than the duration has passed since the last claim (local clock).
  bool IsAvailable() const;
  int64_t LastClaimTicks() const { return lastClaimTicks; }

 private:
  std::shared_ptr<SimpleLongSave> save;
  int64_t lastClaimTicks = 0;
  bool ready = false;
};

}  // namespace Velmora

namespace Brindle {

class UIStore final : public UIPage {
 public:
  static constexpr const char* PageName = "UIStore";
  // Extra height of the scrolling content, reference units.
  static constexpr float DEFAULT_STORE_HEIGHT_OFFSET = 300.0f;

  // The vertical stacking of content's children.
  struct VerticalLayout {
    float paddingTop = 40.0f;
    float paddingBottom = 24.0f;
    float spacing = 56.0f;
  };
  // Makes a card of one layout under a parent (the authored templates).
  using CardTemplate = std::function<Velmora::Sdk::StoreOfferCard*(Kiln::Transform& parent)>;

  Kiln::ObjectPtr<RectTransform> safeAreaTransform;
  Kiln::ObjectPtr<Velmora::CurrencyUIPanelSimple> coinsUI;
  VerticalLayout layout;
  Kiln::ObjectPtr<RectTransform> content;
  // Scrolls content inside its viewport by drag.
  Kiln::ObjectPtr<ScrollRect> scrollRect;
  Kiln::ObjectPtr<Button> closeButton;
  CardTemplate smallCardTemplate;
  CardTemplate mediumCardTemplate;
  CardTemplate bigCardTemplate;
  Kiln::ObjectPtr<RectTransform> freeOfferView;

  // Builds the page under the UI root.
  static UIStore* Build(Kiln::Transform& root);

  void Start() override;
  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Destroys the cards and makes one per visible offer, by layout; freeOfferView goes last.
  void Rebuild();
  // Kills the appear animations and hides the page.
  void Hide();
  // Sets content's height from its padding, the offset, its active children and the spacing, and stacks them.
  void ResizeContent();
  void RefreshCurrencyPanels();
  static void RefreshCurrencyPanelsStatic();
  // Flies amount coins from spawnRectTransform to the page's coin panel, then calls completeCallback.
  void SpawnCurrencyCloud(RectTransform& spawnRectTransform, Velmora::CurrencyType currencyType, int amount,
                          std::function<void()> completeCallback);

  const std::vector<Velmora::Sdk::StoreOfferCard*>& SpawnedCards() const { return spawnedCards; }
  bool RebuildPending() const { return rebuildPending; }
  float ContentHeight() const { return contentHeight; }

 private:
  void OnCatalogChanged();
  void OnPurchaseStateChanged();
  void KillAppearAnimations();

  std::vector<Velmora::Sdk::StoreOfferCard*> spawnedCards;
  std::vector<TweenCase> appearTweenCases;
  bool rebuildPending = false;
  bool subscribed = false;
  bool initialised = false;
  float contentHeight = 0;
  // The redraw a cloud snapshot's apply calls (0 while none is registered).
  int currencyPanelRefresh = 0;
};

}  // namespace Brindle
