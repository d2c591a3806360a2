/*
 * Drives the object that saves on a timer and on focus loss, using an App that the tests step by
 * hand. Platform events wait in QueuedSource until a step polls it, and a hook on committed file
 * writes raises a counter, so the tests judge behaviour by the number of writes. TearDown resets
 * the session while the App still exists and destroys the App afterwards.
 */
#include "Save/SaveCallbackReceiver.h"

#include <gtest/gtest.h>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Save/SaveFixture.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

// Delivers the events a test queues, on the next frame.
class QueuedSource final : public Kiln::IPlatformSource {
 public:
  void Poll(std::vector<Kiln::PlatformEvent>& out) override {
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
  }
  std::vector<Kiln::PlatformEvent> queued;
};

class SaveCallbackReceiverTest : public Testing::SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    app = std::make_unique<Kiln::App>();
    auto owned = std::make_unique<QueuedSource>();
    source = owned.get();
    app->SetPlatformSource(std::move(owned));
    Sdk::HostAtomicFile::AfterCommitHook = [this](const std::string&) { ++commits; };
  }
  void TearDown() override {
    // The receiver leaves with the session, before the App quits.
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    app.reset();
    SaveFixture::TearDown();
  }
  // Sends a focus change through the platform source and runs the frame that delivers it.
  void SetFocus(bool hasFocus) {
    Kiln::PlatformEvent event;
    event.kind = Kiln::PlatformEvent::Kind::Focus;
    event.flag = hasFocus;
    source->queued.push_back(event);
    app->Step();
  }

  std::unique_ptr<Kiln::App> app;
  // Not owned: the App holds the source, so this pointer dangles once TearDown has reset app.
  QueuedSource* source = nullptr;
  int commits = 0;
};

TEST_F(SaveCallbackReceiverTest, ReceiverIsAHiddenPersistentObjectRemovedByUnload) {
  SaveController::Init(0, true, -1);
  Kiln::GameObject* object = Kiln::GameObject::Find(SaveCallbackReceiver::ObjectName);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsHidden());
  EXPECT_TRUE(object->IsPersistent());
  EXPECT_NE(object->GetComponent<SaveCallbackReceiver>(), nullptr);
  SaveController::UnloadStatic();
  // The lookup waits for one more frame, so the object need not vanish inside UnloadStatic itself.
  app->Step();
  EXPECT_EQ(Kiln::GameObject::Find(SaveCallbackReceiver::ObjectName), nullptr);
}

TEST_F(SaveCallbackReceiverTest, AutosaveWritesOnlyADirtySaveEveryDelay) {
  SaveController::Init(1.0f, true, -1);
  // 1.5 seconds cover one full delay with a clean save and give no write. After marking, one more
  // second gives one write, and the next two add none because the flag is clear.
  app->StepSeconds(1.5);
  EXPECT_EQ(commits, 0);
  SaveController::MarkAsSaveIsRequired();
  app->StepSeconds(1.0);
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(SaveController::IsSaveRequired());
  app->StepSeconds(2.0);
  EXPECT_EQ(commits, 1);
}

TEST_F(SaveCallbackReceiverTest, LosingFocusWritesADirtySave) {
  SaveController::Init(0, true, -1);
  SetFocus(false);
  EXPECT_EQ(commits, 0);
  // Focus has to come back first, or the second loss would not be a change.
  SetFocus(true);
  SaveController::MarkAsSaveIsRequired();
  SetFocus(false);
  EXPECT_EQ(commits, 1);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[Save Controller]: Game is saved!"));
}

}  // namespace
}  // namespace Velmora
