/*
 * Builds, recycles and animates reward items, and grants the power-ups of a reward piece.
 * PURewardPanel moves its items between two lists, pool and shown: Show returns the old ones to
 * the pool, takes one per reward and starts a delayed pop for each. PUReward needs Init before
 * ApplyReward, because Init records the position from which each floating text rises and to which
 * it returns. Both keep their tween handles so that a repeated call or destruction can stop what
 * is still running.
 */
#include "UI/Screens/PURewardPanel.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"

namespace Brindle {

namespace {

// The icon of a power-up as inline text, from its live settings; empty when it is not registered.
std::string IconOf(PUType type) {
  for (PUBehavior* behavior : PUController::ActivePowerUps()) {
    if (behavior->Settings().Type() == type) return Velmora::UIKit::Icon(behavior->Settings().Icon());
  }
  return std::string();
}

}  // namespace

// ---- one item ---------------------------------------------------------------------------------------------

PURewardUIBehavior* PURewardUIBehavior::Build(Kiln::Transform& parent, Kiln::Vector2 size) {
  // The item is display only, so its face does not take touches.
  Image* face = Velmora::UIKit::MakePanel(parent, "Power Up Reward", "", Velmora::UILayout::Color("rowFace"), true);
  face->raycastTarget = false;
  face->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  face->Rect().SetSizeDelta(size);
  auto* item = face->GetGameObject().AddComponent<PURewardUIBehavior>();
  // The icon is inline text in a label, so its size is a font size: 102 for an item 170 wide.
  item->iconImage = Velmora::UIKit::MakeLabel(face->GetTransform(), "Icon", "", "", size.x * 0.6f, {1, 1, 1, 1});
  item->iconImage->Rect().Stretch();
  // Raising the lower edge by 12% of the height moves the icon up, away from the amount, which
  // occupies a strip 34% high along the bottom.
  item->iconImage->Rect().SetOffsetMin({0.0f, size.y * 0.12f});
  item->amountText = Velmora::UIKit::MakeLabel(face->GetTransform(), "Amount", "", "", size.x * 0.26f,
                                               Velmora::UILayout::Color("gold"));
  item->amountText->Rect().SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
  item->amountText->Rect().SetPivot({0.5f, 0.0f});
  item->amountText->Rect().SetSizeDelta({0.0f, size.y * 0.34f});
  item->amountText->Rect().SetAnchoredPosition({0.0f, 2.0f});
  return item;
}

void PURewardUIBehavior::Initialise(const PUPrice& price) {
  type = price.PowerUpType();
  if (iconImage) iconImage->text = IconOf(type);
  if (amountText) amountText->text = FormatPowerUpAmount(amountFormat, price.Amount());
}

// ---- the completion page's panel --------------------------------------------------------------------------

PURewardPanel* PURewardPanel::Build(Kiln::Transform& parent, const std::string& key) {
  RectTransform* rect = Velmora::UIKit::MakeRect(parent, "Power Up Reward Panel", key);
  auto* panel = rect->GetGameObject().AddComponent<PURewardPanel>();
  panel->containerTransform = rect;
  const float side = Velmora::UILayout::Value("complete.powerUpItem", 170.0f);
  panel->itemSize = {side, side};
  return panel;
}

void PURewardPanel::Init() {
  // Items go back to the pool rather than being destroyed, so a later Show can reuse them.
  for (PURewardUIBehavior* item : shown) pool.push_back(item);
  shown.clear();
}

// A pooled item comes back as it was left, inactive and with its old content, when Show put it
// there. The caller must set its activity, position, content and scale. A new item is built only
// when the pool is empty.
PURewardUIBehavior* PURewardPanel::TakeItem() {
  if (!pool.empty()) {
    PURewardUIBehavior* item = pool.back();
    pool.pop_back();
    return item;
  }
  return PURewardUIBehavior::Build(containerTransform->GetTransform(), itemSize);
}

void PURewardPanel::Show(const std::vector<PUPrice>& rewards, float baseDelay) {
  // Stopped before the items are reused; an old delayed pop would otherwise go on scaling an item
  // that now stands for another reward.
  for (TweenCase& pop : pops) pop.Kill();
  pops.clear();
  if (!containerTransform) return;
  if (rewards.empty()) {
    containerTransform->GetGameObject().SetActive(false);
    return;
  }
  containerTransform->GetGameObject().SetActive(true);
  for (PURewardUIBehavior* item : shown) {
    item->GetGameObject().SetActive(false);
    pool.push_back(item);
  }
  shown.clear();
  const float step = itemSize.x + spacing;
  // Centres the row on the container. With items 170 wide and a spacing of 40 the step is 210, so
  // three rewards stand at -210, 0 and 210, and two at -105 and 105.
  float x = -step * static_cast<float>(rewards.size() - 1) * 0.5f;
  for (size_t i = 0; i < rewards.size(); ++i) {
    PURewardUIBehavior* item = TakeItem();
    item->GetGameObject().SetActive(true);
    // The pool hands out its last item first, so the sibling order is set anew to follow the
    // rewards.
    item->GetTransform().SetAsLastSibling();
    item->GetGameObject().GetComponent<RectTransform>()->SetAnchoredPosition({x, 0.0f});
    x += step;
    item->Initialise(rewards[i]);
    Kiln::Transform& t = item->GetTransform();
    t.SetLocalScale({0.0f, 0.0f, 1.0f});
    // With a baseDelay of 0.5 the third item starts at 0.7 s and reaches full size at 0.94 s.
    // Until its turn it stays at scale 0.
    pops.push_back(Tween::DoScale(t, Kiln::Vector3{1.0f, 1.0f, 1.0f}, PopSeconds)
                       .SetDelay(static_cast<float>(i) * StaggerSeconds + baseDelay)
                       .SetEasing(Ease::Type::CubicOut));
    shown.push_back(item);
  }
}

void PURewardPanel::Unload() {
  // The tweens act on the items' transforms, so they are stopped before the items are destroyed.
  for (TweenCase& pop : pops) pop.Kill();
  pops.clear();
  for (PURewardUIBehavior* item : shown) Kiln::Destroy(&item->GetGameObject());
  for (PURewardUIBehavior* item : pool) Kiln::Destroy(&item->GetGameObject());
  // Both lists hold plain pointers, which must not outlive the items. A later Show builds new
  // ones.
  shown.clear();
  pool.clear();
}

void PURewardPanel::OnDestroy() {
  // The items are children of the container and go with it.
  for (TweenCase& pop : pops) pop.Kill();
  pops.clear();
  shown.clear();
  pool.clear();
}

// ---- the reward piece -------------------------------------------------------------------------------------

void PUReward::Init() {
  for (PUData& item : powerUps) {
    if (item.iconImage) item.iconImage->text = IconOf(item.powerUpType);
    if (item.amountText) item.amountText->text = FormatPowerUpAmount(item.textFormating, item.amount);
    if (item.purchaseFloatingText) {
      // Taken while the label is at rest. Reading it in ApplyReward instead could pick up a label
      // halfway through its rise, and the start would creep upwards.
      item.floatingTextStartPosition = item.purchaseFloatingText->Rect().AnchoredPosition();
      item.purchaseFloatingText->GetGameObject().SetActive(false);
    }
  }
}

void PUReward::ApplyReward() {
  // Each floating text has two tweens, a rise and a fade. Those of an earlier call are stopped so
  // that they do not fight the new ones over position and alpha.
  for (TweenCase& f : floats) f.Kill();
  floats.clear();
  for (PUData& item : powerUps) {
    // The power-up is granted before the check for a floating text, so an item without one still
    // counts.
    PUController::AddPowerUp(item.powerUpType, item.amount);
    if (!item.purchaseFloatingText) continue;
    Text& label = *item.purchaseFloatingText;
    const Kiln::Vector2 start = item.floatingTextStartPosition;
    label.text = "+" + std::to_string(item.amount);
    label.Rect().SetAnchoredPosition(start);
    // The previous fade may have left the label transparent, so its alpha is restored.
    label.SetColor(label.GetColor().WithAlpha(1.0f));
    label.GetGameObject().SetActive(true);
    // The callback runs later, so it keeps the label as an ObjectPtr that it tests, and the start
    // position by value, instead of referring to the loop's variables.
    Kiln::ObjectPtr<Text> shownLabel(&label);
    floats.push_back(Tween::DoAnchoredPosition(label.Rect(), start + Kiln::Vector2{0.0f, FloatRise}, FloatSeconds)
                         .SetEasing(Ease::Type::SineIn)
                         .OnComplete([shownLabel, start] {
                           if (Text* t = shownLabel.Get()) {
                             t->Rect().SetAnchoredPosition(start);
                             t->GetGameObject().SetActive(false);
                           }
                         }));
    // Fades over the same second as the rise; the rise's callback puts the label back and hides
    // it.
    floats.push_back(Tween::DoAlpha(label, 0.0f, FloatSeconds).SetEasing(Ease::Type::QuintIn));
  }
}

void PUReward::OnDestroy() {
  for (TweenCase& f : floats) f.Kill();
  floats.clear();
}

}  // namespace Brindle
