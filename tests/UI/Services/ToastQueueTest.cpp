/*
 * Tests the toast queue's timing, merging, priorities and layout without a scene or a real clock.
 * Time enters as the now argument of Submit and Step, and the safe area as an argument of Step, so
 * each result follows from the numbers in the test. The queue gets its views from a factory that
 * returns FakeView objects, which record what they are told, and measures text through
 * FixedWidthMeasurer. A submission can be shown at once, wait as pending, merge into an earlier
 * entry or be dropped; Step later activates, fades, lays out and removes entries.
 */
#include "UI/Services/Toast/ToastQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "UI/Services/Toast/IToastTextMeasurer.h"

namespace Brindle {
namespace {

// Every character is half the font size wide and every line one font size tall; wrapping cuts lines at a
// whole number of characters. Enough to make widths and line counts predictable.
class FixedWidthMeasurer final : public IToastTextMeasurer {
 public:
  Kiln::TextLayout Layout(std::string_view text, const Kiln::TextStyle& style, float wrapWidth) override {
    const float charWidth = style.fontSize * 0.5f;
    const size_t length = text.size();
    size_t perLine = length == 0 ? 1 : length;
    // Rounds down to whole characters: 800 units at 31 per character give 25. The minimum of 1
    // keeps the loop advancing when a line is narrower than one character.
    if (style.wrap && wrapWidth > 0.0f) perLine = std::max<size_t>(1, static_cast<size_t>(wrapWidth / charWidth));
    Kiln::TextLayout layout;
    for (size_t start = 0; start < length; start += perLine) {
      Kiln::TextLine line;
      const size_t count = std::min(perLine, length - start);
      line.width = static_cast<float>(count) * charWidth;
      // Line i spans from -i to -(i + 1) font sizes, so four lines of 62 units reach from 0 down
      // to -248 and the height becomes 248.
      line.ascender = -style.fontSize * static_cast<float>(layout.lines.size());
      line.descender = line.ascender - style.fontSize;
      layout.width = std::max(layout.width, line.width);
      layout.lines.push_back(line);
    }
    // Empty text produces no lines, and front() and back() must not be called on an empty vector.
    if (!layout.lines.empty()) layout.height = layout.lines.front().ascender - layout.lines.back().descender;
    return layout;
  }
};

struct FakeView final : IToastView {
  bool active = false;
  // Starts outside the valid range, so an alpha that was never set can't pass for a transparent
  // one.
  float alpha = -1.0f;
  std::string text;
  ToastViewLayout layout;
  Kiln::Vector2 center;
  int frontOrder = 0;
  // Points at the fixture's counter, which all views of a test share. The factory must set it
  // before MoveToFront is called, since that dereferences it.
  int* frontCounter = nullptr;

  void SetActive(bool value) override { active = value; }
  // Each call takes the next number, so of two views the one with the larger frontOrder was
  // brought forward later.
  void MoveToFront() override { frontOrder = ++*frontCounter; }
  void SetAlpha(float value) override { alpha = value; }
  void SetStyle(const Kiln::Color&, const Kiln::Color&, float) override {}
  void SetText(const std::string& value) override { text = value; }
  void ApplyLayout(const ToastViewLayout& value) override { layout = value; }
  void SetCenter(Kiln::Vector2 value) override { center = value; }
};

// A 1080 × 1920 safe area with its lower-left corner at the origin.
constexpr ToastQueue::Area Screen{0.0f, 0.0f, 1080.0f, 1920.0f};

class ToastQueueTest : public ::testing::Test {
 protected:
  ToastQueueTest()
      : queue(
            [this] {
              auto view = std::make_unique<FakeView>();
              view->frontCounter = &frontCounter;
              return view;
            },
            measurer) {}

  std::vector<std::string> VisibleTexts() const {
    std::vector<std::string> texts;
    // An entry without a view shows up as an empty string, so the list keeps one element per
    // visible entry. The cast is valid because the fixture's factory creates nothing but FakeView.
    for (const auto& entry : queue.Visible()) texts.push_back(entry->View ? static_cast<FakeView*>(entry->View)->text : "");
    return texts;
  }
  // Uses at(), so a wrong index throws instead of reading past the end.
  FakeView& ViewOf(size_t index) const { return *static_cast<FakeView*>(queue.Visible().at(index)->View); }
  void Submit(const std::string& text, double now, ToastOptions options = {}) { queue.SubmitText(text, options, now); }
  static ToastOptions Keyed(const std::string& key) {
    ToastOptions options;
    options.MergeKey = key;
    return options;
  }
  static ToastOptions WithPriority(int priority, ToastQueuePolicy policy = ToastQueuePolicy::Queue) {
    ToastOptions options;
    options.Priority = priority;
    options.QueuePolicy = policy;
    return options;
  }
  static std::string Coins(int64_t amount) { return "coin +" + std::to_string(amount); }

