#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "GameDriver.h"
#include "Sdk/Host/SdkToast.h"
#include "Progression/PUDatabase.h"
#include "UI/Screens/GiftCodePanel.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Screens/UISettings.h"

namespace Velmora {
namespace {

using Brindle::UIController;

bool Inside(const Kiln::RectF& inner, const Kiln::RectF& outer) {
  // Slack in pixels for rounding, applied to each edge on its own: on a 540 wide screen a right
  // edge at 541 passes and one at 542 fails.
  const float slack = 1.5f;
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.Right() <= outer.Right() + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

// The nearest drawn panel behind a label: an ancestor with an image (a button face, a popup panel, a pill).
const Brindle::Image* PanelOf(const Brindle::Text& text) {
  for (const Kiln::Transform* t = text.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
    if (const auto* image = t->GetGameObject().GetComponent<Brindle::Image>()) {
      // An image with no width cannot frame anything, so the search goes on to the next ancestor.
      if (!image->Rect().ScreenRect().w) continue;
      // Both sides must reach 99% of the screen to count as a dim, at 540x960 that is 534.6 by
      // 950.4, so a bar of full width but little height is still a panel. A dim ends the search
      // with null, and the label is then held only to the screen and its own box.
      const Kiln::RectF r = image->Rect().ScreenRect();
      // A full-screen dim is no panel.
      if (r.w >= 0.99f * static_cast<float>(Brindle::Screen::Width()) && r.h >= 0.99f * static_cast<float>(Brindle::Screen::Height())) return nullptr;
      return image;
    }
  }
  return nullptr;
}

// A disabled canvas hides its labels while their objects stay active, so ActiveInHierarchy alone
// would let them through. One disabled canvas anywhere up the chain is enough; with no canvas at
// all the label counts as drawn.
bool Drawn(const Brindle::Text& text) {
  for (const Kiln::Transform* t = &text.GetTransform(); t != nullptr; t = t->Parent()) {
    if (const auto* canvas = t->GetGameObject().GetComponent<Brindle::Canvas>()) {
      if (!canvas->IsActiveAndEnabled()) return false;
    }
  }
  return true;
}

// Labels of elements still popping in are judged once they are at full size.
bool AtFullSize(const Kiln::Transform& transform) {
  for (const Kiln::Transform* t = &transform; t != nullptr; t = t->Parent()) {
    if (std::fabs(t->LocalScale().x - 1.0f) > 0.001f) return false;
  }
  return true;
}

// An icon is drawn in the em box of its font size, inside its label's box; only words can run over.
bool IconsOnly(const std::string& text) {
  std::string rest = text;
  // Cuts each tag from "<sprite" up to its ">". A label "<sprite=3> 50" leaves " 50", which has a
  // character other than a space and so is not icons only.
  for (size_t at; (at = rest.find("<sprite")) != std::string::npos;) rest.erase(at, rest.find('>', at) - at + 1);
  return rest.find_first_not_of(' ') == std::string::npos;
}

bool Within(const Kiln::Transform& child, const Kiln::GameObject& ancestor) {
  for (const Kiln::Transform* t = &child; t != nullptr; t = t->Parent()) {
    if (&t->GetGameObject() == &ancestor) return true;
  }
  return false;
}

// Where a label's glyphs are drawn on screen: its text's own extent placed in its box by its alignment.
Kiln::RectF InkRect(const Brindle::Text& text) {
  const Kiln::RectF box = text.Rect().ScreenRect();
  const float scale = text.ScaleFactor();
  const float left = box.x + text.marginLeft * scale;
  const float innerWidth = box.w - (text.marginLeft + text.marginRight) * scale;
  const float top = box.y + text.marginTop * scale;
  const float innerHeight = box.h - (text.marginTop + text.marginBottom) * scale;
  const float w = std::fmin(text.PreferredSize().x * scale, innerWidth);
  const float h = std::fmin(text.wordWrap ? text.PreferredHeight(innerWidth / scale) * scale : text.PreferredSize().y * scale, innerHeight);
  Kiln::RectF ink{left, top, w, h};
  if (text.horizontalAlign == Kiln::HorizontalAlign::Center) ink.x = left + (innerWidth - w) / 2;
  if (text.horizontalAlign == Kiln::HorizontalAlign::Right) ink.x = left + innerWidth - w;
  if (text.verticalAlign == Kiln::VerticalAlign::Middle) ink.y = top + (innerHeight - h) / 2;
  if (text.verticalAlign == Kiln::VerticalAlign::Bottom) ink.y = top + innerHeight - h;
  return ink;
}

// Every label of a page that is shown: on screen, inside its panel, its text inside its own box, and clear of
// every button it is not the caption of (a title running under a popup's close button).
void ExpectLabelsFit(const Kiln::GameObject& page, const std::string& where, int width, int height) {
  const Kiln::RectF screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  std::vector<const Brindle::Button*> buttons;
  for (Brindle::Button* button : page.GetComponentsInChildren<Brindle::Button>()) {
    if (button->GetGameObject().ActiveInHierarchy() && button->TargetGraphic() != nullptr) buttons.push_back(button);
  }
  int checked = 0;
  std::vector<std::pair<const Brindle::Text*, Kiln::RectF>> inks;
  for (Brindle::Text* text : page.GetComponentsInChildren<Brindle::Text>()) {
    if (text->text.empty() || !text->GetGameObject().ActiveInHierarchy() || !Drawn(*text)) continue;
    const Kiln::RectF box = text->Rect().ScreenRect();
    if (box.w <= 0.0f || box.h <= 0.0f || !AtFullSize(text->GetTransform())) continue;
    ++checked;
    const std::string name = where + " / " + text->GetGameObject().Name() + " \"" + text->text + "\"";
    EXPECT_TRUE(Inside(box, screen)) << name << " leaves the screen";
    if (const Brindle::Image* panel = PanelOf(*text)) {
      EXPECT_TRUE(Inside(box, panel->Rect().ScreenRect())) << name << " runs off " << panel->GetGameObject().Name();
    }
    const float scale = text->ScaleFactor();
    const float innerWidth = box.w - (text->marginLeft + text->marginRight) * scale;
    if (text->wordWrap) {
      EXPECT_LE(text->PreferredHeight(innerWidth / scale) * scale, box.h + 2.0f) << name << " wraps past its box";
    } else {
      const Kiln::Vector2 preferred = text->PreferredSize();
      EXPECT_LE(preferred.x * scale, innerWidth + 2.0f) << name << " is wider than its box";
      if (!IconsOnly(text->text)) EXPECT_LE(preferred.y * scale, box.h + 2.0f) << name << " is taller than its box";
    }
    // The glyphs stay clear of the other buttons of the label's panel (a backdrop that closes the panel is
    // not inside it and is no neighbour).
    const Brindle::Image* panel = PanelOf(*text);
    const Kiln::RectF ink = InkRect(*text);
    for (const Brindle::Button* button : buttons) {
      if (panel == nullptr || !Within(button->GetTransform(), panel->GetGameObject())) continue;
      if (Within(text->GetTransform(), button->GetGameObject()) || !AtFullSize(button->GetTransform())) continue;
      const Kiln::RectF face = button->TargetGraphic()->Rect().ScreenRect();
      EXPECT_FALSE(GameDriver::Intersects(ink, face)) << name << " runs under " << button->GetGameObject().Name();
    }
    // Nor do two labels of one panel draw over each other (a description running into a page count).
    for (const auto& [other, otherInk] : inks) {
      if (PanelOf(*other) != panel || Within(other->GetTransform(), text->GetGameObject()) ||
          Within(text->GetTransform(), other->GetGameObject())) {
        continue;
      }
      EXPECT_FALSE(GameDriver::Intersects(ink, otherInk)) << name << " runs into \"" << other->text << "\"";
    }
    inks.emplace_back(text, ink);
  }
  EXPECT_GT(checked, 0) << where << " shows no label";
}

// Each page of the game, shown alone on a phone, a large phone and two 4:3 tablets: every label on screen,
// inside its panel, not cut off and clear of the buttons around it.
TEST(GamePagesTest, EveryPageFitsAtPhoneAndTabletSizes) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("velmora-pages-" + std::to_string(::getpid()));
  const struct {
    int width, height;
  } sizes[] = {{540, 960}, {1080, 1920}, {768, 1024}, {1536, 2048}};
  for (const auto& size : sizes) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    GameDriver game(root.string(), size.width, size.height);
    auto check = [&](Brindle::UIPage* page, const std::string& name, int settle = 20) {
      ASSERT_NE(page, nullptr) << name;
      game.Step(settle);
      game.Screenshot(tag + "-" + name);
      ExpectLabelsFit(page->GetGameObject(), tag + " " + name, size.width, size.height);
    };
    check(UIController::GetPage<UIMainMenu>(), "menu");
    UIController::ShowPage<UISettings>();
    check(UIController::GetPage<UISettings>(), "settings");
    UIController::HidePage<UISettings>();
    UIController::ShowPage<UIAddLivesPanel>();
    check(UIController::GetPage<UIAddLivesPanel>(), "addlives");
    UIController::HidePage<UIAddLivesPanel>();
    game.Step(30);
    ASSERT_TRUE(GameController::LoadLevel(2, nullptr));
    check(UIController::GetPage<UIGame>(), "game");
    UIController::GetPage<UIGame>()->ShowReplayPopup();
    check(UIController::GetPage<UIGame>(), "replay");
    UIController::GetPage<UIGame>()->replayPopup->Hide();
    UIController::GetPage<UIGame>()->ShowNoMoreMovesIndicator();
    check(UIController::GetPage<UIGame>(), "nomoves");
    UIController::GetPage<UIGame>()->HideNoMoreMovesIndicator(true);
    {
      // The power-up pop-ups with the shipped power-ups' texts.
      Brindle::PUDatabase powerUps;
      std::string error;
      ASSERT_TRUE(Brindle::PUDatabase::TryLoadShipped(powerUps, error)) << error;
      std::vector<Brindle::PUSettings*> list;
      for (const auto& settings : powerUps.PowerUps()) list.push_back(settings.get());
      Brindle::PUUIController* bar = UIController::GetPage<UIGame>()->PowerUpsUIController();
      Brindle::PUUIUnlockPanel* unlock = bar->PowerUpUnlockPanel();
      unlock->Show(list);
      for (size_t i = 0; i < list.size(); ++i) {
        check(UIController::GetPage<UIGame>(), "unlock-" + std::to_string(i), 30);
        unlock->ClosePanel();
      }
      for (size_t i = 0; i < list.size(); ++i) {
        bar->PowerUpPurchasePanel()->Show(*list[i]);
        check(UIController::GetPage<UIGame>(), "purchase-" + std::to_string(i));
        bar->PowerUpPurchasePanel()->ClosePurchasePUPanel();
      }
    }
    UIController::ShowPage<UIPause>();
    check(UIController::GetPage<UIPause>(), "pause");
    UIController::GetPage<UIPause>()->levelQuitPopUp->Show();
    check(UIController::GetPage<UIPause>(), "quit");
    UIController::GetPage<UIPause>()->levelQuitPopUp->Hide();
    UIController::DisablePage<UIPause>();
    UIController::DisablePage<UIGame>();
    UIController::ShowPage<UIComplete>();
    check(UIController::GetPage<UIComplete>(), "complete-paid", 240);
    UIController::DisablePage<UIComplete>();
    UIController::ShowPage<UIGameOver>();
    check(UIController::GetPage<UIGameOver>(), "gameover", 100);
    UIController::DisablePage<UIGameOver>();
    Brindle::UIPage* store = UIMainMenu::FindStorePage();
    UIController::ShowPage(store);
    check(store, "store");
  }
  if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
}

// The gift code panel sits high enough that the answer to a claim, a toast at its usual place, leaves the
// code field and its text in view, at every screen shape, with the whole panel on screen.
TEST(GamePagesTest, TheGiftCodeAnswerLeavesTheCodeFieldInViewAtEveryShape) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("velmora-gift-pages-" + std::to_string(::getpid()));
  const struct {
    int width, height;
  } sizes[] = {{540, 960}, {720, 1600}, {1080, 2400}, {768, 1024}, {1536, 2048}};
  for (const auto& size : sizes) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    GameDriver game(root.string(), size.width, size.height);
    game.Step(20);
    Sdk::GiftCodePanel* panel = Sdk::GiftCodePanel::Show(&Sdk::GiftCodePanel::DefaultTemplate());
    ASSERT_NE(panel, nullptr) << tag;
    Sdk::SdkToast::ShowRedeem("You have already used this gift code");
    game.Step(20);
    game.Screenshot(tag + "-gift");
    const Kiln::RectF field = panel->inputField->GetGameObject().GetComponent<Brindle::RectTransform>()->ScreenRect();
    const Kiln::RectF screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    const Kiln::RectF whole = panel->panelScaleRoot->GetComponent<Brindle::RectTransform>()->ScreenRect();
    EXPECT_TRUE(Inside(whole, screen)) << tag << ": the panel is on screen";
    ASSERT_EQ(Brindle::Toast::Instance()->Queue().Visible().size(), 1u) << tag;
    for (Brindle::Text* label : Brindle::Toast::Instance()->GetGameObject().GetComponentsInChildren<Brindle::Text>()) {
      if (label->text.empty()) continue;
      EXPECT_FALSE(GameDriver::Intersects(label->Rect().ScreenRect(), field)) << tag << ": the toast covers the code field";
    }
    Sdk::GiftCodePanel::CloseCurrent();
    Brindle::Toast::HideAll();
  }
  if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Velmora
