/*
 * Feeds JSON texts to the tutorial database parser and checks its two levels of failure. A text
 * refused as a whole makes TryParse return false with a reason in error and leaves the database as
 * it was. A single bad entry still gives true, adds one line to problems and drops only that
 * entry. Each test builds its own database, so the tests share no state beyond the two helpers
 * that assemble input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Engine/Application.h"
#include "UI/Tutorials/TutorialDatabase.h"

namespace Brindle {
namespace {

// Wraps comma-separated entries in the smallest accepted file, so the index in an expected
// message, such as tutorials[0], is simply the entry's place in this argument.
std::string File(const std::string& entries) { return "{\"tutorials\": [" + entries + "]}"; }

// An entry that parses without a problem, with only a type and a first message. It has to stay
// valid, since the tests below count on any reported problem coming from the entry beside it.
const char* const GoodTimer = R"({"type": "PUTimerTutorial", "firstMessage": "Use this booster to<br>freeze the timer."})";

// The shipped file: all five tutorials, each the class's id and power-up, nothing refused.
TEST(TutorialDatabaseTest, ShippedFileHasTheFiveTutorials) {
  // A file that does not open leaves the text empty, so a wrong assets path shows up as the parse
  // failure asserted below.
  std::ifstream in(Kiln::Application::AssetsPath() + "/" + TutorialDatabase::AssetFileName);
  std::stringstream text;
  text << in.rdbuf();
  TutorialDatabase db;
  std::vector<std::string> problems;
  std::string error;
  ASSERT_TRUE(TutorialDatabase::TryParse(text.str(), db, problems, error)) << error;
  // The streamed part is evaluated only when the expectation fails, that is when problems has an
  // element, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(db.tutorials.size(), 5u);
  const TutorialSettings* first = db.Find(TutorialID::FirstLevel);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(db.Format(first->firstMessage), "<color=#FF0000FF>Tap</color> to unscrew!");
  EXPECT_EQ(db.Find(TutorialID::PUExtraHole)->powerUp, PUType::AddExtraHole);
  EXPECT_EQ(db.Find(TutorialID::PURemoveScrew)->powerUp, PUType::RemoveScrew);
  EXPECT_TRUE(db.Find(TutorialID::PUTimer)->secondMessage.empty());
}

// A bad entry is refused with one line naming its field; the good entry beside it is kept.
TEST(TutorialDatabaseTest, BadEntriesAreRefusedByTheirFieldAndTheRestKept) {
  // The entry is a std::string because the loop joins it to a literal with +, which two plain char
  // pointers would not allow.
  struct Case {
    const char* name;
    std::string entry;
    const char* problem;
  };
  // The font sizes show two separate limits: 5000 is outside -1000 to 1000 and gets the range
  // message, while -52 is inside that range and is refused for not being above 0. In the raw
  // strings \n stays a backslash and an n, which the JSON reader turns into a real line break; the
  // expected text shows it as <U+000A>, so a problem stays on one line.
  const Case cases[] = {
      {"no type", R"({"firstMessage": "x"})", "tutorials[0].type: missing"},
      {"type not a text", R"({"type": 3, "firstMessage": "x"})", "tutorials[0].type: expected a text"},
      {"unknown type", R"({"type": "PUMagnetTutorial", "firstMessage": "x"})",
       "tutorials[0].type: unknown tutorial \"PUMagnetTutorial\" (expected FirstLevelTutorial, PURemovePlankTutorial, "
       "PUExtraHoleTutorial, PURemoveScrewTutorial or PUTimerTutorial)"},
      {"no first message", R"({"type": "PURemoveScrewTutorial", "secondMessage": "y"})", "tutorials[0].firstMessage: missing"},
      {"empty message", R"({"type": "PURemoveScrewTutorial", "firstMessage": "", "secondMessage": "y"})",
       "tutorials[0].firstMessage: must not be empty"},
      {"no second message", R"({"type": "FirstLevelTutorial", "firstMessage": "x"})", "tutorials[0].secondMessage: missing"},
      {"negative font", R"({"type": "PUTimerTutorial", "firstMessage": "x", "fontSize": -52})", "tutorials[0].fontSize: must be above 0"},
      {"zero font", R"({"type": "PUTimerTutorial", "firstMessage": "x", "fontSize": 0})", "tutorials[0].fontSize: must be above 0"},
      {"huge font", R"({"type": "PUTimerTutorial", "firstMessage": "x", "fontSize": 5000})",
       "tutorials[0].fontSize: must lie between -1000 and 1000"},
      {"font as text", R"({"type": "PUTimerTutorial", "firstMessage": "x", "fontSize": "52"})", "tutorials[0].fontSize: expected a number"},
      {"offset as text", R"({"type": "FirstLevelTutorial", "firstMessage": "x", "secondMessage": "y", "firstMessageBelow": true})",
       "tutorials[0].firstMessageBelow: expected a number"},
      {"misspelt field", R"({"type": "PUTimerTutorial", "firstMessage": "x", "fontsize": 40})",
       "tutorials[0].fontsize: not a field of PUTimerTutorial"},
      {"timer with a second message", R"({"type": "PUTimerTutorial", "firstMessage": "x", "secondMessage": "y"})",
       "tutorials[0].secondMessage: not a field of PUTimerTutorial"},
      {"not an object", R"("FirstLevelTutorial")", "tutorials[0]: expected an object"},
      {"line break in a type", R"({"type": "PUTimer\nTutorial", "firstMessage": "x"})",
       "tutorials[0].type: unknown tutorial \"PUTimer<U+000A>Tutorial\" (expected FirstLevelTutorial, PURemovePlankTutorial, "
       "PUExtraHoleTutorial, PURemoveScrewTutorial or PUTimerTutorial)"},
      {"line break in a field name", R"({"type": "PUTimerTutorial", "firstMessage": "x", "font\nSize": 3})",
       "tutorials[0].font<U+000A>Size: not a field of PUTimerTutorial"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message. The ASSERT checks below leave the whole test, so after
    // one of them fails the remaining cases do not run.
    SCOPED_TRACE(c.name);
    TutorialDatabase db;
    std::vector<std::string> problems;
    std::string error;
    // The bad entry comes first, so its problem carries index 0, and the good one after it proves
    // that reading went on past the refusal.
    ASSERT_TRUE(TutorialDatabase::TryParse(File(c.entry + "," + GoodTimer), db, problems, error)) << error;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.problem);
    ASSERT_EQ(db.tutorials.size(), 1u);
    EXPECT_EQ(db.tutorials[0].id, TutorialID::PUTimer);
  }
}

// The refused duplicate is reported under its own index, 1, and the file as a whole still parses.
TEST(TutorialDatabaseTest, ASecondEntryOfOneClassIsRefused) {
  TutorialDatabase db;
  std::vector<std::string> problems;
  std::string error;
  ASSERT_TRUE(TutorialDatabase::TryParse(File(std::string(GoodTimer) + "," + GoodTimer), db, problems, error));
  EXPECT_EQ(db.tutorials.size(), 1u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "tutorials[1].type: a second PUTimerTutorial (the first one is kept)");
}

// A file that cannot be read as a whole gives no tutorials and says why.
TEST(TutorialDatabaseTest, AnUnreadableFileGivesNoTutorials) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"[]", "expected an object at the top"},
      {"{}", "tutorials: expected a list"},
      {R"({"tutorials": {}})", "tutorials: expected a list"},
      {R"({"highlightColor": [2, 0, 0], "tutorials": []})", "highlightColor: expected \"#RRGGBB\" or [r, g, b, a] with channels from 0 to 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TutorialDatabase db;
    // One default entry is put in beforehand, so the size check after the refusal can tell an
    // untouched database from one that was cleared or refilled.
    db.tutorials.push_back({});
    std::vector<std::string> problems;
    std::string error;
    EXPECT_FALSE(TutorialDatabase::TryParse(c.json, db, problems, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(db.tutorials.size(), 1u) << "nothing is handed out from a refused file";
  }
  TutorialDatabase db;
  std::vector<std::string> problems;
  std::string error;
  // A text cut off inside the list is refused as well; here only the presence of a reason is
  // checked, not its wording.
  EXPECT_FALSE(TutorialDatabase::TryParse("{\"tutorials\": [", db, problems, error));
  EXPECT_FALSE(error.empty());
}

TEST(TutorialDatabaseTest, HighlightColourFillsEveryPlaceholder) {
  TutorialDatabase db;
  std::vector<std::string> problems;
  std::string error;
  // Each digit of the short form is doubled and full alpha is added: #3A7 becomes 33, AA, 77 and
  // then FF. An empty tutorials list is accepted.
  ASSERT_TRUE(TutorialDatabase::TryParse(R"({"highlightColor": "#3A7", "tutorials": []})", db, problems, error)) << error;
  EXPECT_EQ(db.Format("<color={0}>a</color> <color={0}>b</color>"), "<color=#33AA77FF>a</color> <color=#33AA77FF>b</color>");
}

}  // namespace
}  // namespace Brindle
