#include <gtest/gtest.h>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/IWorldToScreen.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

// Records the pointer as components see it during Update.
class PointerProbe : public Component {
 public:
  // Must be set before the first frame, because Update uses it without a check.
  std::vector<std::string>* out = nullptr;
  void Update() override {
    std::vector<std::string>& seen = *out;
    if (Input::PointerPressedThisFrame()) {
      Vector2 p = Input::PointerPosition();
      seen.push_back("down " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
    }
    if (Input::PointerReleasedThisFrame()) seen.push_back("up");
    // A frame without a press or release adds a dot, so that waiting frames can be counted in the
    // record.
    if (!Input::PointerPressedThisFrame() && !Input::PointerReleasedThisFrame()) seen.push_back(".");
  }
};

// A camera of 100 pixels per world unit with the origin at the screen centre (540x960), y up.
class FixedCamera : public IWorldToScreen {
 public:
  // The world point (1, -1.5) in the script becomes 270 + 100 = 370 and 480 + 150 = 630.
  Vector2 WorldToScreen(Vector3 p) const override { return {270 + p.x * 100, 480 - p.y * 100}; }
};

class ScriptedInputTest : public Testing::TestApp {};

TEST_F(ScriptedInputTest, TapsWaitsAndWorldTapsPlayFrameByFrame) {
  FixedCamera camera;
  Input::SetWorldToScreen(&camera);
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  ASSERT_TRUE(ScriptedInputSource::TryParse("# opening tap\n"
                                            "tap 10 20\n"
                                            "wait 2\n"
                                            "tapworld 1 -1.5\n"
                                            "waitsec 0.05\n"
                                            "quit\n",
                                            script, error))
      << error;
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  std::vector<std::string> seen;  // outlives the probe, which quitting destroys
  GameObject::Create("probe")->AddComponent<PointerProbe>()->out = &seen;
  int frames = 0;
  while (GetApp().Step()) ++frames;
  // Eight entries stand for eight frames. A tap's release is seen one frame after its press, so it
  // falls into the first frame of the wait that follows and leaves one dot of the two-frame wait
  // and two of the three-frame wait. The last dot is the quit frame, which still updates
  // components.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"down 10,20", "up", ".", "down 370,630", "up", ".", ".", "."}))
      << "tap: 1 frame; wait 2: frames 2-3; tapworld: 4; waitsec 0.05: frames 5-7; quit in frame 8";
  EXPECT_EQ(frames, 7) << "the quit frame is the last and reports false";
  EXPECT_TRUE(GetApp().HasQuit());
}

// Typed text reaches the handler the text fields' layer set, whole, with its inner spaces, in its frame.
TEST_F(ScriptedInputTest, TypedTextGoesToTheTextHandler) {
  static std::vector<std::string> typed;
  typed.clear();
  Input::SetTextHandler([](const std::string& utf8) { typed.push_back(utf8); });
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  ASSERT_TRUE(ScriptedInputSource::TryParse("type GIFT  2027 \nwait 1\ntype \xc3\xa9t\xc3\xa9\nquit\n", script, error)) << error;
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  ASSERT_TRUE(GetApp().Step());
  EXPECT_EQ(typed, (std::vector<std::string>{"GIFT  2027"})) << "the first frame types up to the wait";
  while (GetApp().Step()) {
  }
  EXPECT_EQ(typed, (std::vector<std::string>{"GIFT  2027", "\xc3\xa9t\xc3\xa9"}));
  Input::SetTextHandler(nullptr);
}

TEST_F(ScriptedInputTest, MalformedScriptsAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"tap 1\n", "line 1: \"tap\" needs X Y in pixels"},
      {"wait 2\nwait -1\n", "line 2: \"wait\" needs a whole number of frames >= 0"},
      {"wait 1.5\n", "line 1: \"wait\" needs a whole number of frames >= 0"},
      {"focus maybe\n", "line 1: \"focus\" needs on or off"},
      {"\n\njump 1 2\n", "line 3: unknown command \"jump\""},
      {"tap 1 2x\n", "line 1: \"tap\" needs X Y in pixels"},
      {"screenshot\n", "line 1: \"screenshot\" needs one file name without spaces"},
      {"wheel 0\n", "line 1: \"wheel\" needs a number of notches other than 0"},
      {"wheel\n", "line 1: \"wheel\" needs a number of notches other than 0"},
      {"type   \n", "line 1: \"type\" needs the text to type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptedInputSource::Command> commands{{}};
    std::string error;
    EXPECT_FALSE(ScriptedInputSource::TryParse(c.text, commands, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(commands.size(), 1u) << "nothing is replaced on failure";
  }
}

TEST_F(ScriptedInputTest, HugeWaitsWaitInsteadOfOverflowingIntoNoWait) {
  // No integer can hold 1e300 frames, so the parser has to accept the number and still end up with
  // a very long wait.
  for (const char* text : {"wait 1e300\ntap 1 1\n", "waitsec 1e300\ntap 1 1\n"}) {
    SCOPED_TRACE(text);
    std::vector<ScriptedInputSource::Command> script;
    std::string error;
    ASSERT_TRUE(ScriptedInputSource::TryParse(text, script, error)) << error;
    ScriptedInputSource source(script);
    std::vector<PlatformEvent> events;
    // Polls the source directly, without an app. Had the wait shrunk to nothing, the tap would
    // appear within these five frames.
    for (int frame = 0; frame < 5; ++frame) source.Poll(events);
    EXPECT_TRUE(events.empty()) << "the tap after the wait came early";
    EXPECT_FALSE(source.IsFinished());
  }
}

TEST_F(ScriptedInputTest, ScreenshotWithoutRendererIsReportedNotCounted) {
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  ASSERT_TRUE(ScriptedInputSource::TryParse("screenshot out.png\n", script, error));
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  // No handler is set yet, so the command fails with a log entry and the app carries on.
  StepFrames(1);
  EXPECT_EQ(GetApp().ScreenshotsWritten(), 0);
  EXPECT_TRUE(Logs().Contains(LogLevel::Error, "[Kiln] screenshot \"out.png\" failed: no renderer is installed"));

  std::string written;
  // Returning true is what makes the app count the screenshot as written.
  GetApp().SetScreenshotHandler([&](const std::string& path, std::string&) {
    written = path;
    return true;
  });
  // The cast is valid because the source installed above has exactly this type. Appending plays
  // the same command again on a source that has already run through its script.
  static_cast<ScriptedInputSource*>(GetApp().PlatformSource())->Append(script);
  StepFrames(1);
  EXPECT_EQ(written, "out.png");
  EXPECT_EQ(GetApp().ScreenshotsWritten(), 1);
}

}  // namespace
}  // namespace Kiln
