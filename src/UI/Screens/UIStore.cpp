#include "UI/Screens/UIStore.h"

#include <algorithm>
#include <cmath>

#include "Engine/Clock.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Engine/Time.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/ScrollRect.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyHelper.h"
#include "Progression/CurrencyReward.h"
#include "Progression/Reward.h"
#include "Save/SaveController.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/RewardTable.h"
#include "Sdk/Commerce/StoreCatalogParser.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/HostProjection.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/SafeAreaRect.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora::Sdk {

namespace {

void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }

// 7000 → "7,000": a pack shows its exact coins.
std::string GroupedDigits(int32_t value) {
  // Works from the right so that earlier insertions don't shift later positions: 1234567 gets a
  // comma at index 4, then at index 1, giving 1,234,567. The check for '-' stops -100 from
  // becoming -,100.
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0 && digits[i - 1] != '-'; i -= 3) digits.insert(i, ",");
  return digits;
}

}  // namespace

// Needs purchaseButton to be set already: called earlier, it would connect nothing and the card
// would ignore presses.
void StoreOfferCard::Awake() {
  if (purchaseButton) purchaseButton->AddListener([this] { OnPurchasePressed(); });
}

// Shows one offer on the card, or hides the whole card when there is none. The card keeps its own
// copy of the offer, which later presses and interactable checks read.
void StoreOfferCard::Bind(const std::optional<StoreOffer>& value) {
  offer = value;
  if (!offer) {
    GetGameObject().SetActive(false);
    return;
  }
  GetGameObject().SetActive(true);
  if (descriptionText) {
    // Without a description the caption falls back to the plain amount, so 7000 coins reads x7000
    // here while amountText shows 7,000.
    descriptionText->text = offer->Description ? *offer->Description : "x" + std::to_string(offer->PrimaryAmount());
  }
  if (amountText) amountText->text = GroupedDigits(offer->PrimaryAmount());
  if (iconImage) {
    const std::string icon = RewardTable::GetIcon(offer->PrimaryItemId());
    // An item with no icon hides the label, so the incomplete sprite tag written on the next line
    // isn't displayed.
    iconImage->GetGameObject().SetActive(!icon.empty());
    iconImage->text = "<sprite name=" + icon + ">";
  }
  // An offer without a price leaves the caption blank instead of formatting an empty value.
  if (priceText) priceText->text = offer->PriceUsd.empty() ? "" : offer->DisplayPrice();
  // Comes last because it also works out whether the button can be pressed, which depends on the
  // offer stored above. It clears any waiting state left from an earlier offer too.
  SetBusy(false);
}

// Swaps the price for the loading dots and back, so the two never share the button, then updates
// whether it can be pressed.
void StoreOfferCard::SetBusy(bool value) {
  busy = value;
  if (loadingObject) loadingObject->SetActive(busy);
  if (priceText) priceText->GetGameObject().SetActive(!busy);
  RefreshInteractable();
}

void StoreOfferCard::RefreshInteractable() {
  if (!purchaseButton) return;
  // The service-wide busy check locks this card while another card's purchase is running. The
  // result is a snapshot, so it has to be worked out again whenever one of these conditions
  // changes; the page does so on purchase state changes.
  purchaseButton->SetInteractable(offer.has_value() && !busy && !PurchaseService::IsBusy() && SdkHost::IsReady() &&
                                  SdkBridge::CanUsePayments());
}

void StoreOfferCard::OnPurchasePressed() {
  // Repeats the busy checks at the moment of the press, since the button's interactable state may
  // date from an earlier refresh.
  if (!offer || busy || PurchaseService::IsBusy()) return;
  PlayButtonSound();
  // The card starts waiting only if the service accepted the purchase; a refused one leaves the
  // price visible and the button as it was.
  if (PurchaseService::BeginPurchase(&*offer)) SetBusy(true);
}

void StoreOfferCard::Update() {
  // The loading indicator: three dots that brighten one after another.
  if (!busy || !loadingObject) return;
  // Unscaled time keeps the dots moving when the game's time scale is zero.
  loadingPhase += Kiln::Time::UnscaledDeltaTime();
  if (auto* dots = loadingObject->GetComponent<Brindle::Text>()) {
    // Each dot stays lit for a quarter of a second, so a full round takes 0.75 seconds. A phase of
    // 0.6 gives 2.4, cut to 2, which lights the third dot.
    const int lit = static_cast<int>(loadingPhase * 4.0f) % 3;
    std::string text;
    for (int i = 0; i < 3; ++i) text += i == lit ? "<color=#FFFFFF>●</color>" : "<color=#FFFFFF66>●</color>";
    dots->text = text;
  }
}

}  // namespace Velmora::Sdk

