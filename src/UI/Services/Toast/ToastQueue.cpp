/*
 * Decides which toasts are shown, when, and where. A submitted message merges into a matching one,
 * is shown at once, takes the place of a visible one, waits in pending or is dropped. Step, called
 * each frame with the current time, fades and releases visible toasts, starts at most one waiting
 * toast and lays out the stack when something changed. Submitting only marks the layout dirty, so
 * positions are settled in the next Step. Views are recycled through a pool, and all times must
 * come from the same clock.
 */
#include "UI/Services/Toast/ToastQueue.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "UI/Services/Toast/IToastTextMeasurer.h"

namespace Brindle {

namespace {

constexpr double DefaultHold = 1.3;
constexpr double DefaultFadeIn = 0.15;
constexpr double DefaultFadeOut = 0.25;
constexpr double DefaultMergeWindow = 0.5;
// Serves both as the default and as the upper bound in Measure, so an option can only make a toast
// narrower.
constexpr float DefaultMaxWidthRatio = 0.8f;
constexpr int DefaultMaxLines = 3;
constexpr float DefaultPaddingX = 32.0f;
constexpr float DefaultPaddingY = 18.0f;
constexpr float DefaultCornerRadius = 20.0f;
const Kiln::Vector2 DefaultAnchor{0.5f, 0.55f};
const Kiln::Color DefaultBackground{0.0f, 0.0f, 0.0f, 0.85f};
const Kiln::Color DefaultText{1.0f, 1.0f, 1.0f, 1.0f};
// The rounded sprite is drawn at 100 pixels per unit with a 16-pixel corner.
constexpr float SpritePixelsPerUnit = 100.0f;
constexpr float SpriteBorderPixels = 16.0f;

// A value that is absent or not a finite number takes the default: a NaN hold would keep a toast on screen
// for ever and block its slot.
float ValueOr(const std::optional<float>& value, float fallback) {
  return value && std::isfinite(*value) ? *value : fallback;
}

bool IsFinite(const Kiln::Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Clamp that tests the lower bound first, so the lower bound wins when the range is empty.
float ClampLowerFirst(float value, float low, float high) {
  if (value < low || low > high) return low;
  if (value > high) return high;
  return value;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Two numbers overflow only when they have the same sign, so the sign of b alone tells which
  // limit was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

bool HasMergeKey(const ToastOptions& options) { return options.MergeKey && !options.MergeKey->empty(); }

Kiln::Vector2 DesiredCenter(const ToastQueue::Entry& entry, const ToastQueue::Area& area) {
  const ToastOptions& o = entry.Options;
  const Kiln::Vector2 anchor = o.Anchor && IsFinite(*o.Anchor) ? *o.Anchor : DefaultAnchor;
  const Kiln::Vector2 offset = IsFinite(o.Offset) ? o.Offset : Kiln::Vector2{};
  return {area.x + area.width * anchor.x + offset.x, area.y + area.height * anchor.y + offset.y};
}

}  // namespace

// The format runs again on each call, so the text follows the amount after a merge.
std::string ToastQueue::Entry::DisplayText() const { return Format ? Format(Amount) : Text; }

double ToastQueue::HoldSeconds(const ToastOptions& options) {
  return std::max(0.0, static_cast<double>(ValueOr(options.Duration, static_cast<float>(DefaultHold))));
}

double ToastQueue::FadeInSeconds(const ToastOptions& options) {
  if (options.Immediate) return 0.0;
  return std::max(0.0, static_cast<double>(ValueOr(options.FadeIn, static_cast<float>(DefaultFadeIn))));
}

double ToastQueue::FadeOutSeconds(const ToastOptions& options) {
  return std::max(0.0, static_cast<double>(ValueOr(options.FadeOut, static_cast<float>(DefaultFadeOut))));
}

ToastQueue::ToastQueue(ViewFactory viewFactory, IToastTextMeasurer& measurer)
    : viewFactory(std::move(viewFactory)), measurer(measurer) {}

ToastQueue::~ToastQueue() = default;

void ToastQueue::SubmitText(std::string text, const ToastOptions& options, double now) {
  auto entry = std::make_shared<Entry>();
  entry->Text = std::move(text);
  entry->Options = options;
  Submit(std::move(entry), now);
}

void ToastQueue::SubmitAmount(int64_t amount, AmountFormat format, const ToastOptions& options, double now) {
  // Debug builds stop here; with asserts compiled out, the message is ignored.
  assert(format && "ToastQueue::SubmitAmount needs a format");
  if (!format) return;
  auto entry = std::make_shared<Entry>();
  entry->Amount = amount;
  entry->Format = std::move(format);
  entry->Options = options;
  Submit(std::move(entry), now);
}

ToastQueue::EntryPtr ToastQueue::FindMergeTarget(const std::vector<EntryPtr>& list, const Entry& incoming,
                                                 double now) const {
  if (!HasMergeKey(incoming.Options)) return nullptr;
  // Searches from the newest entry back. Key, page and kind (text or numeric) must all match, and
  // the window is the candidate's own, not the newcomer's. Each merge restarts it: with 0.5 s, an
  // entry last merged at 10.0 accepts one at 10.4 and then another at 10.8.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Entry& candidate = **it;
    if (candidate.Options.MergeKey != incoming.Options.MergeKey) continue;
    if (candidate.Options.OwnerPage != incoming.Options.OwnerPage) continue;
    if (candidate.IsNumeric() != incoming.IsNumeric()) continue;
    const double window = ValueOr(candidate.Options.MergeWindow, static_cast<float>(DefaultMergeWindow));
    if (now - candidate.LastMerged <= window) return *it;
  }
  return nullptr;
}

// Only the text or amount is taken over; the target keeps its own options, format and place. A
// waiting entry needs nothing more, as its text is read when it is activated.
void ToastQueue::Merge(Entry& target, const Entry& incoming, bool isVisible, double now) {
  if (incoming.IsNumeric()) {
    target.Amount = SaturatingAdd(target.Amount, incoming.Amount);
  } else {
    target.Text = incoming.Text;
  }
  target.LastMerged = now;
  if (!isVisible) return;
  // Restarts the full hold, but not before the fade-in ends. Shown at 10.0 with the default times,
  // a merge at 10.1 gives 10.15 + 1.3 = 11.45, and one at 10.3 gives 11.6. A toast already fading
  // out returns to full opacity in the next Step.
  target.FadeOutAt = std::max(now, target.ShownAt + FadeInSeconds(target.Options)) + HoldSeconds(target.Options);
  if (target.View) target.View->SetText(target.DisplayText());
  layoutDirty = true;
}

void ToastQueue::Submit(EntryPtr entry, double now) {
  if (EntryPtr target = FindMergeTarget(visible, *entry, now)) {
    Merge(*target, *entry, true, now);
    return;
  }
  if (EntryPtr target = FindMergeTarget(pending, *entry, now)) {
    Merge(*target, *entry, false, now);
    return;
  }
  entry->LastMerged = now;
  const ToastOptions& options = entry->Options;
  const bool visibleFree = static_cast<int>(visible.size()) < MaxVisible;
  // An ordinary message may not overtake those already waiting, hence the check for an empty
  // queue. An immediate one skips both the queue and the pacing but still needs a free slot.
  if (visibleFree && (options.Immediate || (pending.empty() && now >= nextShowTime))) {
    Activate(entry, now);
    return;
  }
  if (options.QueuePolicy == ToastQueuePolicy::DropIfBusy) return;
  if (static_cast<int>(visible.size()) == MaxVisible && options.QueuePolicy == ToastQueuePolicy::ReplaceLowestPriority &&
      (options.Immediate || now >= nextShowTime)) {
    const size_t lowest = LowestPriorityIndex(visible);
    // Equal priority is enough to displace a visible toast, and the earliest shown of the lowest
    // ones goes. If the newcomer ranks lower, it falls through to the waiting queue.
    if (options.Priority >= visible[lowest]->Options.Priority) {
      Release(lowest);
      Activate(entry, now);
      return;
    }
  }
  if (static_cast<int>(pending.size()) >= MaxPending) {
    const size_t lowest = LowestPriorityIndex(pending);
    // A full queue gives way only to a strictly higher priority. If the lowest waiting priority is
    // 0, a newcomer with 0 is dropped, while one with 1 evicts the first of the zeros.
    if (pending[lowest]->Options.Priority >= options.Priority) return;
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(lowest));
  }
  pending.push_back(std::move(entry));
}

// Returns the first of equals, which is the oldest, as entries are appended. Callers pass full
// lists, so the index is valid.
size_t ToastQueue::LowestPriorityIndex(const std::vector<EntryPtr>& list) {
  size_t lowest = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    if (list[i]->Options.Priority < list[lowest]->Options.Priority) lowest = i;
  }
  return lowest;
}