  // Declared before queue, as is measurer: members are built in this order and destroyed in
  // reverse, so both outlive the queue and the views that refer to them.
  int frontCounter = 0;
  FixedWidthMeasurer measurer;
  ToastQueue queue;
};

TEST_F(ToastQueueTest, FourMessagesArePacedAndTheFourthWaitsForAFreeSlot) {
  for (const char* text : {"a", "b", "c", "d"}) Submit(text, 0.0);
  // The first toast appears on submission, without a Step, because nothing is visible and no
  // pacing interval is running.
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(queue.Pending().size(), 3u);

  queue.Step(0.11, Screen);
  EXPECT_EQ(queue.Visible().size(), 1u) << "pacing holds the second message for 0.12 s";
  queue.Step(0.12, Screen);
  queue.Step(0.13, Screen);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"a", "b"})) << "one activation per frame and interval";
  queue.Step(0.24, Screen);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"a", "b", "c"}));

  // "a" is fully visible until 0.15 + 1.3 and gone after its 0.25 s fade-out; only then does "d" appear.
  queue.Step(1.69, Screen);
  EXPECT_EQ(queue.Visible().size(), 3u);
  EXPECT_EQ(queue.Pending().size(), 1u);
  // The fade-out ends at 0.15 + 1.3 + 0.25 = 1.70. The same step that removes "a" also fills the
  // freed slot.
  queue.Step(1.70, Screen);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_TRUE(queue.Pending().empty());
}

TEST_F(ToastQueueTest, AlphaFollowsFadeInHoldAndFadeOut) {
  Submit("a", 0.0);
  struct Case { double now; float alpha; };
  // With a 0.15 s fade-in, 0.075 is its middle. The hold lasts until 1.45, and 1.575 is 0.125 s
  // into the 0.25 s fade-out, so alpha is 0.5 again. The cases share one queue, so their times
  // must ascend.
  for (const Case& c : {Case{0.075, 0.5f}, Case{0.15, 1.0f}, Case{1.0, 1.0f}, Case{1.45, 1.0f}, Case{1.575, 0.5f}}) {
    SCOPED_TRACE(c.now);
    queue.Step(c.now, Screen);
    ASSERT_EQ(queue.Visible().size(), 1u);
    EXPECT_NEAR(ViewOf(0).alpha, c.alpha, 1e-4);
  }
  queue.Step(1.7, Screen);
  EXPECT_TRUE(queue.Visible().empty());
  EXPECT_EQ(queue.ViewsCreated(), 1u);
  Submit("b", 2.0);
  EXPECT_EQ(queue.ViewsCreated(), 1u) << "released views are reused";
}

TEST_F(ToastQueueTest, SameKeyWithinWindowReplacesTextAndRestartsHold) {
  Submit("first", 0.0, Keyed("k"));
  Submit("second", 0.4, Keyed("k"));
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"second"}));
  // Without the merge this would be 0.15 + 1.3 = 1.45. A merge counts the hold from its own time
  // and adds no new fade-in.
  EXPECT_NEAR(queue.Visible()[0]->FadeOutAt, 0.4 + 1.3, 1e-6);
  // The window counts from the last merge: 0.9 is within 0.5 s of 0.4.
  Submit("third", 0.9, Keyed("k"));
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"third"}));
  // 0.51 s after the last merge, just outside the window. "third" is still visible, so the expired
  // window alone is what makes this a second toast.
  Submit("fourth", 1.41, Keyed("k"));
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"third", "fourth"})) << "after 0.5 s without a merge";
}

TEST_F(ToastQueueTest, MergeKeysMustMatchKindAndOwnerPage) {
  // No page exists at this address. It serves as an identity to compare, and the queue must not
  // dereference it.
  const auto* page = reinterpret_cast<const UIPage*>(0x10);
  ToastOptions onPage = Keyed("k");
  onPage.OwnerPage = page;
  queue.SubmitAmount(5, Coins, Keyed("k"), 0.0);
  Submit("text", 0.2, Keyed("k"));  // a text never merges into a numeric entry
  Submit("paged", 0.3, onPage);     // another page never merges either
  Submit("none", 0.35, {});         // no key never merges
  // All four arrive within 0.5 s of the first, so the window can't be the reason they stay
  // separate. Pacing may leave some pending, hence the sum.
  EXPECT_EQ(queue.Visible().size() + queue.Pending().size(), 4u);
}