namespace Velmora {

// ---- TimerRewardsHolder -----------------------------------------------------------------------------------

void TimerRewardsHolder::Setup() {
  // Passing true includes rewards on inactive children. They are initialised before
  // CheckDisableState is asked further down.
  std::vector<Reward*> rewards = GetGameObject().GetComponentsInChildren<Reward>(true);
  for (Reward* reward : rewards) reward->Init();
  save = SaveController::GetSaveObject<SimpleLongSave>(SavePrefix + saveID);
  lastClaimTicks = save ? save->Value() : 0;
  for (Reward* reward : rewards) {
    // One reward that asks to be disabled hides the whole card. Returning here leaves ready false
    // and the button unconnected, so Update does nothing and no claim can start.
    if (reward->CheckDisableState()) {
      GetGameObject().SetActive(false);
      return;
    }
  }
  if (button) button->AddListener([this] { Claim(); });
  ready = true;
}

// True once strictly more than the waiting time has passed since the last claim. A saved value of
// 0, meaning no claim yet, makes the reward available at once.
bool TimerRewardsHolder::IsAvailable() const {
  const int64_t now = Kiln::WallClock::Current().LocalNowTicks();
  // The cast comes before the multiplication so that the product is computed in 64 bits; tick
  // counts for a few hours would overflow an int.
  return now - lastClaimTicks > static_cast<int64_t>(timerDurationInMinutes) * 60 * Kiln::TicksPerSecond;
}

std::string TimerRewardsHolder::FormatRemaining(int64_t remainingTicks) {
  // Whole seconds, rounded down, and never below zero. 3725 seconds becomes 1:02:05, and 125
  // seconds becomes 02:05 because the hours part is dropped when it is zero.
  const int64_t total = std::max<int64_t>(0, remainingTicks / Kiln::TicksPerSecond);
  const int64_t hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  char buffer[32];
  if (hours > 0) std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                               static_cast<long long>(minutes), static_cast<long long>(seconds));
  else std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
  return buffer;
}

// Polls the clock every frame, so the button unlocks by itself when the wait ends, without a
// scheduled event.
void TimerRewardsHolder::Update() {
  if (!ready) return;
  const bool available = IsAvailable();
  if (button) button->SetInteractable(available);
  if (!timerText) return;
  if (available) {
    timerText->text = "FREE";
  } else {
    // The same sum as in IsAvailable, seen from the other side. At the exact end the reward is
    // still locked and the label reads 00:00; FREE follows on the next tick.
    const int64_t end = lastClaimTicks + static_cast<int64_t>(timerDurationInMinutes) * 60 * Kiln::TicksPerSecond;
    timerText->text = FormatRemaining(end - Kiln::WallClock::Current().LocalNowTicks());
  }
  // The label hugs its text.
  const float width = timerText->PreferredSize().x;
  // Only the width follows the text; the height is kept. A measured width of zero is ignored so
  // the label doesn't collapse.
  if (width > 0) timerText->Rect().SetSizeDelta({width, timerText->Rect().SizeDelta().y});
}

void TimerRewardsHolder::Claim() {
  // Checks the clock again instead of relying on the button state from the last Update. A second
  // press right after a claim stops here, because the claim time has just been reset.
  if (!IsAvailable()) return;
  Brindle::Haptic::Play(Brindle::Haptic::HAPTIC_LIGHT);
  Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound);
  // The new wait is stored before the rewards are applied, and the save is requested after both,
  // so the request covers the claim time as well as what was granted.
  lastClaimTicks = Kiln::WallClock::Current().LocalNowTicks();
  if (save) save->SetValue(lastClaimTicks);
  for (Reward* reward : GetGameObject().GetComponentsInChildren<Reward>(true)) reward->ApplyReward();
  SaveController::MarkAsSaveIsRequired();
}

}  // namespace Velmora