IToastView* ToastQueue::TakeView() {
  if (!pool.empty()) {
    IToastView* view = pool.back();
    pool.pop_back();
    return view;
  }
  // The views list owns each view, while the pool and the entries hold plain pointers. These stay
  // valid as the list grows, because only the owning pointers move.
  views.push_back(viewFactory());
  return views.back().get();
}

void ToastQueue::Activate(const EntryPtr& entry, double now) {
  IToastView* view = TakeView();
  entry->View = view;
  entry->ShownAt = now;
  entry->FadeOutAt = now + FadeInSeconds(entry->Options) + HoldSeconds(entry->Options);
  nextShowTime = now + ShowInterval;
  const ToastOptions& o = entry->Options;
  // Starts transparent because the view has no layout for this text yet; Step sets the real alpha
  // and position.
  view->SetAlpha(0.0f);
  view->SetStyle(o.BackgroundColor.value_or(DefaultBackground), o.TextColor.value_or(DefaultText),
                 ValueOr(o.LineSpacing, 0.0f));
  view->MoveToFront();
  view->SetActive(true);
  visible.push_back(entry);
  view->SetText(entry->DisplayText());
  layoutDirty = true;
}

void ToastQueue::Release(size_t visibleIndex) {
  const EntryPtr entry = visible[visibleIndex];
  if (IToastView* view = entry->View) {
    view->SetActive(false);
    view->SetText("");
    // The view goes back to the pool blank and inactive, and the entry lets go of it so that two
    // entries never share one.
    pool.push_back(view);
    entry->View = nullptr;
  }
  visible.erase(visible.begin() + static_cast<std::ptrdiff_t>(visibleIndex));
  layoutDirty = true;
}