TEST_F(ToastQueueTest, NumericGainsAddUpWithSaturation) {
  constexpr int64_t max = std::numeric_limits<int64_t>::max();
  constexpr int64_t min = std::numeric_limits<int64_t>::min();
  struct Case { int64_t first, second, sum; };
  // max - 1 + 5 and min + 1 - 5 would overflow int64_t, which is undefined for signed integers, so
  // they have to stop at the limit. max + min is -1 and must come out exactly.
  const Case cases[] = {{10, 15, 25}, {max - 1, 5, max}, {min + 1, -5, min}, {max, min, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
    // Also resets the pacing, so each case can reuse the times 10.0 and 10.1 and still show its
    // toast at once.
    queue.HideAll();
    queue.SubmitAmount(c.first, Coins, Keyed("currency.coins.gain"), 10.0);
    queue.SubmitAmount(c.second, Coins, Keyed("currency.coins.gain"), 10.1);
    ASSERT_EQ(queue.Visible().size(), 1u);
    EXPECT_EQ(queue.Visible()[0]->Amount, c.sum);
    EXPECT_EQ(ViewOf(0).text, Coins(c.sum));
  }
}

TEST_F(ToastQueueTest, PendingMergeChangesTextOnly) {
  Submit("busy", 0.0);
  // "busy" has just started the 0.12 s interval, so this entry is pending when the next one with
  // its key arrives.
  Submit("waiting", 0.01, Keyed("k"));
  Submit("newer", 0.02, Keyed("k"));
  ASSERT_EQ(queue.Pending().size(), 1u);
  EXPECT_EQ(queue.Pending()[0]->Text, "newer");
}

TEST_F(ToastQueueTest, FullQueueKeepsHigherPriorities) {
  Submit("shown", 0.0);
  // The slot is taken up by pacing at time 0, so all of these wait and fill the queue with p0 to
  // p15.
  for (int i = 0; i < ToastQueue::MaxPending; ++i) Submit("p" + std::to_string(i), 0.0);
  ASSERT_EQ(queue.Pending().size(), 16u);

  Submit("equal", 0.0);
  EXPECT_EQ(queue.Pending().size(), 16u);
  EXPECT_EQ(queue.Pending().back()->Text, "p15") << "equal to the lowest pending: discarded";

  // Priority 1 evicts p0, the earliest of the lowest, and goes to the end of the list. Its place
  // at the end doesn't delay it: the step below shows it before p1.
  Submit("higher", 0.0, WithPriority(1));
  ASSERT_EQ(queue.Pending().size(), 16u);
  EXPECT_EQ(queue.Pending().front()->Text, "p1") << "the first lowest-priority entry made room";
  EXPECT_EQ(queue.Pending().back()->Text, "higher");

  queue.Step(0.12, Screen);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"shown", "higher"})) << "the highest priority goes first";
}

TEST_F(ToastQueueTest, DropIfBusyShowsNothingWhilePacingOrFull) {
  const ToastOptions drop = WithPriority(100, ToastQueuePolicy::DropIfBusy);
  Submit("a", 0.0);
  Submit("pacing", 0.05, drop);
  EXPECT_EQ(queue.Visible().size(), 1u);
  EXPECT_TRUE(queue.Pending().empty());
  Submit("b", 0.12);
  Submit("c", 0.24);
  // The last toast appeared at 0.24, so pacing ended at 0.36. Only the three occupied slots can
  // turn this one away, and its priority of 100 doesn't help.
  Submit("full", 0.5, drop);
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(queue.Pending().empty());
}