namespace Brindle {

namespace {

using Velmora::UIKit;
using Velmora::UILayout;
using Velmora::Sdk::StoreOfferCard;

// Shared by the offer cards and the free card so that their edges line up in the list.
constexpr float ContentWidth = 900.0f;

// Turns 0 to 255 channels into the 0 to 1 range of Kiln::Color: Rgb(255, 206, 72) is about 1.0,
// 0.81, 0.28 and opaque.
Kiln::Color Rgb(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// What differs between the card sizes. BuildCard derives the icon, text and ribbon placement from
// these values, so a new size needs only a new style and a template that uses it.
struct CardStyle {
  const char* name;
  float height;
  float iconSize;
  float amountSize;
  Kiln::Color face;
  Kiln::Color rim;
  const char* ribbon;  // nullptr: none
};

const CardStyle SmallStyle{"Small Offer", 230.0f, 120.0f, 70.0f, Rgb(62, 80, 122), Rgb(88, 110, 160), nullptr};
const CardStyle MediumStyle{"Medium Offer", 270.0f, 150.0f, 82.0f, Rgb(70, 86, 150), Rgb(120, 140, 220), "POPULAR"};
const CardStyle BigStyle{"Big Offer", 320.0f, 190.0f, 96.0f, Rgb(96, 70, 150), Rgb(255, 206, 72), "BEST VALUE"};

Text* Label(Kiln::Transform& parent, const char* name, const std::string& text, float size, Kiln::Color color) {
  return UIKit::MakeLabel(parent, name, "", text, size, color);
}

// One card: a rimmed face, the coin icon at the left, the amount and caption in the middle, the price button at
// the right with its loading dots, and a ribbon on the top edge for the larger packs.
StoreOfferCard* BuildCard(Kiln::Transform& parent, const CardStyle& style) {
  // The rim is the card's root and the face lies inside it, inset by 6 units on each side; the
  // strip left uncovered is the visible border.
  Image* rim = UIKit::MakePanel(parent, style.name, "", style.rim, true);
  // Anchor and pivot sit at the top centre because ResizeContent places a card by its top edge,
  // measured down from the top of the list.
  rim->Rect().SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  rim->Rect().SetPivot({0.5f, 1.0f});
  rim->Rect().SetSizeDelta({ContentWidth, style.height});
  Image* face = UIKit::MakePanel(rim->GetTransform(), "Face", "", style.face, true);
  face->Rect().Stretch();
  face->Rect().SetOffsetMin({6.0f, 6.0f});
  face->Rect().SetOffsetMax({-6.0f, -6.0f});
  Kiln::Transform& f = face->GetTransform();
  auto* card = rim->GetGameObject().AddComponent<StoreOfferCard>();

  Image* glow = UIKit::MakePanel(f, "Icon Glow", "", Rgb(255, 255, 255, 28), true);
  glow->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  glow->Rect().SetSizeDelta({style.iconSize + 40.0f, style.iconSize + 40.0f});
  // The anchored position is the glow's centre, so half its size is added to the 40 unit margin.
  // For the small style the glow is 160 wide and centred at 120, which puts its left edge at 40.
  glow->Rect().SetAnchoredPosition({40.0f + (style.iconSize + 40.0f) * 0.5f, 0.0f});
  Text* icon = Label(glow->GetTransform(), "Icon", "", style.iconSize, {1, 1, 1, 1});
  icon->Rect().Stretch();
  card->iconImage = icon;

  // Starts the text 30 units right of the glow: for the small style the glow ends at 200 and the
  // text begins at 230. The right offset of -300 used below clears the button, which takes up 270
  // units from that edge.
  const float textLeft = 40.0f + style.iconSize + 70.0f;
  Text* amount = Label(f, "Amount", "0", style.amountSize, UILayout::Color("gold"));
  amount->horizontalAlign = Kiln::HorizontalAlign::Left;
  amount->Rect().SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
  amount->Rect().SetOffsetMin({textLeft, 0.0f});
  amount->Rect().SetOffsetMax({-300.0f, style.amountSize * 1.2f});
  // The horizontal value is the midpoint of the two offsets, so it keeps the span just set. The
  // vertical one lowers the label from the position its offsets gave, 42 to 29.4 for an amount
  // size of 70.
  amount->Rect().SetAnchoredPosition({(textLeft - 300.0f) * 0.5f, style.amountSize * 0.42f});
  card->amountText = amount;
  Text* description = Label(f, "Description", "", 44.0f, UILayout::Color("textDim"));
  description->horizontalAlign = Kiln::HorizontalAlign::Left;
  description->maxLines = 2;
  description->Rect().SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
  description->Rect().SetOffsetMin({textLeft, -style.height * 0.5f + 20.0f});
  description->Rect().SetOffsetMax({-300.0f, -6.0f});
  card->descriptionText = description;

  Text* priceCaption = nullptr;
  Button* buy = UIKit::MakeButton(f, "Purchase Button", "", "$0.99", "green", &priceCaption);
  auto* buyRect = buy->GetComponent<RectTransform>();
  buyRect->SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
  buyRect->SetSizeDelta({240.0f, 120.0f});
  // 30 units of margin plus half of the button's 240 width.
  buyRect->SetAnchoredPosition({-30.0f - 120.0f, 4.0f});
  if (priceCaption) priceCaption->fontSize = 54.0f;
  card->purchaseButton = buy;
  card->priceText = priceCaption;
  // The dots belong to the button and not to the price label, since SetBusy hides the label's
  // object while they show.
  Text* dots = Label(buy->GetTransform(), "Loading", "", 40.0f, {1, 1, 1, 1});
  dots->Rect().Stretch();
  dots->GetGameObject().SetActive(false);
  card->loadingObject = &dots->GetGameObject();

  if (style.ribbon != nullptr) {
    Image* ribbon = UIKit::MakePanel(rim->GetTransform(), "Ribbon", "", style.rim, true);
    ribbon->Rect().SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    ribbon->Rect().SetPivot({0.0f, 0.5f});
    // With the pivot at mid-height on the card's top edge, half of the 64 units, 32, rises above
    // the card.
    ribbon->Rect().SetSizeDelta({300.0f, 64.0f});
    ribbon->Rect().SetAnchoredPosition({36.0f, 0.0f});
    Text* caption = Label(ribbon->GetTransform(), "Caption", style.ribbon, 38.0f, Rgb(40, 28, 60));
    caption->Rect().Stretch();
  }
  card->Awake();  // hooks the button (the card was added after the engine's own Awake pass)
  return card;
}

// The free reward card: a gift, a caption and a button that says FREE or the time left.
RectTransform* BuildFreeOffer(Kiln::Transform& parent) {
  Image* rim = UIKit::MakePanel(parent, "Free Offer", "", Rgb(76, 190, 96), true);
  rim->Rect().SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  rim->Rect().SetPivot({0.5f, 1.0f});
  rim->Rect().SetSizeDelta({ContentWidth, 200.0f});
  Image* face = UIKit::MakePanel(rim->GetTransform(), "Face", "", Rgb(46, 92, 78), true);
  face->Rect().Stretch();
  face->Rect().SetOffsetMin({6.0f, 6.0f});
  face->Rect().SetOffsetMax({-6.0f, -6.0f});
  Kiln::Transform& f = face->GetTransform();
  Text* icon = Label(f, "Icon", UIKit::Icon("gift"), 120.0f, {1, 1, 1, 1});
  icon->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  icon->Rect().SetSizeDelta({160.0f, 160.0f});
  icon->Rect().SetAnchoredPosition({40.0f + 80.0f, 0.0f});
  Text* title = Label(f, "Title", "FREE COINS", 60.0f, UILayout::Color("gold"));
  title->horizontalAlign = Kiln::HorizontalAlign::Left;
  title->Rect().SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
  title->Rect().SetOffsetMin({230.0f, 0.0f});
  title->Rect().SetOffsetMax({-300.0f, 80.0f});
  Text* amount = Label(f, "Amount", "x100", 44.0f, UILayout::Color("textDim"));
  amount->horizontalAlign = Kiln::HorizontalAlign::Left;
  amount->Rect().SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
  amount->Rect().SetOffsetMin({230.0f, -70.0f});
  amount->Rect().SetOffsetMax({-300.0f, 0.0f});

  Text* timer = nullptr;
  Button* claim = UIKit::MakeButton(f, "Claim Button", "", "FREE", "orange", &timer);
  auto* claimRect = claim->GetComponent<RectTransform>();
  claimRect->SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
  claimRect->SetSizeDelta({240.0f, 110.0f});
  claimRect->SetAnchoredPosition({-30.0f - 120.0f, 4.0f});
  if (timer) timer->fontSize = 48.0f;

  // The reward and its timer both sit on the card's root: Setup and Claim look for rewards from
  // the timer's own object downwards, and Setup hides that object, and so the whole card, when a
  // reward is disabled.
  auto* reward = rim->GetGameObject().AddComponent<Velmora::CurrencyReward>();
  Velmora::CurrencyReward::Entry entry;
  entry.currencyType = Velmora::CurrencyType::Coins;
  entry.amount = 100;
  entry.amountText = amount;
  reward->currencies.push_back(entry);
  auto* holder = rim->GetGameObject().AddComponent<Velmora::TimerRewardsHolder>();
  holder->button = claim;
  holder->timerText = timer;
  // Four hours between claims.
  holder->timerDurationInMinutes = 240;
  return &rim->Rect();
}

}  // namespace

UIStore* UIStore::Build(Kiln::Transform& root) {
  RectTransform* pageRect = UIKit::MakeStretched(root, PageName);
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  auto* canvas = pageObject.AddComponent<Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.store", 45));
  auto* page = pageObject.AddComponent<UIStore>();
  // Opaque: the level map's nodes or the board showing faintly through read as stains behind the cards.
  Image* backdrop = UIKit::MakeBackdrop(pageObject.GetTransform(), "Background", Rgb(20, 26, 52, 255));
  backdrop->raycastTarget = true;

  RectTransform* safe = UIKit::MakeStretched(pageObject.GetTransform(), "Safe Area");
  safe->GetGameObject().AddComponent<Velmora::SafeAreaRect>();
  page->safeAreaTransform = safe;
  Kiln::Transform& s = safe->GetTransform();

  // Header: coins at the left, the title, the close button at the right.
  Text* title = UIKit::MakeLabel(s, "Title", "", "STORE", 104.0f, UILayout::Color("gold"));
  title->Rect().SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  title->Rect().SetPivot({0.5f, 1.0f});
  title->Rect().SetSizeDelta({600.0f, 140.0f});
  title->Rect().SetAnchoredPosition({0.0f, -150.0f});
  Text* subtitle = UIKit::MakeLabel(s, "Subtitle", "", "Coin packs", 46.0f, UILayout::Color("textDim"));
  subtitle->Rect().SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  subtitle->Rect().SetPivot({0.5f, 1.0f});
  subtitle->Rect().SetSizeDelta({600.0f, 70.0f});
  subtitle->Rect().SetAnchoredPosition({0.0f, -285.0f});
  page->coinsUI = Velmora::ScreenWidgets::BuildCoinsPanel(s, "store.coins", false);
  page->closeButton = UIKit::MakeIconButton(s, "Close Button", "", "close", "red");
  if (auto* closeRect = page->closeButton->GetComponent<RectTransform>()) {
    closeRect->SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    closeRect->SetSizeDelta({120.0f, 120.0f});
    closeRect->SetAnchoredPosition({-36.0f - 60.0f, -30.0f - 60.0f});
  }

  // The list of cards, scrolled by dragging anywhere in its view (a clear backing catches drags between
  // cards) and clipped to it, so a card scrolled past the header is neither drawn over it nor tapped there.
  Image* viewBacking = UIKit::MakePanel(s, "Viewport", "", Rgb(0, 0, 0, 0), false);
  viewBacking->raycastTarget = true;
  RectTransform* viewport = &viewBacking->Rect();
  viewport->Stretch();
  viewport->SetOffsetMin({0.0f, 40.0f});
  viewport->SetOffsetMax({0.0f, -370.0f});
  RectTransform* content = UIKit::MakeRect(viewport->GetTransform(), "Content", "");
  content->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
  content->SetPivot({0.5f, 1.0f});
  content->SetAnchoredPosition({0.0f, 0.0f});
  content->SetSizeDelta({0.0f, 0.0f});
  page->content = content;
  auto* scroll = viewport->GetGameObject().AddComponent<ScrollRect>();
  scroll->content = content;
  page->scrollRect = scroll;
  page->freeOfferView = BuildFreeOffer(content->GetTransform());
  page->smallCardTemplate = [](Kiln::Transform& parent) { return BuildCard(parent, SmallStyle); };
  page->mediumCardTemplate = [](Kiln::Transform& parent) { return BuildCard(parent, MediumStyle); };
  page->bigCardTemplate = [](Kiln::Transform& parent) { return BuildCard(parent, BigStyle); };
  return page;
}

void UIStore::Start() {
  if (closeButton) closeButton->AddListener([this] {
    Haptic::Play(Haptic::HAPTIC_LIGHT);
    AudioController::PlaySound(AudioController::Clips().buttonSound);
    UIController::HidePage(this);
  });
}

void UIStore::Init() {
  // Runs once per page: a second pass would connect the claim button again and subscribe twice.
  if (initialised) return;
  initialised = true;
  if (coinsUI) coinsUI->Init();
  if (freeOfferView) {
    if (auto* holder = freeOfferView->GetComponent<Velmora::TimerRewardsHolder>()) holder->Setup();
  }
  if (!subscribed) {
    subscribed = true;
    Velmora::Sdk::StoreCatalogService::AddChanged(Velmora::Sdk::SimpleCallback::Bind<&UIStore::OnCatalogChanged>(this));
    Velmora::Sdk::PurchaseService::AddStateChanged(
        Velmora::Sdk::SimpleCallback::Bind<&UIStore::OnPurchaseStateChanged>(this));
    // A cloud snapshot applied while the store exists redraws its coins.
    Kiln::ObjectPtr<UIStore> self = this;
    // The callback holds an ObjectPtr and checks it on each call, so it does nothing once the page
    // is gone. The returned handle is what OnDestroy uses to remove it.
    currencyPanelRefresh = Velmora::Sdk::HostProjection::AddCurrencyPanelRefresh([self] {
      if (UIStore* page = self.Get()) page->RefreshCurrencyPanels();
    });
  }
  Rebuild();
}

// Undoes the subscriptions made in Init, bound to the same methods and object so that the services
// can match them, then stops tweens whose completion callback refers to this page.
void UIStore::OnDestroy() {
  if (subscribed) {
    subscribed = false;
    Velmora::Sdk::StoreCatalogService::RemoveChanged(
        Velmora::Sdk::SimpleCallback::Bind<&UIStore::OnCatalogChanged>(this));
    Velmora::Sdk::PurchaseService::RemoveStateChanged(
        Velmora::Sdk::SimpleCallback::Bind<&UIStore::OnPurchaseStateChanged>(this));
    Velmora::Sdk::HostProjection::RemoveCurrencyPanelRefresh(currencyPanelRefresh);
    currencyPanelRefresh = 0;
  }
  KillAppearAnimations();
}

// Only sets a flag, so several changes in one frame cost a single rebuild, and cards aren't
// destroyed in the middle of the catalog's notification.
void UIStore::OnCatalogChanged() { rebuildPending = true; }

void UIStore::OnPurchaseStateChanged() {
  const bool busy = Velmora::Sdk::PurchaseService::IsBusy();
  for (StoreOfferCard* card : spawnedCards) {
    // When the service is idle again, the card that was waiting gets its price back. Other cards
    // only need their button updated: locked while a purchase runs, open again after it.
    if (!busy && card->IsBusy()) card->SetBusy(false);
    else card->RefreshInteractable();
  }
}

void UIStore::Rebuild() {
  rebuildPending = false;
  // Destroyed cards can remain among the children for a while, marked as pending, which is why the
  // loops over the children skip them. The list is cleared at once so that purchase changes don't
  // reach them.
  for (StoreOfferCard* card : spawnedCards) Kiln::Destroy(&card->GetGameObject());
  spawnedCards.clear();
  if (!content) return;
  for (const Velmora::Sdk::StoreOffer& offer : Velmora::Sdk::StoreCatalogService::GetVisibleOffers()) {
    // Medium is also the fallback for a layout value that is neither small nor big.
    const CardTemplate& make = offer.Layout == Velmora::Sdk::StoreCatalogParser::LayoutSmall ? smallCardTemplate
                               : offer.Layout == Velmora::Sdk::StoreCatalogParser::LayoutBig ? bigCardTemplate
                                                                                              : mediumCardTemplate;
    if (!make) continue;
    StoreOfferCard* card = make(content->GetTransform());
    if (card == nullptr) continue;
    card->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    card->Bind(offer);
    spawnedCards.push_back(card);
  }
  // New cards are added behind the existing children, so the free card is moved to the end again
  // after each rebuild to stay below the packs.
  if (freeOfferView) freeOfferView->GetTransform().SetAsLastSibling();
  ResizeContent();
}

// Stacks the visible children from the top and sizes the content to fit. With a top padding of 20
// and a spacing of 30, cards of 230 and 270 go to y -20 and -280, and a third to -580. Hidden
// children leave no gap, and the spacing after the last card counts towards the height.
void UIStore::ResizeContent() {
  if (!content) return;
  float height = layout.paddingTop + layout.paddingBottom + DEFAULT_STORE_HEIGHT_OFFSET;
  float y = -layout.paddingTop;
  int active = 0;
  for (Kiln::Transform* child : content->GetTransform().Children()) {
    Kiln::GameObject& object = child->GetGameObject();
    if (!object.ActiveSelf() || object.IsDestroyPending()) continue;
    auto* rect = object.GetComponent<RectTransform>();
    if (rect == nullptr) continue;
    const float h = rect->SizeDelta().y;
    rect->SetAnchoredPosition({0.0f, y});
    y -= h + layout.spacing;
    height += h + layout.spacing;
    ++active;
  }
  (void)active;
  contentHeight = height;
  content->SetSizeDelta({0.0f, height});
}

void UIStore::LateUpdate() {
  // A change that arrives while the page is hidden keeps its flag; the rebuild in
  // PlayShowAnimation then clears it.
  if (rebuildPending && IsPageDisplayed()) Rebuild();
}

void UIStore::KillAppearAnimations() {
  for (TweenCase& tween : appearTweenCases) tween.Kill();
  appearTweenCases.clear();
}

void UIStore::PlayShowAnimation() {
  // Old tweens are stopped first because they act on cards that the rebuild below destroys.
  KillAppearAnimations();
  // The catalog hears of the opening before the offers are read, so changes it makes during this
  // call are already in the new cards.
  Velmora::Sdk::StoreCatalogService::OnStoreOpened();
  Rebuild();
  RefreshCurrencyPanels();
  std::vector<Kiln::Transform*> children;
  for (Kiln::Transform* child : content->GetTransform().Children()) {
    if (child->GetGameObject().ActiveSelf() && !child->GetGameObject().IsDestroyPending()) children.push_back(child);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->SetLocalScale({0.0f, 0.0f, 1.0f});
    TweenCase tween = Tween::DoScale(*children[i], 1.0f, 0.3f)
                          .SetDelay(static_cast<float>(i) * 0.05f)
                          .SetEasing(Ease::Type::CircOut);
    if (i + 1 == children.size()) tween.OnComplete([this] { UIController::OnPageOpened(this); });
    appearTweenCases.push_back(tween);
  }
  if (closeButton) {
    closeButton->GetTransform().SetLocalScale({0.0f, 0.0f, 1.0f});
    appearTweenCases.push_back(
        Tween::DoScale(closeButton->GetTransform(), 1.0f, 0.3f).SetDelay(0.2f).SetEasing(Ease::Type::BackOut));
  }
  ResizeContent();
  if (scrollRect) scrollRect->ScrollToTop();
  else content->SetAnchoredPosition({0.0f, 0.0f});
  // With no entries there is no last tween to report the opening, so it is reported directly.
  if (children.empty()) UIController::OnPageOpened(this);
}

// There is no closing animation, so the page reports itself closed at once.
void UIStore::PlayHideAnimation() { UIController::OnPageClosed(this); }

void UIStore::Hide() {
  KillAppearAnimations();
  UIController::HidePage(this);
}

void UIStore::RefreshCurrencyPanels() {
  if (coinsUI) coinsUI->SetAmount(Velmora::CurrencyController::Get(Velmora::CurrencyType::Coins), true);
}

// For callers without a page pointer; does nothing when the controller has no store page.
void UIStore::RefreshCurrencyPanelsStatic() {
  if (auto* page = UIController::GetPage<UIStore>()) page->RefreshCurrencyPanels();
}

void UIStore::SpawnCurrencyCloud(RectTransform& spawnRectTransform, Velmora::CurrencyType currencyType, int amount,
                                 std::function<void()> completeCallback) {
  auto* target = coinsUI ? coinsUI->GetComponent<RectTransform>() : nullptr;
  if (target == nullptr) {
    // Without a coin counter to fly to, the callback still runs, immediately, so whatever the
    // caller chained to the animation isn't lost.
    if (completeCallback) completeCallback();
    return;
  }
  CurrencyCloud::SpawnCurrency(Velmora::CurrencyTypeName(currencyType), spawnRectTransform, *target, amount,
                               std::move(completeCallback));
}

}  // namespace Brindle