void ToastQueue::Step(double now, const Area& safeArea) {
  // Runs backwards because Release erases the current element; the indices still to be visited do
  // not shift.
  for (size_t i = visible.size(); i-- > 0;) {
    Entry& entry = *visible[i];
    const double fadeOut = FadeOutSeconds(entry.Options);
    const double fadeIn = FadeInSeconds(entry.Options);
    if (now >= entry.FadeOutAt + fadeOut) {
      Release(i);
      continue;
    }
    double alpha = 1.0;
    if (now >= entry.FadeOutAt) {
      // The release test above guarantees that fadeOut is positive here. With FadeOutAt 11.45 and
      // a fade of 0.25, time 11.55 gives (11.70 - 11.55) / 0.25 = 0.6.
      alpha = (entry.FadeOutAt + fadeOut - now) / fadeOut;
    } else if (fadeIn > 0.0) {
      alpha = (now - entry.ShownAt) / fadeIn;
    }
    entry.View->SetAlpha(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  }

  if (!pending.empty() && static_cast<int>(visible.size()) < MaxVisible && now >= nextShowTime) {
    size_t best = 0;
    for (size_t i = 1; i < pending.size(); ++i) {
      // The strict comparison lets the longest-waiting entry win among equal priorities.
      if (pending[i]->Options.Priority > pending[best]->Options.Priority) best = i;
    }
    const EntryPtr entry = pending[best];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(best));
    Activate(entry, now);
    // The alpha loop has already run for this frame, so a toast without a fade-in would otherwise
    // stay invisible until the next Step.
    entry->View->SetAlpha(FadeInSeconds(entry->Options) == 0.0 ? 1.0f : 0.0f);
  }

  if (visible.empty()) return;
  // Written as a negated test so that NaN sizes are rejected as well. The dirty flag stays set, so
  // the layout happens once a usable area arrives.
  if (!(safeArea.width > 0.0f && safeArea.height > 0.0f)) return;
  if (!layoutDirty && safeArea == lastSafeArea) return;
  lastSafeArea = safeArea;
  layoutDirty = false;
  Layout(safeArea);
}

void ToastQueue::Layout(const Area& area) {
  const float gap = std::min(area.height / 12.0f, StackGap);
  // Caps each toast so that a full stack and its gaps always fit: a height of 120 with gaps of 10
  // leaves (120 - 20) / 3, about 33 units each.
  const float heightLimit = (area.height - 2.0f * gap) / static_cast<float>(MaxVisible);
  for (const EntryPtr& entry : visible) Measure(*entry, area.width, heightLimit);

  layoutOrder = visible;
  // Places toasts from top to bottom by the height they ask for; at equal height the one shown
  // earlier goes on top.
  std::stable_sort(layoutOrder.begin(), layoutOrder.end(), [&area](const EntryPtr& a, const EntryPtr& b) {
    const float ay = DesiredCenter(*a, area).y;
    const float by = DesiredCenter(*b, area).y;
    if (ay != by) return ay > by;
    return a->ShownAt < b->ShownAt;
  });

  // Holds the height still needed by the current toast and those below it, gaps included. It sets
  // the lowest allowed centre, while top sets the highest. In an area from 0 to 1000, two toasts
  // 100 high with a gap of 20 both ask for 550: the first gets 550, top drops to 480, and the
  // second is pushed down to 430.
  float remaining = gap * static_cast<float>(layoutOrder.size() - 1);
  for (const EntryPtr& entry : layoutOrder) remaining += entry->Size.y;
  float top = area.y + area.height;
  for (const EntryPtr& entry : layoutOrder) {
    const float w = entry->Size.x;
    const float h = entry->Size.y;
    const Kiln::Vector2 desired = DesiredCenter(*entry, area);
    const float x = ClampLowerFirst(desired.x, area.x + w / 2.0f, area.x + area.width - w / 2.0f);
    const float y = ClampLowerFirst(desired.y, area.y + remaining - h / 2.0f, top - h / 2.0f);
    entry->Center = {x, y};
    entry->View->SetCenter(entry->Center);
    remaining -= gap + h;
    top = y - h / 2.0f - gap;
  }
  layoutOrder.clear();
}