TEST_F(ToastQueueTest, ReplaceLowestPriorityDisplacesTheFirstLowestVisible) {
  const auto replace = [](int priority) { return WithPriority(priority, ToastQueuePolicy::ReplaceLowestPriority); };
  Submit("five", 0.0, WithPriority(5));
  Submit("one-a", 0.12, WithPriority(1));
  Submit("one-b", 0.24, WithPriority(1));

  // Pacing is open again at 0.24 + 0.12 = 0.36, so at 0.30 even a priority that could displace a
  // toast has to wait.
  Submit("early", 0.30, replace(1));
  EXPECT_EQ(queue.Pending().size(), 1u) << "pacing: waits instead of replacing";
  queue.HideAll();

  Submit("five", 1.0, WithPriority(5));
  Submit("one-a", 1.2, WithPriority(1));
  Submit("one-b", 1.4, WithPriority(1));
  Submit("lower", 1.6, replace(0));
  EXPECT_EQ(queue.Pending().size(), 1u) << "lower than every visible: waits";
  queue.HideAll();

  Submit("five", 2.0, WithPriority(5));
  Submit("one-a", 2.2, WithPriority(1));
  Submit("one-b", 2.4, WithPriority(1));
  // Equal priority is enough to displace a visible toast, unlike in the full pending queue, where
  // an equal newcomer is discarded. "one-a" goes because it comes before "one-b".
  Submit("new", 2.6, replace(1));
  EXPECT_EQ(VisibleTexts(), (std::vector<std::string>{"five", "one-b", "new"}));
  EXPECT_TRUE(queue.Pending().empty());
}

TEST_F(ToastQueueTest, ImmediateSkipsPacingAndFadeIn) {
  Submit("a", 0.0);
  ToastOptions immediate;
  immediate.Immediate = true;
  Submit("now", 0.01, immediate);
  ASSERT_EQ(queue.Visible().size(), 2u);
  // A toast with a fade-in would have 0.01 + 0.15 + 1.3 = 1.46 here; 1.31 shows that the fade-in
  // was left out.
  EXPECT_NEAR(queue.Visible()[1]->FadeOutAt, 0.01 + 1.3, 1e-6);
  queue.Step(0.02, Screen);
  EXPECT_FLOAT_EQ(ViewOf(1).alpha, 1.0f);
  EXPECT_GT(ViewOf(1).frontOrder, ViewOf(0).frontOrder) << "the newer toast is drawn over the older";
}

