/*
 * Assembles two pill widgets and one popup page from UIKit parts, then stores the parts in the
 * fields of the component that drives them. Inside a pill, sizes and offsets derive from the size
 * the pill has once it is made, so a layout change rescales its contents. The popup's parts take
 * their places mainly from layout keys. No button gets a listener here: the components' own code
 * has to attach them, as UIAddLivesPanel::Init does for the popup.
 */
#include "UI/Screens/ScreenWidgets.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/LivesSystem.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/LivesIndicator.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"

namespace Velmora {

CurrencyUIPanelSimple* ScreenWidgets::BuildCoinsPanel(Kiln::Transform& parent, const std::string& key,
                                                      bool withAddButton) {
  Brindle::Image* pill = UIKit::MakePanel(parent, "Coins Panel", key, UILayout::Color("pill"), true);
  Kiln::Transform& t = pill->GetTransform();
  // Read after MakePanel, because the pill's height is the unit for the icon, the text and the add
  // button below.
  const Kiln::Vector2 size = pill->Rect().SizeDelta();
  auto* panel = pill->GetGameObject().AddComponent<CurrencyUIPanelSimple>();
  Brindle::Text* icon = UIKit::MakeLabel(t, "Icon", "", "", size.y * 0.8f, {1, 1, 1, 1});
  icon->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  icon->Rect().SetSizeDelta({size.y, size.y});
  // For a pill 80 high the icon is an 80 by 80 square placed at x = 44, and the amount's area
  // starts at x = 88.
  icon->Rect().SetAnchoredPosition({size.y * 0.5f + 4.0f, 0.0f});
  Brindle::Text* amount = UIKit::MakeLabel(t, "Amount", "", "0", size.y * 0.46f, UILayout::Color("text"));
  amount->Rect().Stretch();
  amount->Rect().SetOffsetMin({size.y + 8.0f, 0.0f});
  // The right inset makes room for the add button: at height 80 the text stops 84 before the right
  // edge with the button and 16 before it without.
  amount->Rect().SetOffsetMax({withAddButton ? -size.y - 4.0f : -16.0f, 0.0f});
  panel->icon = icon;
  panel->text = amount;
  if (withAddButton) {
    Brindle::Button* add = UIKit::MakeButton(t, "Add Button", "", "+", "green");
    auto& rect = *add->GetComponent<Brindle::RectTransform>();
    rect.SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
    rect.SetSizeDelta({size.y - 12.0f, size.y - 12.0f});
    rect.SetAnchoredPosition({-size.y * 0.5f - 2.0f, 3.0f});
    // The caption is looked up among the children because this MakeButton call does not ask for
    // it; a button without a text is left as it is.
    if (Brindle::Text* caption = add->GetGameObject().GetComponentInChildren<Brindle::Text>()) caption->fontSize = size.y * 0.62f;
    panel->addButton = add;
  }
  return panel;
}

LivesIndicator* ScreenWidgets::BuildLivesIndicator(Kiln::Transform& parent, const std::string& key,
                                                   bool withAddButton) {
  Brindle::Image* pill = UIKit::MakePanel(parent, "Lives Indicator", key, UILayout::Color("pill"), true);
  Kiln::Transform& t = pill->GetTransform();
  const Kiln::Vector2 size = pill->Rect().SizeDelta();
  auto* indicator = pill->GetGameObject().AddComponent<LivesIndicator>();
  // The group sits on the pill's own object, so the heart, the texts and the add button, being its
  // children, fade with it.
  indicator->fadeGroup = UIKit::AddGroup(pill->GetGameObject());
  Brindle::Text* heart = UIKit::MakeLabel(t, "Heart", "", UIKit::Icon("heart"), size.y * 0.86f, {1, 1, 1, 1});
  heart->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  heart->Rect().SetSizeDelta({size.y, size.y});
  heart->Rect().SetAnchoredPosition({size.y * 0.5f + 2.0f, 0.0f});
  // Count and infinity sign are children of the heart and stretch over the same area. The sign
  // starts inactive so that the two do not overlap.
  Brindle::Text* count = UIKit::MakeLabel(heart->GetTransform(), "Count", "", "5", size.y * 0.4f, {1, 1, 1, 1});
  count->Rect().Stretch();
  Brindle::Text* infinity = UIKit::MakeLabel(heart->GetTransform(), "Infinity", "", "\xE2\x88\x9E", size.y * 0.5f, {1, 1, 1, 1});
  infinity->Rect().Stretch();
  infinity->GetGameObject().SetActive(false);
  Brindle::Text* duration = UIKit::MakeLabel(t, "Duration", "", LivesSystem::TEXT_FULL, size.y * 0.4f,
                                             UILayout::Color("text"));
  duration->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  // With the pivot on the left edge, the anchored position is where the text begins, so the two
  // layouts below share a start and differ in width alone.
  duration->Rect().SetPivot({0.0f, 0.5f});
  indicator->livesCountText = count;
  indicator->infinityImage = &infinity->GetGameObject();
  indicator->durationText = duration;
  // A pill of 300 by 80 gives 128 with the add button and 200 without. Starting at x = 84, the
  // text ends at 212 or 284.
  const float textWidthWith = size.x - size.y * 2.0f - 12.0f;
  const float textWidthWithout = size.x - size.y - 20.0f;
  indicator->withAddButton = {{size.y + 4.0f, 0.0f}, {textWidthWith, size.y}};
  indicator->withoutAddButton = {{size.y + 4.0f, 0.0f}, {textWidthWithout, size.y}};
  // The text starts in the wider rectangle whatever withAddButton is; the narrower one is just
  // stored on the indicator here.
  duration->Rect().SetAnchoredPosition(indicator->withoutAddButton.anchoredPosition);
  duration->Rect().SetSizeDelta(indicator->withoutAddButton.sizeDelta);
  if (withAddButton) {
    Brindle::Button* add = UIKit::MakeButton(t, "Add Button", "", "+", "green");
    auto& rect = *add->GetComponent<Brindle::RectTransform>();
    rect.SetAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
    rect.SetSizeDelta({size.y - 12.0f, size.y - 12.0f});
    rect.SetAnchoredPosition({-size.y * 0.5f - 2.0f, 3.0f});
    if (Brindle::Text* caption = add->GetGameObject().GetComponentInChildren<Brindle::Text>()) caption->fontSize = size.y * 0.62f;
    indicator->addButton = add;
  }
  return indicator;
}

UIAddLivesPanel* ScreenWidgets::BuildAddLivesPanel(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIAddLivesPanel");
  Kiln::GameObject& page = pageRect->GetGameObject();
  auto* canvas = page.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  // The fallback of 60 is above the 30 that the level-complete and game-over pages use, which puts
  // this popup over the game-over page that opens it.
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.addLives", 60));
  auto* panel = page.AddComponent<UIAddLivesPanel>();
  Brindle::Image* backdrop = UIKit::MakeBackdrop(page.GetTransform(), "Background", UILayout::Color("dim"));
  panel->backgroundImage = backdrop;
  Brindle::Image* box = UIKit::MakePanel(page.GetTransform(), "Panel", "lives.panel", UILayout::Color("panel"), true);
  box->raycastTarget = true;
  panel->panel = &box->Rect();
  Kiln::Transform& t = box->GetTransform();
  UIKit::MakeLabel(t, "Title", "lives.title", "MORE LIVES", 72.0f, UILayout::Color("title"));
  Brindle::Text* heart = UIKit::MakeLabel(t, "Heart", "lives.heart", UIKit::Icon("heart"), 220.0f, {1, 1, 1, 1});
  Brindle::Text* amount = UIKit::MakeLabel(heart->GetTransform(), "Amount", "", "5", 84.0f, {1, 1, 1, 1});
  amount->Rect().Stretch();
  panel->livesAmountText = amount;
  // Caption and time share one parent, so the panel hides them together by switching this group
  // off.
  Brindle::RectTransform* timerGroup = UIKit::MakeRect(t, "Timer Group", "lives.timerGroup");
  UIKit::MakeLabel(timerGroup->GetTransform(), "Caption", "lives.timerCaption", "Next life in", 44.0f,
                   UILayout::Color("textDim"));
  panel->timeText = UIKit::MakeLabel(timerGroup->GetTransform(), "Time", "lives.time", "20:00", 64.0f,
                                     UILayout::Color("text"));
  panel->timerGroup = &timerGroup->GetGameObject();
  Brindle::Text* full = UIKit::MakeLabel(t, "Full Group", "lives.full", "Your lives are full!", 52.0f,
                                         UILayout::Color("text"));
  panel->fullGroup = &full->GetGameObject();
  Brindle::Text* price = nullptr;
  // MakeButton hands back the button's own label through price, and the lines below use it
  // unchecked, so the call must fill it.
  panel->buyLifeButton = UIKit::MakeButton(t, "Buy Life Button", "lives.buy", "", "green", &price);
  // The price goes after the coin icon; the panel writes the number.
  price->text = "200";
  // "+1 heart" on the left half, "coin 200" on the right: the panel writes the number.
  Brindle::Text* what = UIKit::MakeLabel(panel->buyLifeButton->GetTransform(), "Life", "lives.buyCoin",
                                         "+1 " + UIKit::Icon("heart"), 60.0f, {1, 1, 1, 1});
  (void)what;
  UILayout::Place(price->Rect(), "lives.buyPrice");
  // Settle the font size before building the coin: the coin's size, its offset and the text margin
  // are computed from it. At size 60 the coin is a 60 square at x = 36 and the number starts after
  // a margin of 66.
  price->fontSize = UILayout::Font("lives.buyPrice", price->fontSize);
  price->richText = false;
  Brindle::Text* coin = UIKit::MakeLabel(price->GetTransform(), "Coin", "", UIKit::Icon("coin"), price->fontSize, {1, 1, 1, 1});
  coin->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  coin->Rect().SetSizeDelta({price->fontSize, price->fontSize});
  coin->Rect().SetAnchoredPosition({price->fontSize * 0.6f, 0.0f});
  price->marginLeft = price->fontSize * 1.1f;
  panel->lifePriceText = price;
  panel->closeButton = UIKit::MakeIconButton(t, "Close Button", "popup.close", "close", "red");
  return panel;
}

}  // namespace Velmora