void ToastQueue::Measure(Entry& entry, float safeWidth, float heightLimit) {
  const ToastOptions& o = entry.Options;
  const float ratio = o.MaxWidthRatio && std::isfinite(*o.MaxWidthRatio)
                          ? std::clamp(*o.MaxWidthRatio, 0.1f, DefaultMaxWidthRatio)
                          : DefaultMaxWidthRatio;
  // Each side's padding may take a quarter of the widest toast, so at least half is left for text.
  // A safe width of 1000 at ratio 0.8 gives a limit of 200.
  const float sideLimit = ratio * safeWidth * 0.25f;
  const bool hasPadding = o.Padding && IsFinite(*o.Padding);
  const float px = hasPadding ? std::clamp(o.Padding->x, 0.0f, sideLimit) : std::min(DefaultPaddingX, sideLimit);
  const float py = std::clamp(hasPadding ? o.Padding->y : DefaultPaddingY, 0.0f, heightLimit * 0.25f);

  Kiln::TextStyle style;
  style.fontSize = std::max(1.0f, ValueOr(o.FontSize, DefaultFontSize));
  style.lineSpacing = ValueOr(o.LineSpacing, 0.0f);
  style.richText = false;
  style.wrap = false;
  const std::string text = entry.DisplayText();
  const float preferredWidth = measurer.Layout(text, style, 0.0f).width;

  style.wrap = true;
  // The unwrapped width keeps short messages narrow. Rounding up and adding 1 leaves slack so that
  // a line that just fits does not wrap: a measured 500 gives 501, or 565 with 32 of padding on
  // both sides.
  const float textWidth = std::min(ratio * safeWidth - 2.0f * px, std::ceil(preferredWidth) + 1.0f);
  const Kiln::TextLayout wrapped = measurer.Layout(text, style, textWidth);
  const float textHeight = std::min(heightLimit - 2.0f * py, std::ceil(wrapped.height) + 1.0f);
  Kiln::Vector2 size{textWidth + 2.0f * px, textHeight + 2.0f * py};

  const int lines = std::max(1, o.MaxLines.value_or(DefaultMaxLines));
  // With too many lines, the background shrinks to the height of those shown; the view receives
  // the same limit and cuts off the rest.
  if (wrapped.LineCount() > lines) {
    size.y = 2.0f * py + std::min(textHeight, std::ceil(wrapped.HeightOfLines(lines)) + 1.0f);
  }

  ToastViewLayout layout;
  layout.size = size;
  layout.padding = {px, py};
  layout.fontSize = style.fontSize;
  layout.maxLines = lines;
  float radius = ValueOr(o.CornerRadius, DefaultCornerRadius);
  if (radius >= 0.0f) {
    // A radius beyond half the shorter side would make opposite corners overlap.
    radius = std::min(radius, std::min(size.x, size.y) / 2.0f);
    if (radius > 0.0f) {
      layout.rounded = true;
      // A larger multiplier draws smaller corners: at 100 reference pixels per unit, radius 20
      // gives 1600 / 2000 = 0.8 and radius 10 gives 1.6.
      layout.pixelsPerUnitMultiplier = (referencePixelsPerUnit * SpriteBorderPixels) / (radius * SpritePixelsPerUnit);
    }
  }
  entry.Size = size;
  entry.View->ApplyLayout(layout);
}

void ToastQueue::HideAll() {
  pending.clear();
  for (size_t i = visible.size(); i-- > 0;) Release(i);
  // Lifts the pacing as well, so the next message need not wait for the interval. Clearing by key
  // or page leaves it running.
  nextShowTime = 0.0;
}

void ToastQueue::ClearByKey(const std::string& key) {
  if (key.empty()) return;
  std::erase_if(pending, [&key](const EntryPtr& e) { return e->Options.MergeKey == key; });
  for (size_t i = visible.size(); i-- > 0;) {
    if (visible[i]->Options.MergeKey == key) Release(i);
  }
}

void ToastQueue::ClearByPage(const UIPage* page) {
  // Compares pointers only, so the page may already be gone; null matches the messages without an
  // owner.
  std::erase_if(pending, [page](const EntryPtr& e) { return e->Options.OwnerPage == page; });
  for (size_t i = visible.size(); i-- > 0;) {
    if (visible[i]->Options.OwnerPage == page) Release(i);
  }
}

}  // namespace Brindle