TEST_F(ToastQueueTest, ClearingRemovesMatchingEntriesOnly) {
  const auto* page = reinterpret_cast<const UIPage*>(0x20);
  ToastOptions paged;
  paged.OwnerPage = page;
  struct Case { const char* name; std::function<void(ToastQueue&)> clear; size_t left; };
  const Case cases[] = {
      {"by key", [](ToastQueue& q) { q.ClearByKey("k"); }, 2},
      {"by empty key", [](ToastQueue& q) { q.ClearByKey(""); }, 4},
      {"by page", [page](ToastQueue& q) { q.ClearByPage(page); }, 3},
      {"by null page", [](ToastQueue& q) { q.ClearByPage(nullptr); }, 1},
      {"all", [](ToastQueue& q) { q.HideAll(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue.HideAll();
    Submit("keyed visible", 0.0, Keyed("k"));
    Submit("keyed pending", 0.0, Keyed("k2"));
    queue.SubmitText("keyed pending same", Keyed("k"), 0.6);  // outside the window: a second entry
    Submit("paged", 0.0, paged);
    c.clear(queue);
    EXPECT_EQ(queue.Visible().size() + queue.Pending().size(), c.left);
  }
  // The last case ended with HideAll, which must also forget the pacing, so the next toast may
  // appear at any time.
  EXPECT_DOUBLE_EQ(queue.NextShowTime(), 0.0);
}

TEST_F(ToastQueueTest, StackedToastsNeverOverlapAndStayInsideTheSafeArea) {
  Submit("one", 0.0);
  Submit("two", 0.0);
  Submit("three", 0.0);
  for (double t = 0.0; t <= 0.3; t += 0.06) queue.Step(t, Screen);
  ASSERT_EQ(queue.Visible().size(), 3u);
  // Equal anchors: the oldest stays highest and the others stack below it, 12 units apart.
  for (size_t i = 0; i + 1 < 3; ++i) {
    const auto& upper = *queue.Visible()[i];
    const auto& lower = *queue.Visible()[i + 1];
    // y grows upwards, so this is the lower edge of the upper toast minus the upper edge of the
    // one below it.
    EXPECT_NEAR((upper.Center.y - upper.Size.y / 2) - (lower.Center.y + lower.Size.y / 2), 12.0f, 1e-3);
  }
  EXPECT_NEAR(queue.Visible()[0]->Center.y, 1920.0f * 0.55f, 1e-3);

  // An anchor at the very bottom: the stack is pushed up so that every toast stays above the bottom edge.
  queue.HideAll();
  ToastOptions low;
  low.Anchor = Kiln::Vector2{1.0f, 0.0f};
  for (double t : {0.0, 0.12, 0.24}) Submit("low", t, low);
  queue.Step(0.3, Screen);
  const auto& bottom = *queue.Visible()[2];
  EXPECT_NEAR(bottom.Center.y - bottom.Size.y / 2, 0.0f, 1e-3);
  EXPECT_NEAR(bottom.Center.x + bottom.Size.x / 2, 1080.0f, 1e-3) << "x is clamped inside the right edge";
}

TEST_F(ToastQueueTest, MeasureLimitsWidthLinesAndCorners) {
  // 62-unit font: 31 units per character; the widest text is 0.8 · 1080 − 64 = 800 units, 25 characters.
  Submit(std::string(10, 'x'), 0.0);
  // The submission carries no safe area, so the layout is read only after a Step has supplied one.
  queue.Step(0.0, Screen);
  EXPECT_FLOAT_EQ(ViewOf(0).layout.size.x, 310.0f + 1.0f + 64.0f);
  EXPECT_FLOAT_EQ(ViewOf(0).layout.size.y, 62.0f + 1.0f + 36.0f);
  EXPECT_TRUE(ViewOf(0).layout.rounded);
  EXPECT_FLOAT_EQ(ViewOf(0).layout.pixelsPerUnitMultiplier, 100.0f * 16.0f / (20.0f * 100.0f));

  // 100 characters wrap to 4 lines at 25 per line; three are shown and the background fits them.
  queue.HideAll();
  Submit(std::string(100, 'x'), 1.0);
  queue.Step(1.0, Screen);
  // Lines of 25 characters measure 775 units, yet the wrapped toast takes the full 800-unit limit
  // plus 64 of padding. The extra 1 unit seen in the unwrapped width is absent.
  EXPECT_FLOAT_EQ(ViewOf(0).layout.size.x, 800.0f + 64.0f);
  EXPECT_FLOAT_EQ(ViewOf(0).layout.size.y, 3 * 62.0f + 1.0f + 36.0f);
  EXPECT_EQ(ViewOf(0).layout.maxLines, 3);

  struct Case { const char* name; float radius; bool rounded; float multiplier; };
  const float halfHeight = (62.0f + 1.0f + 36.0f) / 2.0f;
  const Case cases[] = {
      {"negative: square", -1.0f, false, 1.0f},
      {"zero: square", 0.0f, false, 1.0f},
      {"larger than half the height", 500.0f, true, 1600.0f / (halfHeight * 100.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue.HideAll();
    ToastOptions options;
    options.CornerRadius = c.radius;
    Submit("corner", 2.0, options);
    queue.Step(2.0, Screen);
    EXPECT_EQ(ViewOf(0).layout.rounded, c.rounded);
    if (c.rounded) {
      EXPECT_FLOAT_EQ(ViewOf(0).layout.pixelsPerUnitMultiplier, c.multiplier);
    }
  }
}

TEST_F(ToastQueueTest, SafeAreaChangeRelaysWithoutNewSubmissions) {
  Submit("a", 0.0);
  queue.Step(0.0, Screen);
  const Kiln::Vector2 before = ViewOf(0).center;
  queue.Step(0.1, ToastQueue::Area{100.0f, 200.0f, 880.0f, 1500.0f});
  EXPECT_FLOAT_EQ(ViewOf(0).center.x, 100.0f + 440.0f);
  EXPECT_FLOAT_EQ(ViewOf(0).center.y, 200.0f + 1500.0f * 0.55f);
  // Only y can show the move: the horizontal centre is 540 in both areas, while y goes from 1056
  // to 1025.
  EXPECT_NE(ViewOf(0).center.y, before.y);
}

TEST_F(ToastQueueTest, NonFiniteTimesFallBackToDefaultsSoSlotsFreeUp) {
  ToastOptions broken;
  broken.Duration = std::nanf("");
  broken.FadeOut = std::numeric_limits<float>::infinity();
  Submit("a", 0.0, broken);
  // The default times end at 1.70. A NaN duration makes comparisons false and an infinite fade-out
  // never ends, so without the fallback the toast could hold its slot for good.
  queue.Step(1.71, Screen);
  EXPECT_TRUE(queue.Visible().empty());
}

}  // namespace
}  // namespace Brindle
