/*
 * Checks how raw SDL events turn into engine input, for text fields and for touch. The keyboard
 * test pushes key events past the installed text-input watch and drains the resulting field events
 * from TextInputQueue. The touch test leaves finger events in SDL's queue and lets
 * SdlPlatformSource poll them into pointer events. SDL's queue and the engine's statics are shared
 * by the whole process, so the fixture clears both before and after a test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Engine/Input/PlatformEvent.h"
#include "Engine/Input/SdlPlatformSource.h"
#include "Framework/UI/SdlTextInput.h"
#include "Framework/UI/TextInputQueue.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

using Kind = TextInputEvent::Kind;

// SDL events pushed through SDL's own queue (events subsystem only, no window), read back the way
// windowed runs read them: the text-input watch and the engine's platform source.
class InputFieldSdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Events left in SDL's queue by earlier code would otherwise be polled as if this test had
    // pushed them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Kiln::StaticReset::ResetAll();
  }
  void TearDown() override {
    // The watch is removed while SDL's events subsystem is still up, and before the static state
    // is reset. This also runs after the touch test, which never installs it.
    SdlTextInput::Uninstall();
    Kiln::StaticReset::ResetAll();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // SDL copies the event into its queue, so a local is enough. Event watches are called from
  // within SDL_PushEvent, which means the text-input watch sees the key before this returns.
  static void PushKey(SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void PushFinger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
};

TEST_F(InputFieldSdlTest, EditingKeysBecomeFieldEventsWhileAFieldWantsTheKeyboard) {
  SdlTextInput::Install();
  PushKey(SDLK_LEFT, KMOD_NONE);  // no field focused: ignored
  TextInputQueue::SetKeyboardVisible(true);
  // One expected translation. Shift sets extend on the caret movements, but shift+Insert and
  // shift+Delete are Paste and Cut and leave it false.
  struct Case { SDL_Keycode key; Uint16 mod; Kind kind; bool extend; };
  const std::vector<Case> cases = {
      {SDLK_LEFT, KMOD_NONE, Kind::Left, false},      {SDLK_RIGHT, KMOD_LSHIFT, Kind::Right, true},
      {SDLK_HOME, KMOD_RSHIFT, Kind::Home, true},     {SDLK_END, KMOD_NONE, Kind::End, false},
      {SDLK_BACKSPACE, KMOD_NONE, Kind::Backspace, false}, {SDLK_DELETE, KMOD_NONE, Kind::Delete, false},
      {SDLK_a, KMOD_LCTRL, Kind::SelectAll, false},   {SDLK_c, KMOD_RCTRL, Kind::Copy, false},
      {SDLK_x, KMOD_LCTRL, Kind::Cut, false},         {SDLK_v, KMOD_LCTRL, Kind::Paste, false},
      {SDLK_INSERT, KMOD_LSHIFT, Kind::Paste, false}, {SDLK_DELETE, KMOD_LSHIFT, Kind::Cut, false},
      {SDLK_RETURN, KMOD_NONE, Kind::Submit, false},
  };
  for (const Case& c : cases) PushKey(c.key, c.mod);
  PushKey(SDLK_v, KMOD_NONE);  // a plain letter is text, which arrives as a text-input event
  // The watch has already handled these keys during the push, so emptying SDL's queue loses no
  // field event.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  const std::vector<TextInputEvent> events = TextInputQueue::Drain();
  // Equal sizes also prove that the Left pushed before the keyboard was wanted and the plain V
  // added nothing.
  ASSERT_EQ(events.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].kind, cases[i].kind);
    EXPECT_EQ(events[i].extendSelection, cases[i].extend);
  }
}

TEST_F(InputFieldSdlTest, OneFingerDrivesThePointerAndMouseMadeTouchesAreIgnored) {
  // Finger coordinates run from 0 to 1 and are scaled by this size: x 0.5 becomes 0.5 * 540 = 270,
  // and y 0.25 becomes 0.25 * 960 = 240.
  Kiln::SdlPlatformSource source(540, 960);
  PushFinger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.9f, 0.9f);  // SDL's copy of a mouse press
  PushFinger(SDL_FINGERDOWN, 1, 7, 0.5f, 0.5f);
  PushFinger(SDL_FINGERDOWN, 1, 8, 0.1f, 0.1f);    // a second finger: no second press
  PushFinger(SDL_FINGERMOTION, 1, 8, 0.2f, 0.2f);  // ... and no drag
  PushFinger(SDL_FINGERMOTION, 1, 7, 0.25f, 0.5f);
  PushFinger(SDL_FINGERUP, 1, 8, 0.2f, 0.2f);
  PushFinger(SDL_FINGERUP, 1, 7, 0.25f, 0.5f);
  PushFinger(SDL_FINGERDOWN, 1, 8, 0.5f, 0.25f);   // after the lift, any finger may press again
  std::vector<Kiln::PlatformEvent> out;
  source.Poll(out);

  using PK = Kiln::PlatformEvent::Kind;
  // Eight finger events give four pointer events: finger 7 goes down, moves and lifts, then finger
  // 8 presses. The mouse copy and the three earlier events of finger 8 vanish.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, PK::PointerDown);
  EXPECT_FLOAT_EQ(out[0].position.x, 270.0f);
  EXPECT_FLOAT_EQ(out[0].position.y, 480.0f);
  EXPECT_EQ(out[1].kind, PK::PointerMove);
  EXPECT_FLOAT_EQ(out[1].position.x, 135.0f);
  EXPECT_EQ(out[2].kind, PK::PointerUp);
  EXPECT_EQ(out[3].kind, PK::PointerDown);
  EXPECT_FLOAT_EQ(out[3].position.y, 240.0f);
}

}  // namespace
}  // namespace Brindle
