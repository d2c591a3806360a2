/*
 * Exercises the message banner and the loading panel that share one SystemMessage component. Build
 * assembles the objects by hand and steps one frame so that the component starts and registers
 * itself as the instance behind the static calls. The tests then call those static methods and
 * read the results from the panels, texts and group alpha. Loading takes precedence over messages,
 * so the order of ShowLoadingPanel and ShowMessage matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Time.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Support/TestApp.h"
#include "UI/Services/SystemMessage/SystemMessage.h"

namespace Velmora {
namespace {

using Brindle::RectTransform;

// Builds no banner in advance, because one test needs the static calls to run with no instance
// present.
class SystemMessageTest : public Kiln::Testing::TestApp {
 protected:
  Kiln::GameObject* Child(Kiln::GameObject& parent, const char* name) {
    Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent.GetTransform());
    RectTransform::Ensure(*object);
    return object;
  }

  // A banner as the UI authors it, started by one frame.
  SystemMessage* Build() {
    Kiln::GameObject* root = Kiln::GameObject::Create("System Message");
    RectTransform::Ensure(*root);
    root->AddComponent<Brindle::Canvas>();
    root->AddComponent<Brindle::CanvasScaler>();
    auto* message = root->AddComponent<SystemMessage>();
    // The references are assigned before the first frame, because that frame runs the component's
    // start, which hides both panels and prepares the text for taps.
    message->messagePanel = Child(*root, "Message Panel");
    message->messageText = Child(*message->messagePanel, "Message Text")->AddComponent<Brindle::Text>();
    message->loadingPanel = Child(*root, "Loading Panel");
    message->loadingIcon = Child(*message->loadingPanel, "Loading Icon");
    message->loadingStatusText = Child(*message->loadingPanel, "Status")->AddComponent<Brindle::Text>();
    StepFrames(1);
    return message;
  }

  // Build adds no CanvasGroup, so this finds one only after the component has started and supplied
  // it.
  static Brindle::CanvasGroup* Group(SystemMessage& message) {
    return message.messagePanel->GetComponent<Brindle::CanvasGroup>();
  }
};

TEST_F(SystemMessageTest, WithoutAnInstanceTheMessageIsLogged) {
  SystemMessage::ShowMessage("Saved", 1.0f);
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Info, "[System Message]: Saved"));
  EXPECT_TRUE(Logs().Contains(
      Kiln::LogLevel::Error, "[System Message]: ShowMessage() method has called, but module isn't initialized!"));
  // The other calls are quiet without an instance.
  SystemMessage::ShowLoadingPanel();
  SystemMessage::ChangeLoadingMessage("x");
  // Nothing is asserted for these three calls; the test only requires that they return normally
  // with no instance.
  SystemMessage::HideLoadingPanel();
}

TEST_F(SystemMessageTest, StartHidesBothPanelsAndTheFirstInstanceWins) {
  SystemMessage* first = Build();
  EXPECT_EQ(SystemMessage::Instance(), first);
  EXPECT_FALSE(first->messagePanel->ActiveSelf());
  EXPECT_FALSE(first->loadingPanel->ActiveSelf());
  ASSERT_NE(Group(*first), nullptr) << "a group alpha drives the fades";
  SystemMessage* second = Build();
  EXPECT_EQ(SystemMessage::Instance(), first);
  Kiln::Destroy(&first->GetGameObject());
  StepFrames(1);
  // The second banner is still alive, yet it is not promoted when the first goes away. It lost its
  // chance when it started.
  EXPECT_EQ(SystemMessage::Instance(), nullptr);
  (void)second;
}

TEST_F(SystemMessageTest, MessageStaysForItsTimeThenFadesOutInUnscaledTime) {
  SystemMessage* message = Build();
  Kiln::Time::SetTimeScale(0.0f);
  SystemMessage::ShowMessage("Level saved", 1.0f);
  EXPECT_EQ(message->messageText->text, "Level saved");
  EXPECT_TRUE(message->messagePanel->ActiveSelf());
  EXPECT_FLOAT_EQ(Group(*message)->Alpha(), 1.0f);
  // At 0.9 s the one-second stay is still running, so alpha has to be exactly 1. The next step
  // reaches 1.2 s, inside the fade, and the last one 1.7 s, after it.
  StepSeconds(0.9);
  EXPECT_FLOAT_EQ(Group(*message)->Alpha(), 1.0f);
  StepSeconds(0.3);
  EXPECT_LT(Group(*message)->Alpha(), 1.0f) << "fading";
  // The panel stays active during the fade and is switched off only once alpha has reached 0.
  EXPECT_TRUE(message->messagePanel->ActiveSelf());
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(Group(*message)->Alpha(), 0.0f);
  EXPECT_FALSE(message->messagePanel->ActiveSelf());

  // A second message restarts the timer of a running one.
  SystemMessage::ShowMessage("One", 1.0f);
  StepSeconds(0.8);
  SystemMessage::ShowMessage("Two", 1.0f);
  StepSeconds(0.8);
  // 1.6 s have passed since "One" but only 0.8 s since "Two". Had the first timer survived, the
  // banner would already be fading or gone.
  EXPECT_FLOAT_EQ(Group(*message)->Alpha(), 1.0f);
  EXPECT_EQ(message->messageText->text, "Two");
}

TEST_F(SystemMessageTest, TapOnTheTextDismissesTheMessage) {
  SystemMessage* message = Build();
  SystemMessage::ShowMessage("Tap me", 10.0f);
  // Build puts no Button on the text, so the component must have added it while starting.
  auto* button = message->messageText->GetGameObject().GetComponent<Brindle::Button>();
  ASSERT_NE(button, nullptr);
  button->Click();
  // With a stay of 10 s, only the click can explain a banner that is gone after 0.4 s.
  StepSeconds(0.4);
  EXPECT_FLOAT_EQ(Group(*message)->Alpha(), 0.0f);
  EXPECT_FALSE(message->messagePanel->ActiveSelf());
}

TEST_F(SystemMessageTest, LoadingPanelHidesTheMessageBlocksNewOnesAndTurnsTheIcon) {
  SystemMessage* message = Build();
  SystemMessage::ShowMessage("Before", 5.0f);
  SystemMessage::ShowLoadingPanel();
  EXPECT_TRUE(message->IsLoading());
  // No time is stepped, so the message has to vanish at once rather than through its fade.
  EXPECT_FALSE(message->messagePanel->ActiveSelf());
  EXPECT_TRUE(message->loadingPanel->ActiveSelf());
  SystemMessage::ChangeLoadingMessage("Connecting");
  EXPECT_EQ(message->loadingStatusText->text, "Connecting");

  SystemMessage::ShowMessage("Ignored", 1.0f);
  EXPECT_FALSE(message->messagePanel->ActiveSelf());
  // The old text proves that the call was dropped entirely; a hidden panel alone would not rule
  // out a changed text.
  EXPECT_EQ(message->messageText->text, "Before");

  const float before = message->loadingIcon->GetTransform().LocalEulerAngles().z;
  StepSeconds(1.0);
  const float turned = message->loadingIcon->GetTransform().LocalEulerAngles().z - before;
  // Adding 720 before fmod keeps the value positive, so a turn read as -50 or as 310 gives 310
  // either way. The tolerance of 3 degrees is 0.06 s of turning.
  EXPECT_NEAR(std::fmod(turned + 720.0f, 360.0f), 310.0f, 3.0f) << "-50 degrees per second";

  SystemMessage::HideLoadingPanel();
  EXPECT_FALSE(message->IsLoading());
  EXPECT_FALSE(message->loadingPanel->ActiveSelf());
  SystemMessage::ShowMessage("After", 1.0f);
  EXPECT_TRUE(message->messagePanel->ActiveSelf());
}

}  // namespace
}  // namespace Velmora
